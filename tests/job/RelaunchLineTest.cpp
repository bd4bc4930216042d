// The relaunch line: the exact text one process hands the next, texts that
// would otherwise shift later items or cells, and short or odd lines.

#include <gtest/gtest.h>

#include <limits>

#include "job/RelaunchLine.h"

namespace {
// The grid as readable text. (A PrintTo for FieldDef would clash with the
// printer other test files instantiate for it.)
std::string rowsText(const tallowby::FieldList& fields) {
    std::string s = "{";
    for (const tallowby::FieldDef& f : fields)
        s += " " + testing::PrintToString(f.name) + "/" + testing::PrintToString(f.defaultValue);
    return s + " }";
}
} // namespace

// Readable failure messages: every item in line order.
namespace tallowby {
[[maybe_unused]] static void PrintTo(const RelaunchData& d, std::ostream* os) {
    *os << '{' << dumpKindIndex(d.job.dumpKind) << ", " << testing::PrintToString(d.job.dumpPath) << ", "
        << testing::PrintToString(d.job.outputPath) << ", " << rowsText(d.job.fields) << ", "
        << testing::PrintToString(d.job.filter) << ", " << testing::PrintToString(d.job.splitText) << ", "
        << d.placement.left << ", " << d.placement.top << ", " << d.placement.width << ", "
        << d.placement.height << ", " << static_cast<int>(d.windowState) << ", " << d.counts.recordsFound
        << ", " << d.counts.recordsTotal << ", " << d.counts.filesCreated << ", " << d.elapsedSeconds << ", "
        << testing::PrintToString(d.summaryFilter) << ", " << testing::PrintToString(d.summarySplitFile)
        << ", " << testing::PrintToString(d.reason) << ", " << (d.job.repair ? "repair" : "no repair") << ", "
        << testing::PrintToString(d.repaired) << '}';
}
} // namespace tallowby

using namespace tallowby;

namespace {

// A common screen, where a pixel is 15 twips.
constexpr double kDpi = 96;

const std::string kExampleLine =
    "/apdumhs >dn> 1 >dn> C:\\rdf\\content.rdf.u8 >dn> C:\\out\\links.txt >dn> link_id;;title; >dn> Top/Arts"
    " >dn> 5000 >dn> 0 >dn> 0 >dn> 9600 >dn> 7200 >dn> 0 >dn> 120 >dn> 250 >dn> 1 >dn> 41.5 >dn> Top/Arts"
    " >dn> Yes >dn> stop";

RelaunchData exampleData() {
    RelaunchData d;
    d.job.dumpKind = DumpKind::Content;
    d.job.dumpPath = "C:\\rdf\\content.rdf.u8";
    d.job.outputPath = "C:\\out\\links.txt";
    d.job.fields = {{"link_id", ""}, {"title", ""}};
    d.job.filter = "Top/Arts";
    d.job.splitText = "5000";
    d.placement = {0, 0, 640, 480};
    d.windowState = WindowState::Normal;
    d.counts = {120, 250, 1};
    d.elapsedSeconds = 41.5;
    d.summaryFilter = "Top/Arts";
    d.summarySplitFile = "Yes";
    d.reason = "stop";
    return d;
}

TEST(RelaunchLine, ExampleLineReadsAndBuildsExactly) {
    EXPECT_EQ(parseRelaunchLine(kExampleLine, kDpi), exampleData());
    EXPECT_EQ(parseRelaunchLine("   " + kExampleLine, kDpi), exampleData());
    EXPECT_EQ(buildRelaunchLine(exampleData(), kDpi), " " + kExampleLine);
}

TEST(RelaunchLine, SeparatorInsideAnItemIsCarriedEscaped) {
    RelaunchData d = exampleData();
    d.job.dumpPath = "a >dn> b";
    const std::string line = buildRelaunchLine(d, kDpi);
    EXPECT_NE(line.find(" >dn> 1 >dn> a >dn\x1F> b >dn> C:\\out\\links.txt >dn> "), std::string::npos)
        << line;
    EXPECT_EQ(parseRelaunchLine(line, kDpi), d);
}

// The line is a new process's arguments, which any user may list.
TEST(RelaunchLine, PostgresPasswordIsMasked) {
    RelaunchData d = exampleData();
    d.job.outputPath = "postgresql://ann:s3cret@db.example/dmoz";
    const std::string line = buildRelaunchLine(d, kDpi);
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(parseRelaunchLine(line, kDpi).job.outputPath, "postgresql://ann:***@db.example/dmoz");
}

struct RoundTripCase {
    const char* name;
    RelaunchData data;
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

RelaunchData with(void (*change)(RelaunchData&)) {
    RelaunchData d = exampleData();
    change(d);
    return d;
}

class RelaunchRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RelaunchRoundTrip, ReadsBackWhatWasBuilt) {
    const RelaunchData& d = GetParam().data;
    EXPECT_EQ(parseRelaunchLine(buildRelaunchLine(d, kDpi), kDpi), d);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelaunchRoundTrip,
    testing::Values(
        RoundTripCase{"BlanksAroundFilterAndSplit", with([](RelaunchData& d) {
                          d.job.filter = "  Top/Arts ";
                          d.job.splitText = " 5000 ";
                          d.summaryFilter = " Top/Arts ";
                      })},
        RoundTripCase{"EmptyItems", with([](RelaunchData& d) {
                          d.job.dumpPath = d.job.outputPath = d.job.filter = d.job.splitText = "";
                          d.job.fields.clear();
                          d.summaryFilter = d.summarySplitFile = d.reason = "";
                      })},
        RoundTripCase{"EmptyLastItemAndBlankOnlyTexts", with([](RelaunchData& d) {
                          d.job.outputPath = " ";
                          d.job.splitText = "  ";
                          d.reason = "";
                      })},
        RoundTripCase{"FieldCellsWithSemicolonsAndSeparators", with([](RelaunchData& d) {
                          d.job.fields = {{"{a;b}", "x;y;"}, {"{s}", " >dn> "},  {">dn>", ";"},
                                          {"{t}", ">dn;>"},  {"{u}", ">dn>dn>"}, {"", ""}};
                      })},
        RoundTripCase{"OneEmptyField", with([](RelaunchData& d) {
                          d.job.fields = {{"", ""}};
                      })},
        RoundTripCase{"PathsHoldingTheSeparator", with([](RelaunchData& d) {
                          d.job.dumpPath = "/data/a >dn> b/content.rdf.u8";
                          d.job.outputPath = "/out/x >dn";
                          d.job.filter = "> Top";
                          d.summarySplitFile = ">dn> >dn> >dn>";
                          d.reason = " >dn> ";
                      })},
        RoundTripCase{"NonLatinText", with([](RelaunchData& d) {
                          d.job.dumpPath = "/\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5/content.rdf.u8";
                          d.job.filter = "Top/World/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
                          d.job.fields = {{"{\xC3\xA9t\xC3\xA9}", "\xE2\x82\xAC"}};
                      })},
        RoundTripCase{"NegativeListIndex", with([](RelaunchData& d) { d.job.dumpKind = DumpKind::None; })},
        RoundTripCase{"ListIndexZeroAndOtherReasons", with([](RelaunchData& d) {
                          d.job.dumpKind = DumpKind::Structure;
                          d.reason = "ISSTRUCTURE";
                      })},
        RoundTripCase{"FractionalElapsed", with([](RelaunchData& d) { d.elapsedSeconds = 0.25; })},
        RoundTripCase{"RepairAndWhatItMended", with([](RelaunchData& d) {
                          d.job.repair = true;
                          d.repaired = "12 bytes re-read as Windows-1252, 2 \"&\" escaped";
                      })},
        RoundTripCase{"BigCountersAndPlacement", with([](RelaunchData& d) {
                          d.counts = {123456789012, 987654321098, 1234};
                          d.placement.left = -8;
                          d.placement.top = 1;
                          d.windowState = WindowState::Maximized;
                      })}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(RelaunchLine, NumbersAreWrittenInPlainDecimal) {
    RelaunchData d = exampleData();
    d.job.dumpKind = DumpKind::None;
    d.counts.recordsFound = 123456789012;
    d.elapsedSeconds = 0.25;
    const std::string line = buildRelaunchLine(d, kDpi);
    EXPECT_EQ(line.rfind(" /apdumhs >dn> -1 >dn> ", 0), 0u) << line;
    EXPECT_NE(line.find(" >dn> 123456789012 >dn> 250 >dn> 1 >dn> 0.25 >dn> "), std::string::npos) << line;
}

TEST(RelaunchLine, NumbersAreReadByTheirLeadingNumber) {
    // At 1440 dpi a pixel is a twip, so the numbers read are the pixels.
    const RelaunchData d = parseRelaunchLine("/apdumhs >dn>  1  >dn> in >dn> out >dn>  >dn>  >dn>  >dn> 12abc"
                                             " >dn> x >dn> 1 000 >dn>  >dn> 2.5e1 >dn> -3 >dn> ",
                                             1440);
    EXPECT_EQ(d.job.dumpKind, DumpKind::Content);
    EXPECT_EQ(d.placement, (PixelRect{12, 0, 1000, 0}));
    EXPECT_EQ(d.windowState, WindowState::Normal); // 25 is no state of a window
    // Counts are whole and never negative, whatever the line says.
    EXPECT_EQ(d.counts.recordsFound, 0u);
    EXPECT_EQ(d.counts.recordsTotal, 0u);
}

TEST(RelaunchLine, MissingItemsReadAsEmptyOrZero) {
    RelaunchData expected;
    expected.job.dumpKind = DumpKind::Structure;
    EXPECT_EQ(parseRelaunchLine("/apdumhs", kDpi), expected);
    EXPECT_EQ(parseRelaunchLine(" /apdumhs", kDpi), expected);

    expected.job.dumpKind = DumpKind::Content;
    expected.job.dumpPath = "/in/content.rdf.u8";
    expected.job.outputPath = "/out/";
    EXPECT_EQ(parseRelaunchLine(" /apdumhs >dn> 1 >dn> /in/content.rdf.u8 >dn> /out/", kDpi), expected);
}

struct PlacementCase {
    const char* name;
    double dpi;
    PixelRect pixels;
    WindowState state;
    const char* items; // items 7 to 11 as the line carries them
    friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
};

class RelaunchPlacement : public testing::TestWithParam<PlacementCase> {};

// The placement goes in twips (pixels x 1440 / dpi, rounded) and comes back
// in pixels at the same screen.
TEST_P(RelaunchPlacement, CarriedInTwips) {
    RelaunchData d = exampleData();
    d.placement = GetParam().pixels;
    d.windowState = GetParam().state;
    const std::string line = buildRelaunchLine(d, GetParam().dpi);
    const std::string items = " >dn> 5000 >dn> " + std::string(GetParam().items) + " >dn> 120 >dn> ";
    EXPECT_NE(line.find(items), std::string::npos) << line;
    EXPECT_EQ(parseRelaunchLine(line, GetParam().dpi), d);
}

INSTANTIATE_TEST_SUITE_P(Cases, RelaunchPlacement,
                         testing::Values(PlacementCase{"At96Dpi",
                                                       96,
                                                       {10, 20, 640, 480},
                                                       WindowState::Normal,
                                                       "150 >dn> 300 >dn> 9600 >dn> 7200 >dn> 0"},
                                         PlacementCase{"At120Dpi",
                                                       120,
                                                       {-3, 0, 800, 600},
                                                       WindowState::Minimized,
                                                       "-36 >dn> 0 >dn> 9600 >dn> 7200 >dn> 1"},
                                         PlacementCase{"At110DpiTwipsRound",
                                                       110,
                                                       {7, 6, 733, 550},
                                                       WindowState::Maximized,
                                                       "92 >dn> 79 >dn> 9596 >dn> 7200 >dn> 2"},
                                         PlacementCase{"NoDpiCountsAs96",
                                                       0,
                                                       {1, 2, 3, 4},
                                                       WindowState::Normal,
                                                       "15 >dn> 30 >dn> 45 >dn> 60 >dn> 0"}),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.name);
                         });

// Twips that are no whole pixel are cut toward zero; a state is its number's
// whole part.
TEST(RelaunchLine, PlacementReadsBackTruncated) {
    const RelaunchData d = parseRelaunchLine(
        "/apdumhs >dn> 1 >dn> in >dn> out >dn>  >dn>  >dn>  >dn> 29 >dn> -29 >dn> 9614.9 >dn> 1e30"
        " >dn> 1.5",
        kDpi);
    EXPECT_EQ(d.placement, (PixelRect{1, -1, 640, std::numeric_limits<int>::max()}));
    EXPECT_EQ(d.windowState, WindowState::Minimized);
}

struct CellsCase {
    const char* name;
    const char* item;
    FieldList rows;
    friend void PrintTo(const CellsCase& c, std::ostream* os) { *os << c.name; }
};

class RelaunchFieldCells : public testing::TestWithParam<CellsCase> {};

// Rows are cells / 2 rounded half to even, which an odd count hits from
// either side.
TEST_P(RelaunchFieldCells, PairIntoRows) {
    const std::string line =
        "/apdumhs >dn> 1 >dn> in >dn> out >dn> " + std::string(GetParam().item) + " >dn> filter";
    const RelaunchData d = parseRelaunchLine(line, kDpi);
    EXPECT_EQ(rowsText(d.job.fields), rowsText(GetParam().rows));
    EXPECT_EQ(d.job.filter, "filter");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelaunchFieldCells,
    testing::Values(
        CellsCase{"None", "", {}}, CellsCase{"OneCellGivesNoRow", "a", {}},
        CellsCase{"TwoCells", "a;b", {{"a", "b"}}},
        CellsCase{"ThreeCellsRoundUp", "a;b;c", {{"a", "b"}, {"c", ""}}},
        CellsCase{"FiveCellsRoundDown", "a;b;c;d;e", {{"a", "b"}, {"c", "d"}}},
        CellsCase{"SevenCellsRoundUp", "a;b;c;d;e;f;g", {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", ""}}},
        CellsCase{"EmptyCellsCount", ";;;;", {{"", ""}, {"", ""}}},
        CellsCase{"EscapedSemicolonStaysInItsCell",
                  "a\x1F"
                  "b;c\x1F",
                  {{"a;b", "c;"}}}),
    [](const testing::TestParamInfo<CellsCase>& info) { return std::string(info.param.name); });

struct MarkerCase {
    const char* text;
    bool isRelaunch;
    friend void PrintTo(const MarkerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class RelaunchMarker : public testing::TestWithParam<MarkerCase> {};

TEST_P(RelaunchMarker, Recognised) {
    EXPECT_EQ(isRelaunchLine(GetParam().text), GetParam().isRelaunch) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, RelaunchMarker,
                         testing::Values(MarkerCase{"/apdumhs", true}, MarkerCase{"  /apdumhs >dn> 1", true},
                                         MarkerCase{"/apdumhsx", true}, MarkerCase{"/APDUMHS", false},
                                         MarkerCase{"x/apdumhs", false}, MarkerCase{"/apdumh", false},
                                         MarkerCase{"   ", false}, MarkerCase{"", false},
                                         MarkerCase{"/data/content.rdf.u8", false}));

} // namespace
