// Rows of an output file: the header file found beside data files and split
// parts, blank captions without one, the fields of each row, and long lines.

#include <gtest/gtest.h>
#include <system_error>

#include "TestSupport.h"
#include "viewer/TextFileRows.h"

using namespace tallowby;
using tallowby::test::TempDir;
using tallowby::test::writeFile;

namespace {

struct HeaderCase {
    const char* name;
    std::string dataPath;
    std::string headerPath;
    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

class HeaderFileFor : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderFileFor, FollowsTheOutputNames) {
    EXPECT_EQ(headerFileFor(GetParam().dataPath), GetParam().headerPath);
}

// The expected paths follow one rule. Drop the last four characters, counting a two-byte UTF-8
// character as one. Then drop five trailing digits if they are there, and add ".dat". For example,
// "/out/links00012.csv" becomes "/out/links00012", then "/out/links", then "/out/links.dat".
// "y2024" keeps its four digits. "12345.asc" loses its whole name. Digits before the last slash
// are not a counter. Fewer than four characters ("a.t") give an empty path.
INSTANTIATE_TEST_SUITE_P(
    Paths, HeaderFileFor,
    testing::Values(HeaderCase{"Unsplit", "/out/links.txt", "/out/links.dat"},
                    HeaderCase{"SecondPart", "/out/links00002.txt", "/out/links.dat"},
                    HeaderCase{"TwelfthPart", "/out/links00012.csv", "/out/links.dat"},
                    HeaderCase{"DotsInTheName", "/d/a.b00003.tab", "/d/a.b.dat"},
                    HeaderCase{"FourDigitsAreNoCounter", "/out/y2024.txt", "/out/y2024.dat"},
                    HeaderCase{"FiveDigitNameCountsAsSplit", "/out/12345.asc", "/out/.dat"},
                    HeaderCase{"NonAsciiCharactersCountOnce", "/out/donn\xC3\xA9\xC3\xA9s00002.txt",
                               "/out/donn\xC3\xA9\xC3\xA9s.dat"},
                    HeaderCase{"NonAsciiInTheExtension", "/out/x.t\xC3\xA9t", "/out/x.dat"},
                    HeaderCase{"DigitsInTheFolderOnly", "/12345/a.txt", "/12345/a.dat"},
                    HeaderCase{"ShortPath", "a.tx", ".dat"}, HeaderCase{"TooShort", "a.t", ""}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// N tabs always give N + 1 pieces: a leading, doubled or trailing tab leaves an empty string
// rather than being skipped.
TEST(SplitAtTabs, KeepsEmptyPieces) {
    EXPECT_EQ(splitAtTabs(""), std::vector<std::string>{""});
    EXPECT_EQ(splitAtTabs("a"), std::vector<std::string>{"a"});
    EXPECT_EQ(splitAtTabs("a\t\tb\t"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(splitAtTabs("\t"), (std::vector<std::string>{"", ""}));
}

// Only CR LF ends the line, so a bare LF stays in the text. The limit counts bytes. A CR LF that
// starts right at the limit still ends the line cleanly at "abcdef". In "ab\xC3\xA9" the limit of
// 3 falls inside the two-byte character, which is dropped whole. A file that cannot be opened
// gives std::nullopt rather than an empty string.
TEST(FirstLineOf, TextBeforeTheFirstCrLf) {
    TempDir dir;
    writeFile(dir.file("h.dat"), "link_id\ttitle\r\nsecond\r\n");
    EXPECT_EQ(firstLineOf(dir.file("h.dat"), 1000), "link_id\ttitle");
    writeFile(dir.file("h.dat"), "no line end\nat all");
    EXPECT_EQ(firstLineOf(dir.file("h.dat"), 1000), "no line end\nat all");
    writeFile(dir.file("h.dat"), "abcdef\r\n");
    EXPECT_EQ(firstLineOf(dir.file("h.dat"), 6), "abcdef") << "a CR LF just past the limit is found";
    EXPECT_EQ(firstLineOf(dir.file("h.dat"), 3), "abc");
    writeFile(dir.file("h.dat"), "ab\xC3\xA9");
    EXPECT_EQ(firstLineOf(dir.file("h.dat"), 3), "ab") << "a character cut at the limit is dropped";
    EXPECT_EQ(firstLineOf(dir.file("missing.dat"), 100), std::nullopt);
}

// Each test gets a fresh temporary folder and a TextFileRows that has not been opened yet.
class TextFileRowsTest : public testing::Test {
  protected:
    TempDir dir;
    TextFileRows rows;
};

// The header comes from links.dat beside the twelfth part. Every line of the part, its first one
// included, is a data row.
TEST_F(TextFileRowsTest, SplitPartUsesTheHeaderOfTheWholeOutput) {
    writeFile(dir.file("links.dat"), "link_id\tcategory_id\ttitle\r\n");
    writeFile(dir.file("links00012.txt"), "7\t3\tSeven\r\n8\t3\tEight\r\n");
    rows.open(dir.file("links00012.txt"));
    EXPECT_TRUE(rows.hasHeader());
    EXPECT_EQ(rows.captions(), (std::vector<std::string>{"link_id", "category_id", "title"}));
    EXPECT_EQ(rows.rowCount(), 2u);
    EXPECT_EQ(rows.fields(1), (std::vector<std::string>{"7", "3", "Seven"}));
    EXPECT_EQ(rows.fields(2), (std::vector<std::string>{"8", "3", "Eight"}));
}

// Without plain.dat, the caption count comes from the first line's four fields. The shorter second
// line is not padded to that count.
TEST_F(TextFileRowsTest, WithoutHeaderCaptionsAreBlankAndLineOneIsARow) {
    writeFile(dir.file("plain.txt"), "a\tb\tc\td\r\n1\t2\r\n");
    rows.open(dir.file("plain.txt"));
    EXPECT_FALSE(rows.hasHeader());
    EXPECT_EQ(rows.captions(), std::vector<std::string>(4, ""));
    EXPECT_EQ(rows.fields(1), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(rows.fields(2), (std::vector<std::string>{"1", "2"}));
}

// A directory named out.dat exists but cannot be read as a file. It is handled like a missing
// header, so the two captions come from the data line and are blank.
TEST_F(TextFileRowsTest, UnreadableHeaderCountsAsNone) {
    std::filesystem::create_directory(dir.file("out.dat")); // exists, but is no file
    writeFile(dir.file("out.txt"), "x\ty\r\n");
    rows.open(dir.file("out.txt"));
    EXPECT_FALSE(rows.hasHeader());
    EXPECT_EQ(rows.captions(), std::vector<std::string>(2, ""));
}

// The final CR LF does not start an empty third row. Row numbers start at 1, so row 0 and any row
// past the count give an empty list.
TEST_F(TextFileRowsTest, LastLineLosesItsCrLfAndRowsOutsideAreEmpty) {
    writeFile(dir.file("out.dat"), "a\tb\r\n");
    writeFile(dir.file("out.txt"), "1\t2\r\n3\t4\r\n");
    rows.open(dir.file("out.txt"));
    EXPECT_EQ(rows.fields(2), (std::vector<std::string>{"3", "4"}));
    EXPECT_TRUE(rows.fields(0).empty());
    EXPECT_TRUE(rows.fields(3).empty());
}

// An empty file still counts one row. Splitting "" keeps one empty piece, which gives one blank
// caption and one empty field.
TEST_F(TextFileRowsTest, EmptyFileHasOneEmptyRowAndOneColumn) {
    writeFile(dir.file("empty.txt"), "");
    rows.open(dir.file("empty.txt"));
    EXPECT_EQ(rows.rowCount(), 1u);
    EXPECT_EQ(rows.captions(), std::vector<std::string>{""});
    EXPECT_EQ(rows.fields(1), std::vector<std::string>{""});
}

TEST_F(TextFileRowsTest, MissingDataFileThrowsAndLeavesNoRows) {
    writeFile(dir.file("gone.dat"), "a\tb\tc\r\n");
    writeFile(dir.file("other.txt"), "1\r\n2\r\n");
    rows.open(dir.file("other.txt"));
    // The header gone.dat is read before the missing gone.txt fails to open. So the rows are
    // cleared, but the captions are replaced by gone.dat's.
    EXPECT_THROW(rows.open(dir.file("gone.txt")), std::system_error);
    EXPECT_EQ(rows.rowCount(), 0u);
    EXPECT_TRUE(rows.fields(1).empty());
    // The header was there; its captions stand.
    EXPECT_EQ(rows.captions(), (std::vector<std::string>{"a", "b", "c"}));
    // With neither nothing.dat nor nothing.txt present, the captions fall back to a single blank
    // one.
    EXPECT_THROW(rows.open(dir.file("nothing.txt")), std::system_error);
    EXPECT_EQ(rows.captions(), std::vector<std::string>{""});
}

TEST_F(TextFileRowsTest, LongLinesAreCutAtAWholeCharacter) {
    // 'x', then two-byte characters, so the limit falls inside one.
    std::string line = "x";
    // The line runs 100 bytes past the limit, so the tab and "after" lie beyond it.
    while (line.size() < TextFileRows::kLineBytesShown + 100)
        line += "\xC3\xA9";
    writeFile(dir.file("long.txt"), line + "\tafter\r\nshort\r\n");
    rows.open(dir.file("long.txt"));
    ASSERT_EQ(rows.rowCount(), 2u);
    const auto first = rows.fields(1);
    ASSERT_EQ(first.size(), 1u) << "the fields after the limit are not read";
    // The byte at the limit is the first half of a two-byte character. That character is dropped,
    // which leaves one byte less than the limit.
    EXPECT_EQ(first[0].size(), TextFileRows::kLineBytesShown - 1);
    EXPECT_EQ(first[0], line.substr(0, TextFileRows::kLineBytesShown - 1));
    EXPECT_EQ(rows.fields(2), std::vector<std::string>{"short"});
}

} // namespace
