// Job rules: validation order and messages, the run options handed to the
// extractor, the kind check's decisions, the error message and the summary.

#include <gtest/gtest.h>

#include <algorithm>

#include <libxml/xmlerror.h>

#include "engine/ContentExtractor.h"
#include "engine/KindProbe.h"
#include "engine/StructureExtractor.h"
#include "job/Job.h"
#include "job/RunSummary.h"

using namespace tallowby;

namespace {

// This job passes every check. Its dump path is the only one the Validation test's exists callback
// accepts, and its fields are the content defaults.
JobSettings validJob() {
    JobSettings j;
    j.dumpKind = DumpKind::Content;
    j.dumpPath = "/dumps/content.rdf.u8";
    j.outputPath = "/out/links.txt";
    j.fields = defaultFields(DumpKind::Content);
    return j;
}

// The text outputs' sentence as it always was, and the database endings under it.
const char* const kBadExtensionText = "Output file must be in .txt, .csv, .tab, or .asc extention\r\n"
                                      "or .sqlite or .db for an SQLite database,\r\n"
                                      "or be a postgresql:// URI for a PostgreSQL database.";

// change edits a valid job, and check names the first failing check expected, or none when the job
// must pass. message is the exact text expected.
struct ValidationCase {
    const char* name;
    std::function<void(JobSettings&)> change;
    std::optional<ValidationCheck> check; // none: valid
    const char* message;
    friend void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }
};

class Validation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(Validation, FirstFailingCheckInOrder) {
    JobSettings j = validJob();
    GetParam().change(j);
    // Only this one path exists, so setting dumpPath to any other non-empty text trips
    // InputMissing.
    auto exists = [](const std::string& p) { return p == "/dumps/content.rdf.u8"; };
    auto bad = validateJob(j, exists);
    if (!GetParam().check) {
        // The streamed message is evaluated only when this check fails, that is, when bad holds a
        // value.
        EXPECT_FALSE(bad) << bad->message;
    } else {
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->check, *GetParam().check);
        EXPECT_EQ(bad->message, GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Validation,
    ::testing::Values(
        ValidationCase{"valid", [](JobSettings&) {}, std::nullopt, ""},
        ValidationCase{"no_input_beats_everything",
                       [](JobSettings& j) { j.dumpPath = "", j.outputPath = "", j.fields.clear(); },
                       ValidationCheck::NoInput, "Please select file name to parse"},
        ValidationCase{"input_missing", [](JobSettings& j) { j.dumpPath = "/dumps/gone.u8"; },
                       ValidationCheck::InputMissing, "RDF file not found"},
        ValidationCase{"no_fields", [](JobSettings& j) { j.fields.clear(); }, ValidationCheck::NoFields,
                       "Please specify output fields"},
        ValidationCase{"split_999", [](JobSettings& j) { j.splitText = "999"; },
                       ValidationCheck::SplitTooSmall, "Minimum file split is in 1000 rows"},
        ValidationCase{"split_minus_5", [](JobSettings& j) { j.splitText = "-5"; },
                       ValidationCheck::SplitTooSmall, "Minimum file split is in 1000 rows"},
        ValidationCase{"split_1000", [](JobSettings& j) { j.splitText = "1000"; }, std::nullopt, ""},
        ValidationCase{"split_abc", [](JobSettings& j) { j.splitText = "abc"; }, std::nullopt, ""},
        ValidationCase{"split_0", [](JobSettings& j) { j.splitText = "0"; }, std::nullopt, ""},
        ValidationCase{"split_before_output", [](JobSettings& j) { j.splitText = "5", j.outputPath = ""; },
                       ValidationCheck::SplitTooSmall, "Minimum file split is in 1000 rows"},
        ValidationCase{"no_output", [](JobSettings& j) { j.outputPath = ""; }, ValidationCheck::NoOutput,
                       "Please enter output file"},
        ValidationCase{"upper_case_extension", [](JobSettings& j) { j.outputPath = "/out/result.TXT"; },
                       ValidationCheck::BadExtension, kBadExtensionText},
        ValidationCase{"asc_ok", [](JobSettings& j) { j.outputPath = "/out/a.asc"; }, std::nullopt, ""},
        ValidationCase{"database_sqlite", [](JobSettings& j) { j.outputPath = "/out/dmoz.sqlite"; },
                       std::nullopt, ""},
        ValidationCase{"database_upper_case_db", [](JobSettings& j) { j.outputPath = "/out/DMOZ.DB"; },
                       std::nullopt, ""},
        ValidationCase{
            "database_takes_no_split",
            [](JobSettings& j) { j.outputPath = "/out/dmoz.db", j.splitText = "5000"; },
            ValidationCheck::SplitDatabase,
            "Splitting applies to text outputs; a database holds every row in one table. Clear the "
            "split size."},
        ValidationCase{"database_with_split_abc",
                       [](JobSettings& j) { j.outputPath = "/out/d.db", j.splitText = "abc"; }, std::nullopt,
                       ""},
        ValidationCase{"not_quite_a_database", [](JobSettings& j) { j.outputPath = "/out/a.sqlite3"; },
                       ValidationCheck::BadExtension, kBadExtensionText},
        ValidationCase{"postgres_uri",
                       [](JobSettings& j) { j.outputPath = "postgresql:///dmoz?host=/run/postgresql"; },
                       std::nullopt, ""},
        ValidationCase{"postgres_short_scheme",
                       [](JobSettings& j) { j.outputPath = "POSTGRES://u@db.example/dmoz"; }, std::nullopt,
                       ""},
        ValidationCase{
            "postgres_takes_no_split",
            [](JobSettings& j) { j.outputPath = "postgresql:///dmoz", j.splitText = "5000"; },
            ValidationCheck::SplitDatabase,
            "Splitting applies to text outputs; a database holds every row in one table. Clear the "
            "split size."},
        ValidationCase{"not_a_uri", [](JobSettings& j) { j.outputPath = "postgresql:/dmoz"; },
                       ValidationCheck::BadExtension, kBadExtensionText}),
    [](const auto& info) { return std::string(info.param.name); });

// A failing extension check appends .txt to the output path, keeping the upper-case .TXT in front,
// so validating the same job a second time passes.
TEST(Validation, BadExtensionGetsTxtAppendedAndStillStops) {
    JobSettings j = validJob();
    j.outputPath = "/out/result.TXT";
    auto exists = [](const std::string&) { return true; };
    ASSERT_TRUE(validateJob(j, exists));
    EXPECT_EQ(j.outputPath, "/out/result.TXT.txt");
    EXPECT_FALSE(validateJob(j, exists)) << "the second PARSE goes through";
}

// The filter is trimmed, and an all-space filter means no filter. The split text is read as a
// leading number, so "1 000" gives 1000 and "abc" gives no split. The summary then shows the
// trimmed filter or No, and Yes or No for splitting.
TEST(ExtractorSettingsTest, TrimmedFilterAndSplitThreshold) {
    JobSettings j = validJob();
    j.filter = "  Top/Arts ";
    j.splitText = "1 000";
    ExtractorSettings e = extractorSettings(j);
    EXPECT_EQ(e.filter, "Top/Arts");
    EXPECT_EQ(e.splitRows, 1000);
    RunSummary s;
    describeJob(j, s);
    EXPECT_EQ(s.filter, "Top/Arts");
    EXPECT_EQ(s.splitFile, "Yes");

    j.filter = "   ";
    j.splitText = "abc";
    e = extractorSettings(j);
    EXPECT_FALSE(e.filter);
    EXPECT_FALSE(e.splitRows);
    describeJob(j, s);
    EXPECT_EQ(s.filter, "No");
    EXPECT_EQ(s.splitFile, "No");
}

// makeExtractor picks the extractor class from the dump kind, copies the output path, fields and
// split into its settings, and fills the summary's file type and dump path.
TEST(MakeExtractorTest, KindAndSettingsFollowTheJob) {
    JobSettings j = validJob();
    j.dumpKind = DumpKind::Structure;
    j.fields = {{"name", ""}};
    j.splitText = "2000";
    RunSummary s;
    auto h = makeExtractor(j, s);
    EXPECT_NE(dynamic_cast<StructureExtractor*>(h.get()), nullptr);
    EXPECT_EQ(h->settings().outputPath, j.outputPath);
    EXPECT_EQ(h->settings().fields, j.fields);
    EXPECT_EQ(h->settings().splitRows, 2000);
    EXPECT_EQ(s.fileType, "Category hierarchy information");
    EXPECT_EQ(s.dumpPath, j.dumpPath);
    j.dumpKind = DumpKind::Content;
    EXPECT_NE(dynamic_cast<ContentExtractor*>(makeExtractor(j, s).get()), nullptr);
    EXPECT_EQ(s.fileType, "Links within each category");
}

struct VerdictCase {
    int list;
    const char* reason;
    VerdictAction action;
    const char* message;
    friend void PrintTo(const VerdictCase& c, std::ostream* os) {
        *os << "list " << c.list << ", " << c.reason;
    }
};
class Verdicts : public ::testing::TestWithParam<VerdictCase> {};
TEST_P(Verdicts, Decide) {
    // As the relaunch line carries it.
    VerdictDecision d = decideVerdict(dumpKindFromIndex(GetParam().list), verdictFromText(GetParam().reason));
    EXPECT_EQ(d.action, GetParam().action);
    EXPECT_EQ(d.message, GetParam().message);
}
// Index 0 runs with ISSTRUCTURE and index 1 with ISCONTENT. A mismatch aborts and names the kind
// detected, ISUNKNOWN asks whether to go on, and the reason "stop" does nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Verdicts,
    ::testing::Values(
        VerdictCase{0, "ISSTRUCTURE", VerdictAction::Run, ""},
        VerdictCase{1, "ISCONTENT", VerdictAction::Run, ""},
        VerdictCase{
            1, "ISSTRUCTURE", VerdictAction::WrongKind,
            "Wrong .RDF file, STRUCTURE RDF detected. Please select CONTENT RDF file.\r\nProcess aborted."},
        VerdictCase{
            0, "ISCONTENT", VerdictAction::WrongKind,
            "Wrong .RDF file, CONTENT RDF detected. Please select STRUCTURE RDF file.\r\nProcess aborted."},
        VerdictCase{0, "ISUNKNOWN", VerdictAction::AskUnknown,
                    "Wrong .RDF file, UNKNOWN RDF format\r\ndo you want to continue?"},
        VerdictCase{1, "stop", VerdictAction::Nothing, ""}));

// FileNotFound gives a fixed text and ignores the description, while WriteFailed uses the
// description. Seconds are rounded to three decimals with trailing zeros dropped, so 0.1234 gives
// 0.123.
TEST(ErrorPath, MessageChoosesReportOrFailure) {
    ContentExtractor h(ExtractorSettings{});
    EXPECT_EQ(runErrorMessage(&h, ReadError::FileNotFound, "whatever", 3.25),
              "Error : File not found\r\n3.25 Seconds");
    EXPECT_EQ(
        runErrorMessage(&h, ReadError::WriteFailed, "Cannot write /o.txt: No space left on device", 12.5),
        "Error : Cannot write /o.txt: No space left on device\r\n12.5 Seconds");
    struct At : Locator {
        int lineNumber() const override { return 3; }
        int columnNumber() const override { return 4; }
    } at;
    // This is recorded after the first two calls, so only the Parse case sees it. That case then
    // takes its text, code and (line,column) from the recorded error and ignores the description
    // passed in.
    h.fatalError(at, "Premature end of data", 77);
    EXPECT_EQ(runErrorMessage(&h, ReadError::Parse, "ignored", 0.1234),
              "Error : [Fatal] Premature end of data 77 (3,4)\r\n0.123 Seconds");
}

// The line under the message comes from the parser's code: the two common
// causes get theirs, everything else (a warning, a real XML error, bad
// bytes with the repair already on) none.
TEST(ErrorPath, HintFromTheParserCode) {
    struct At : Locator {
        int lineNumber() const override { return 1; }
        int columnNumber() const override { return 1; }
    } at;
    struct NoAttributes : Attributes {
        int length() const override { return 0; }
        std::string_view value(int) const override { return {}; }
        std::string_view localName(int) const override { return {}; }
    } none;
    // Builds a kind probe that may first see the RDF start tag and then a fatal error with the
    // given libxml2 code.
    auto probe = [&](std::int32_t code, bool startTag) {
        auto p = std::make_unique<KindProbe>();
        if (startTag) p->startElement("", "RDF", "", none);
        p->fatalError(at, "m", code);
        return p;
    };
    auto extractor = [&](std::int32_t code, bool warning = false) {
        auto e = std::make_unique<ContentExtractor>(ExtractorSettings{});
        if (warning)
            e->ignorableWarning(at, "m", code);
        else
            e->fatalError(at, "m", code);
        return e;
    };
    // An empty document, or an early end before any start tag, hints that the input is not XML.
    // After the root has started, the same end error gives no hint.
    EXPECT_EQ(failureHint(probe(XML_ERR_DOCUMENT_EMPTY, false).get(), false), kHintNotXml);
    EXPECT_EQ(failureHint(probe(XML_ERR_DOCUMENT_END, false).get(), false), kHintNotXml);
    EXPECT_EQ(failureHint(probe(XML_ERR_DOCUMENT_END, true).get(), false), "") << "more after the root";
    EXPECT_EQ(failureHint(extractor(XML_ERR_DOCUMENT_END).get(), false), "");
    EXPECT_EQ(failureHint(probe(XML_ERR_INVALID_CHAR, true).get(), false), kHintRepair);
    // An invalid character hints at the repair, unless the repair is already on or only a warning
    // was raised.
    EXPECT_EQ(failureHint(extractor(XML_ERR_INVALID_CHAR).get(), false), kHintRepair);
    EXPECT_EQ(failureHint(extractor(XML_ERR_INVALID_CHAR).get(), true), "") << "the repair is on already";
    EXPECT_EQ(failureHint(extractor(XML_ERR_INVALID_CHAR, true).get(), false), "")
        << "a warning stops nothing";
    EXPECT_EQ(failureHint(extractor(XML_ERR_TAG_NAME_MISMATCH).get(), false), "");
    // A null handler gives no hint.
    EXPECT_EQ(failureHint(nullptr, false), "");
}

struct TimeCase {
    double seconds;
    const char* text;
    friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.seconds << " seconds"; }
};
class TotalTime : public ::testing::TestWithParam<TimeCase> {};
TEST_P(TotalTime, Format) {
    EXPECT_EQ(formatTotalTime(GetParam().seconds), GetParam().text);
}
// Seconds are rounded to whole seconds before splitting, with halves going to the even neighbour
// (0.5 gives 0, 1.5 gives 2, 59.6 gives one minute). The two-digit fields widen past 99 hours.
INSTANTIATE_TEST_SUITE_P(Cases, TotalTime,
                         ::testing::Values(TimeCase{3725, "01 hour  02 minute  05 seconds"},
                                           TimeCase{59.6, "00 hour  01 minute  00 seconds"},
                                           TimeCase{0.5, "00 hour  00 minute  00 seconds"},
                                           TimeCase{1.5, "00 hour  00 minute  02 seconds"},
                                           TimeCase{360000, "100 hour  00 minute  00 seconds"}));

// summaryRows lists ten fixed rows in this order. The time is formatted as formatTotalTime does
// (41.5 rounds to 42) and the status is shown as its word.
TEST(SummaryRowsTest, TenRowsInOrder) {
    RunSummary s;
    s.fileType = "Links within each category";
    s.dumpPath = "in";
    s.outputPath = "out";
    s.filter = "No";
    s.splitFile = "Yes";
    s.filesCreated = 3;
    s.recordsTotal = 250;
    s.recordsFound = 120;
    s.totalSeconds = 41.5;
    s.status = RunStatus::Canceled;
    std::vector<std::pair<std::string, std::string>> expected{
        {"File Type", "Links within each category"},
        {"RDF File", "in"},
        {"Output", "out"},
        {"Filter", "No"},
        {"Split File", "Yes"},
        {"Created File", "3"},
        {"Total Record", "250"},
        {"Record Found", "120"},
        {"Total Time", "00 hour  00 minute  42 seconds"},
        {"Status", "Canceled"}};
    EXPECT_EQ(summaryRows(s), expected);
    // A run that mended its dump says so in one more row.
    s.repaired = "2 \"&\" escaped";
    // A non-empty repaired text adds an eleventh row after Status.
    expected.emplace_back("Repaired", "2 \"&\" escaped");
    EXPECT_EQ(summaryRows(s), expected);
}

// The summary keeps the output as given (View Result connects with it) and
// shows it with a URI's password masked.
TEST(SummaryRowsTest, OutputPasswordIsMasked) {
    RunSummary s;
    s.outputPath = "postgresql://ann:s3cret@db/dmoz?password=p2";
    const auto rows = summaryRows(s);
    const auto output =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.first == "Output"; });
    ASSERT_NE(output, rows.end());
    // Both the password in the user part and the password query parameter become ***, while the
    // user name and the rest of the URI stay as given.
    EXPECT_EQ(output->second, "postgresql://ann:***@db/dmoz?password=***");
}

} // namespace
