// Job rules: validation order and messages, the run options handed to the
// extractor, the kind check's decisions, the error message and the summary.

#include <gtest/gtest.h>

#include "Job.h"
#include "Summary.h"

using namespace tallowby;

namespace {

JobSettings validJob() {
    JobSettings j;
    j.Lst = kContentDump;
    j.txtIn = "/dumps/content.rdf.u8";
    j.txtOut = "/out/links.txt";
    j.Fxc = defaultFields(kContentDump);
    return j;
}

struct ValidationCase {
    const char* name;
    std::function<void(JobSettings&)> change;
    int check; // 0: valid
    const char* message;
};

class Validation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(Validation, FirstFailingCheckInOrder) {
    JobSettings j = validJob();
    GetParam().change(j);
    auto exists = [](const std::string& p) { return p == "/dumps/content.rdf.u8"; };
    auto bad = validateJob(j, exists);
    if (GetParam().check == 0) {
        EXPECT_FALSE(bad) << bad->message;
    } else {
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->check, GetParam().check);
        EXPECT_EQ(bad->message, GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Validation,
    ::testing::Values(
        ValidationCase{"valid", [](JobSettings&) {}, 0, ""},
        ValidationCase{"no_input_beats_everything",
                       [](JobSettings& j) { j.txtIn = "", j.txtOut = "", j.Fxc.clear(); }, 1,
                       "Please select file name to parse"},
        ValidationCase{"input_missing", [](JobSettings& j) { j.txtIn = "/dumps/gone.u8"; }, 2, "RDF file not found"},
        ValidationCase{"no_fields", [](JobSettings& j) { j.Fxc.clear(); }, 3, "Please specify output fields"},
        ValidationCase{"split_999", [](JobSettings& j) { j.txtSplit = "999"; }, 4,
                       "Minimum file split is in 1000 rows"},
        ValidationCase{"split_minus_5", [](JobSettings& j) { j.txtSplit = "-5"; }, 4,
                       "Minimum file split is in 1000 rows"},
        ValidationCase{"split_1000", [](JobSettings& j) { j.txtSplit = "1000"; }, 0, ""},
        ValidationCase{"split_abc", [](JobSettings& j) { j.txtSplit = "abc"; }, 0, ""},
        ValidationCase{"split_0", [](JobSettings& j) { j.txtSplit = "0"; }, 0, ""},
        ValidationCase{"split_before_output", [](JobSettings& j) { j.txtSplit = "5", j.txtOut = ""; }, 4,
                       "Minimum file split is in 1000 rows"},
        ValidationCase{"no_output", [](JobSettings& j) { j.txtOut = ""; }, 5, "Please enter output file"},
        ValidationCase{"upper_case_extension", [](JobSettings& j) { j.txtOut = "/out/result.TXT"; }, 6,
                       "Output file must be in .txt, .csv, .tab, or .asc extention"},
        ValidationCase{"asc_ok", [](JobSettings& j) { j.txtOut = "/out/a.asc"; }, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Validation, BadExtensionGetsTxtAppendedAndStillStops) {
    JobSettings j = validJob();
    j.txtOut = "/out/result.TXT";
    auto exists = [](const std::string&) { return true; };
    ASSERT_TRUE(validateJob(j, exists));
    EXPECT_EQ(j.txtOut, "/out/result.TXT.txt");
    EXPECT_FALSE(validateJob(j, exists)) << "the second PARSE goes through";
}

TEST(RunOptionsTest, TrimmedFilterAndSplitThreshold) {
    JobSettings j = validJob();
    j.txtFilter = "  Top/Arts ";
    j.txtSplit = "1 000";
    RunOptions o = runOptions(j);
    EXPECT_TRUE(o.useFilter);
    EXPECT_EQ(o.strFilter, "Top/Arts");
    EXPECT_EQ(o.SumFilter, "Top/Arts");
    EXPECT_TRUE(o.useSplit);
    EXPECT_EQ(o.dblSplit, 1000);
    EXPECT_EQ(o.SumSplitFile, "Yes");

    j.txtFilter = "   ";
    j.txtSplit = "abc";
    o = runOptions(j);
    EXPECT_FALSE(o.useFilter);
    EXPECT_EQ(o.SumFilter, "No");
    EXPECT_FALSE(o.useSplit);
    EXPECT_EQ(o.SumSplitFile, "No");
}

TEST(MakeExtractorTest, KindAndSettingsFollowTheJob) {
    JobSettings j = validJob();
    j.Lst = kStructureDump;
    j.Fxc = {{"name", ""}};
    j.txtSplit = "2000";
    RunSummary s;
    auto h = makeExtractor(j, s);
    EXPECT_NE(dynamic_cast<clsStructure*>(h.get()), nullptr);
    EXPECT_EQ(h->FileOut, j.txtOut);
    EXPECT_EQ(h->Fields, j.Fxc);
    EXPECT_EQ(h->dblSplit, 2000);
    EXPECT_EQ(s.SumFileType, "Category hierarchy information");
    EXPECT_EQ(s.SumRdfFile, j.txtIn);
    j.Lst = kContentDump;
    EXPECT_NE(dynamic_cast<clsContent*>(makeExtractor(j, s).get()), nullptr);
    EXPECT_EQ(s.SumFileType, "Links within each category");
}

struct VerdictCase {
    int list;
    const char* reason;
    VerdictAction action;
    const char* message;
};
class Verdicts : public ::testing::TestWithParam<VerdictCase> {};
TEST_P(Verdicts, Decide) {
    VerdictDecision d = decideVerdict(GetParam().list, GetParam().reason);
    EXPECT_EQ(d.action, GetParam().action);
    EXPECT_EQ(d.message, GetParam().message);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Verdicts,
    ::testing::Values(
        VerdictCase{0, "ISSTRUCTURE", VerdictAction::Run, ""}, VerdictCase{1, "ISCONTENT", VerdictAction::Run, ""},
        VerdictCase{1, "ISSTRUCTURE", VerdictAction::WrongKind,
                    "Wrong .RDF file, STRUCTURE RDF detected. Please select CONTENT RDF file.\r\nProcess aborted."},
        VerdictCase{0, "ISCONTENT", VerdictAction::WrongKind,
                    "Wrong .RDF file, CONTENT RDF detected. Please select STRUCTURE RDF file.\r\nProcess aborted."},
        VerdictCase{0, "ISUNKNOWN", VerdictAction::AskUnknown,
                    "Wrong .RDF file, UNKNOWN RDF format\r\ndo you want to continue?"},
        VerdictCase{1, "stop", VerdictAction::Nothing, ""}));

TEST(ErrorPath, MessageChoosesReportOrFailure) {
    clsContent h;
    EXPECT_EQ(errorPathMessage(&h, kErrFileNotFound, "whatever", 3.25), "Error : File not found\r\n3.25 Seconds");
    EXPECT_EQ(errorPathMessage(&h, 5, "Cannot write /o.txt: No space left on device", 12.5),
              "Error : Cannot write /o.txt: No space left on device\r\n12.5 Seconds");
    h.errorHappen = true;
    h.errMsg = "[Fatal] Premature end of data 77 (3,4)";
    EXPECT_EQ(errorPathMessage(&h, kErrParse, "ignored", 0.1234),
              "Error : [Fatal] Premature end of data 77 (3,4)\r\n0.123 Seconds");
}

struct TimeCase {
    double seconds;
    const char* text;
};
class TotalTime : public ::testing::TestWithParam<TimeCase> {};
TEST_P(TotalTime, Format) { EXPECT_EQ(formatTotalTime(GetParam().seconds), GetParam().text); }
INSTANTIATE_TEST_SUITE_P(Cases, TotalTime,
                         ::testing::Values(TimeCase{3725, "01 hour  02 minute  05 seconds"},
                                           TimeCase{59.6, "00 hour  01 minute  00 seconds"},
                                           TimeCase{0.5, "00 hour  00 minute  00 seconds"},
                                           TimeCase{1.5, "00 hour  00 minute  02 seconds"},
                                           TimeCase{360000, "100 hour  00 minute  00 seconds"}));

TEST(SummaryRowsTest, TenRowsInOrder) {
    RunSummary s;
    s.SumFileType = "Links within each category";
    s.SumRdfFile = "in";
    s.SumOutput = "out";
    s.SumFilter = "No";
    s.SumSplitFile = "Yes";
    s.SumCreatedFile = 3;
    s.SumTotalRecord = 250;
    s.SumRecordFound = 120;
    s.SumTotalTime = 41.5;
    s.SumStatus = "Canceled";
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
}

} // namespace
