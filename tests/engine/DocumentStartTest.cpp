// What the first bytes of a document say of its encoding, and in what units
// the reader must push it: one table for the reader, the repair and the
// parse on several threads.

#include <gtest/gtest.h>

#include <string>

#include "engine/DocumentStart.h"

using namespace tallowby;

namespace {

struct StartCase {
    const char* name;
    std::string head;
    ByteEncoding encoding;
    std::size_t codeUnit;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class Sniff : public ::testing::TestWithParam<StartCase> {};

TEST_P(Sniff, NamesEncodingAndCodeUnit) {
    const StartCase& c = GetParam();
    const DocumentStart start = sniffDocumentStart(c.head);
    EXPECT_EQ(start.encoding, c.encoding);
    EXPECT_EQ(start.codeUnit, c.codeUnit);
}

using std::string_literals::operator""s;
using E = ByteEncoding;

INSTANTIATE_TEST_SUITE_P(
    Heads, Sniff,
    ::testing::Values(
        StartCase{"declaration", "<?xml", E::Utf8, 1}, StartCase{"element", "<RDF>", E::Utf8, 1},
        StartCase{"utf8_bom", "\xEF\xBB\xBF<", E::Utf8, 1},
        StartCase{"latin1_byte", "\xE9t\xE9<", E::Utf8, 1},
        StartCase{"utf16_be_bom", "\xFE\xFF\0<"s, E::Utf16, 2},
        StartCase{"utf16_le_bom", "\xFF\xFE<\0"s, E::Utf16, 2}, StartCase{"utf16_be", "\0<\0?"s, E::Utf16, 2},
        StartCase{"utf16_le", "<\0?\0"s, E::Utf16, 2}, StartCase{"ucs4_be", "\0\0\0<"s, E::Ucs4, 4},
        StartCase{"ucs4_le", "<\0\0\0"s, E::Ucs4, 4}, StartCase{"ucs4_2143", "\0\0<\0"s, E::Ucs4, 4},
        StartCase{"ucs4_3412", "\0<\0\0"s, E::Ucs4, 4}, StartCase{"ucs4_be_bom", "\0\0\xFE\xFF"s, E::Ucs4, 4},
        StartCase{"ucs4_le_bom", "\xFF\xFE\0\0"s, E::Ucs4, 4},
        StartCase{"ebcdic", "\x4C\x6F\xA7\x94", E::Ebcdic, 1},
        // Starts the parser rejects as UTF-8 still go in whole units of 4:
        // they cannot hurt, and a wrong guess of 1 would cut a character.
        StartCase{"two_zero_bytes", "\0\0AB"s, E::Utf8, 4},
        StartCase{"lt_then_two_zeros", "<A\0\0"s, E::Utf8, 4},
        StartCase{"zero_x_zero_zero", "\0A\0\0"s, E::Utf8, 4},
        // Fewer than four bytes: a byte not there matches nothing.
        StartCase{"empty", "", E::Utf8, 1}, StartCase{"one_lt", "<", E::Utf8, 1},
        StartCase{"short_utf16_bom", "\xFF\xFE", E::Utf16, 2},
        StartCase{"two_zeros_only", "\0\0"s, E::Utf8, 4}, StartCase{"lt_zero_only", "<\0"s, E::Utf16, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sniff, NamesTheEncodingsTheRepairLeavesAlone) {
    EXPECT_EQ(byteEncodingName(ByteEncoding::Utf8), nullptr);
    EXPECT_STREQ(byteEncodingName(ByteEncoding::Utf16), "UTF-16");
    EXPECT_STREQ(byteEncodingName(ByteEncoding::Ucs4), "UCS-4");
    EXPECT_STREQ(byteEncodingName(ByteEncoding::Ebcdic), "EBCDIC");
}

} // namespace
