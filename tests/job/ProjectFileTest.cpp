// Project files: the exact six-line record, round trips, and refusals that
// leave the job untouched.

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "job/ProjectFile.h"

using namespace tallowby;
using tallowby::test::TempDir;

namespace {

TEST(ProjectFile, WritesTheExactRecord) {
    TempDir dir;
    JobSettings j;
    j.dumpKind = DumpKind::Content;
    j.dumpPath = "C:\\dumps\\content.rdf.u8";
    j.outputPath = "C:\\out\\links.txt";
    j.fields = defaultFields(DumpKind::Content);
    j.filter = "";
    j.splitText = "100000";
    ASSERT_TRUE(writeProjectFile(dir.file("p.mqp"), j));
    EXPECT_EQ(test::readFile(dir.file("p.mqp")),
              " 1 \r\nC:\\dumps\\content.rdf.u8\r\nC:\\out\\links.txt\r\n"
              "link_id;;category_id;;category_path;;title;;url;;description;\r\n\r\n100000\r\n");
}

TEST(ProjectFile, FileTypeLine) {
    EXPECT_EQ(fileTypeLine(DumpKind::Content), " 1 ");
    EXPECT_EQ(fileTypeLine(DumpKind::Structure), " 0 ");
    EXPECT_EQ(fileTypeLine(DumpKind::None), "-1 ");
}

TEST(ProjectFile, RoundTripKeepsEveryText) {
    TempDir dir;
    JobSettings j;
    j.dumpKind = DumpKind::None;
    j.dumpPath = " /data/a,b/\xD0\xB4\xD0\xB0\xD0\xBC\xD0\xBF.rdf.u8";
    j.outputPath = "/out/x,y.csv";
    j.fields = {{"name", ""}, {"{source}", "archive, 2016"}, {"{semi;colon}", "a;b"}, {"{empty}", ""}};
    j.filter = " Top/Arts ";
    j.splitText = "abc";
    ASSERT_TRUE(writeProjectFile(dir.file("p.mqp"), j));
    auto back = readProjectFile(dir.file("p.mqp"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, j);
}

TEST(ProjectFile, EmptyGridSavesEmptyLineAndLoadsNoRows) {
    TempDir dir;
    JobSettings j;
    j.dumpKind = DumpKind::Structure;
    ASSERT_TRUE(writeProjectFile(dir.file("p.mqp"), j));
    EXPECT_EQ(test::readFile(dir.file("p.mqp")), " 0 \r\n\r\n\r\n\r\n\r\n\r\n");
    auto back = readProjectFile(dir.file("p.mqp"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->fields.empty());
}

TEST(ProjectFile, SavingOverReplacesCompletely) {
    TempDir dir;
    test::writeFile(dir.file("p.mqp"), std::string(5000, 'x'));
    JobSettings j;
    ASSERT_TRUE(writeProjectFile(dir.file("p.mqp"), j));
    EXPECT_EQ(test::readFile(dir.file("p.mqp")).size(), std::string(" 1 \r\n\r\n\r\n\r\n\r\n\r\n").size());
}

TEST(ProjectFile, SaveIntoMissingFolderReportsFalse) {
    TempDir dir;
    EXPECT_FALSE(writeProjectFile(dir.file("no/such/p.mqp"), JobSettings{}));
}

struct LoadCase {
    const char* name;
    std::string content;
    bool ok;
    int list;
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};
class Load : public ::testing::TestWithParam<LoadCase> {};
TEST_P(Load, AcceptsOrRefuses) {
    TempDir dir;
    test::writeFile(dir.file("p.mqp"), GetParam().content);
    auto job = readProjectFile(dir.file("p.mqp"));
    ASSERT_EQ(job.has_value(), GetParam().ok);
    if (job) {
        EXPECT_EQ(job->dumpKind, dumpKindFromIndex(GetParam().list));
    }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Load,
    ::testing::Values(LoadCase{"six_lines", " 1 \r\na\r\nb\r\nc;\r\nd\r\ne\r\n", true, 1},
                      LoadCase{"last_line_unterminated", " 0 \r\na\r\nb\r\nc;\r\nd\r\ne", true, 0},
                      LoadCase{"lf_only", "1\na\nb\nc;\nd\ne\n", true, 1},
                      LoadCase{"extra_lines_ignored", " 1 \r\na\r\nb\r\nc;\r\nd\r\ne\r\nmore\r\n", true, 1},
                      LoadCase{"empty_first_line_is_structure", "\r\na\r\nb\r\n\r\n\r\n\r\n", true, 0},
                      LoadCase{"minus_one", "-1 \r\na\r\nb\r\n\r\n\r\n\r\n", true, -1},
                      LoadCase{"five_lines", " 1 \r\na\r\nb\r\nc;\r\nd\r\n", false, 0},
                      LoadCase{"index_5", " 5 \r\na\r\nb\r\nc;\r\nd\r\ne\r\n", false, 0},
                      LoadCase{"not_a_number", "one\r\na\r\nb\r\nc;\r\nd\r\ne\r\n", false, 0},
                      LoadCase{"fraction", "1.5\r\na\r\nb\r\nc;\r\nd\r\ne\r\n", false, 0},
                      LoadCase{"empty_file", "", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Repair adds a seventh line; a job without it keeps the six lines it
// always had, and a reader that takes six lines runs either.
TEST(ProjectFile, RepairIsASeventhLineOnlyWhenOn) {
    TempDir dir;
    JobSettings j;
    j.dumpPath = "in.u8";
    ASSERT_TRUE(writeProjectFile(dir.file("off.mqp"), j));
    EXPECT_EQ(test::readFile(dir.file("off.mqp")), " 1 \r\nin.u8\r\n\r\n\r\n\r\n\r\n");
    j.repair = true;
    ASSERT_TRUE(writeProjectFile(dir.file("on.mqp"), j));
    EXPECT_EQ(test::readFile(dir.file("on.mqp")), " 1 \r\nin.u8\r\n\r\n\r\n\r\n\r\nrepair\r\n");
    EXPECT_EQ(readProjectFile(dir.file("on.mqp")), j);
    j.repair = false;
    EXPECT_EQ(readProjectFile(dir.file("off.mqp")), j);
    // Anything else on the seventh line is no switch.
    test::writeFile(dir.file("other.mqp"), " 1 \r\nin.u8\r\n\r\n\r\n\r\n\r\nmore\r\n");
    EXPECT_EQ(readProjectFile(dir.file("other.mqp")), j);
}

// A file others may read never holds a password: it is stored without
// one, and the run gets it from libpq's own sources.
TEST(ProjectFile, PostgresUriIsStoredWithoutItsPassword) {
    TempDir dir;
    const std::string path = dir.file("pg.mqp");
    JobSettings job;
    job.dumpPath = "/d/content.rdf.u8";
    job.outputPath = "postgresql://ann:s3cr%40t@db.example:5433/dmoz?sslmode=require&password=other";
    job.fields = {{"link_id", ""}};
    ASSERT_TRUE(writeProjectFile(path, job));
    const std::string stored = test::readFile(path);
    EXPECT_EQ(stored.find("s3cr"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("other"), std::string::npos) << stored;
    std::optional<JobSettings> back = readProjectFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->outputPath, "postgresql://ann@db.example:5433/dmoz?sslmode=require");
}

TEST(ProjectFile, MissingFileIsRefused) {
    TempDir dir;
    EXPECT_FALSE(readProjectFile(dir.file("none.mqp")));
}

// A project's relative paths are read against its own folder, whatever the
// working folder; absolute and empty ones stay as written.
struct ResolveCase {
    const char* name;
    std::string project;
    std::string path;
    std::string expected;
    friend void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }
};
class ResolveAgainstProject : public ::testing::TestWithParam<ResolveCase> {};
TEST_P(ResolveAgainstProject, Path) {
    EXPECT_EQ(resolveAgainstProject(GetParam().path, GetParam().project), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveAgainstProject,
    ::testing::Values(
        ResolveCase{"bare_name", "/p/jobs/job.mqp", "content.rdf.u8", "/p/jobs/content.rdf.u8"},
        ResolveCase{"sub_folder", "/p/jobs/job.mqp", "out/links.tab", "/p/jobs/out/links.tab"},
        ResolveCase{"dot_slash", "/p/jobs/job.mqp", "./content.rdf.u8", "/p/jobs/content.rdf.u8"},
        ResolveCase{"dot_dot", "/p/jobs/job.mqp", "../dumps/content.rdf.u8", "/p/dumps/content.rdf.u8"},
        ResolveCase{"dot_dot_twice", "/p/jobs/job.mqp", "../../o.txt", "/o.txt"},
        ResolveCase{"absolute", "/p/jobs/job.mqp", "/data/c.rdf.u8", "/data/c.rdf.u8"},
        ResolveCase{"absolute_kept_unnormalised", "/p/jobs/job.mqp", "/data/../c.u8", "/data/../c.u8"},
        ResolveCase{"empty", "/p/jobs/job.mqp", "", ""},
        ResolveCase{"windows_drive", "/p/jobs/job.mqp", "C:\\dumps\\content.rdf.u8",
                    "C:\\dumps\\content.rdf.u8"},
        ResolveCase{"windows_share", "/p/jobs/job.mqp", "\\\\server\\d\\c.u8", "\\\\server\\d\\c.u8"},
        ResolveCase{"blanks_kept", "/p/jobs/job.mqp", " a b.u8", "/p/jobs/ a b.u8"},
        ResolveCase{"postgres_uri", "/p/jobs/job.mqp", "postgresql:///dmoz?host=/run/postgresql",
                    "postgresql:///dmoz?host=/run/postgresql"},
        ResolveCase{"postgres_uri_short", "/p/jobs/job.mqp", "postgres://u@h/dmoz", "postgres://u@h/dmoz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolveProjectPaths, RelativeProjectFileIsReadFromTheWorkingFolder) {
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(resolveAgainstProject("d.u8", "jobs/job.mqp"), cwd + "/jobs/d.u8");
    EXPECT_EQ(resolveAgainstProject("d.u8", "job.mqp"), cwd + "/d.u8");
    // Both paths of a job, and nothing else of it.
    JobSettings j;
    j.dumpPath = "content.rdf.u8";
    j.outputPath = "../out/links.txt";
    j.filter = "Top/Arts";
    j.splitText = "1000";
    JobSettings expected = j;
    expected.dumpPath = "/p/jobs/content.rdf.u8";
    expected.outputPath = "/p/out/links.txt";
    resolveProjectPaths(j, "/p/jobs/job.mqp");
    EXPECT_EQ(j, expected);
}

TEST(FieldListText, CellsPairIntoRows) {
    EXPECT_EQ(fieldListText(defaultFields(DumpKind::Structure)), "category_id;;name;;category_path;");
    EXPECT_EQ(parseFieldListText("link_id;;title;"), (FieldList{{"link_id", ""}, {"title", ""}}));
    EXPECT_EQ(parseFieldListText(""), FieldList{});
    EXPECT_EQ(parseFieldListText("{a};1;b"), (FieldList{{"{a}", "1"}, {"b", ""}}));
}

} // namespace
