// Numbers and patterns: the leading-number reading of typed values, the
// strict number test for catid text, plain decimal output, and the
// category path wildcard language.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

#include "TestSupport.h"
#include "engine/NumberText.h"
#include "engine/OutputFile.h"
#include "engine/Wildcard.h"

using namespace tallowby;

namespace {

struct LeadingCase {
    const char* text;
    double value;
    friend void PrintTo(const LeadingCase& c, std::ostream* os) {
        *os << '"' << c.text << "\" reads " << c.value;
    }
};
class LeadingNumber : public ::testing::TestWithParam<LeadingCase> {};
TEST_P(LeadingNumber, Reads) {
    EXPECT_DOUBLE_EQ(parseLeadingNumber(GetParam().text), GetParam().value);
}
// A number is read from the start of the text and whatever follows is ignored. Leading whitespace
// is skipped and spaces between digits are dropped ("9 99" reads 999). d works as an exponent
// letter like e, while a dangling exponent ("3e") or a comma ends the number. Text with no digits
// reads 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingNumber,
    ::testing::Values(LeadingCase{"5000", 5000}, LeadingCase{"1 000", 1000}, LeadingCase{"12abc", 12},
                      LeadingCase{"abc", 0}, LeadingCase{"", 0}, LeadingCase{" \t\n-5", -5},
                      LeadingCase{"+7.5x", 7.5}, LeadingCase{"1e3", 1000}, LeadingCase{"2E+2", 200},
                      LeadingCase{"1d3", 1000}, LeadingCase{".5", 0.5}, LeadingCase{"3e", 3},
                      LeadingCase{"9 99", 999}, LeadingCase{"1,5", 1}, LeadingCase{"-", 0}));

struct DecimalCase {
    const char* text;
    bool ok;
    double value;
    friend void PrintTo(const DecimalCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};
class Decimal : public ::testing::TestWithParam<DecimalCase> {};
// Unlike parseLeadingNumber, the whole text must be a number. Trailing letters, inner spaces,
// empty text, a bare exponent and hex all give no value, while a sign and an exponent are
// accepted.
TEST_P(Decimal, WholeTextMustBeANumber) {
    auto v = parseDecimal(GetParam().text);
    ASSERT_EQ(v.has_value(), GetParam().ok);
    if (v) {
        EXPECT_DOUBLE_EQ(*v, GetParam().value);
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, Decimal,
                         ::testing::Values(DecimalCase{"381773", true, 381773}, DecimalCase{"-2", true, -2},
                                           DecimalCase{"+2.5", true, 2.5}, DecimalCase{"1e3", true, 1000},
                                           DecimalCase{"12abc", false, 0}, DecimalCase{"", false, 0},
                                           DecimalCase{"1 2", false, 0}, DecimalCase{"e5", false, 0},
                                           DecimalCase{"0x10", false, 0}));

// Output never uses exponent notation and has no trailing zeros, and negative zero prints as 0.
// 123456789012345678 is not exactly representable as a double and prints as the nearest double,
// 123456789012345680.
TEST(FormatNumber, PlainDecimal) {
    EXPECT_EQ(formatNumber(0), "0");
    EXPECT_EQ(formatNumber(-0.0), "0");
    EXPECT_EQ(formatNumber(381773), "381773");
    EXPECT_EQ(formatNumber(-12), "-12");
    EXPECT_EQ(formatNumber(1000.5), "1000.5");
    EXPECT_EQ(formatNumber(0.1), "0.1");
    EXPECT_EQ(formatNumber(1e20), "100000000000000000000");
    EXPECT_EQ(formatNumber(123456789012345678.0), "123456789012345680");
}

struct PatternCase {
    const char* pattern;
    const char* text;
    bool match;
    friend void PrintTo(const PatternCase& c, std::ostream* os) {
        *os << '"' << c.pattern << "\" " << (c.match ? "matches" : "does not match") << " \"" << c.text
            << '"';
    }
};
class Pattern : public ::testing::TestWithParam<PatternCase> {};
TEST_P(Pattern, Matches) {
    EXPECT_EQ(WildcardPattern(GetParam().pattern).matches(GetParam().text), GetParam().match)
        << GetParam().pattern << " vs " << GetParam().text;
}
// Matching ignores case, works on code points and must cover the whole text. ? takes one character
// whatever its byte length, # takes a digit, [!...] negates a set, and [-] holds a literal dash. *
// may match nothing, and an unclosed [ matches nothing, not even itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern,
    ::testing::Values(PatternCase{"top/arts*", "Top/Arts/Music", true},
                      PatternCase{"top/arts*", "Top/Art", false},
                      PatternCase{"*arts*", "Top/Business/Arts_and_Crafts", true},
                      PatternCase{"a?c", "abc", true}, PatternCase{"a?c", "ac", false},
                      PatternCase{"a?c",
                                  "a\xC3\xA9"
                                  "c",
                                  true}, // one character, two bytes
                      PatternCase{"#*", "7up", true}, PatternCase{"#*", "up", false},
                      PatternCase{"[a-c]x", "Bx", true}, PatternCase{"[!a-c]x", "bx", false},
                      PatternCase{"[!a-c]x", "dx", true}, PatternCase{"[-]x", "-x", true},
                      PatternCase{"a*b*c", "aXXbYYbZc", true}, PatternCase{"a*b*c", "aXXbYYbZ", false},
                      PatternCase{"", "", true}, PatternCase{"*", "", true},
                      PatternCase{"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91*",
                                  "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1", true},
                      PatternCase{"stra\xC3\x9F"
                                  "e",
                                  "STRA\xC3\x9F"
                                  "E",
                                  true},
                      PatternCase{"[", "[", false}));

// A byte that is not valid UTF-8 stays one code point, but not its Latin-1 value, and the two bad
// bytes here stay distinct from each other.
TEST(LowerCodePoints, InvalidBytesStayDistinct) {
    std::u32string a = lowerCodePoints("a\xFF");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], U'a');
    EXPECT_NE(a[1], U'\xFF');
    EXPECT_NE(lowerCodePoints("\xFF"), lowerCodePoints("\xFE"));
}

// Interrupted calls and short writes are retried until all data is out.
class FlakyOps : public FileOps {
  public:
    int calls = 0;
    // Calls 1, 4, 7 and so on fail with EINTR. The others pass at most 7 bytes on to the real
    // write.
    ssize_t write(int fd, const void* data, std::size_t size) override {
        ++calls;
        if (calls % 3 == 1) {
            errno = EINTR;
            return -1;
        }
        return FileOps::write(fd, data, std::min<std::size_t>(size, 7));
    }
};

TEST(OutputFileSeam, RetriesInterruptedAndShortWrites) {
    test::TempDir dir;
    FlakyOps ops;
    OutputFile f(ops);
    f.create(dir.file("o.txt"));
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        std::string line = "row " + std::to_string(i) + "\r\n";
        f.write(line);
        expected += line;
    }
    f.close();
    EXPECT_EQ(test::readFile(dir.file("o.txt")), expected);
    // More calls than rows shows that failures and short writes really happened and were retried.
    EXPECT_GT(ops.calls, 100);
}

} // namespace
