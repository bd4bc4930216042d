// tallowby-cli with a PostgreSQL URI as its output, against a server of the
// tests' own: both dumps into one database, the summary and messages never
// showing a password, exit 3 on a failure, and Ctrl-C or a kill keeping
// what was committed.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "CliProcess.h"
#include "PgTestServer.h"
#include "TestSupport.h"

using tallowby::test::PgDatabase;
using tallowby::test::TempDir;
namespace test = tallowby::test;
using namespace tallowby::test::cli;

namespace {

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" xmlns:d=\"http://purl.org/dc/elements/1.0/\" "
    "xmlns=\"http://dmoz.org/rdf/\">\n";

std::string contentDump(int pages) {
    std::string s;
    s.reserve(static_cast<std::size_t>(pages) * 120);
    s = kHead;
    for (int i = 1; i <= pages; ++i) {
        if (i % 1000 == 1)
            s += "<Topic r:id=\"Top/Arts/T" + std::to_string(i) + "\"><catid>" + std::to_string(i) +
                 "</catid></Topic>\n";
        s += "<ExternalPage about=\"http://site" + std::to_string(i) +
             ".example/\"><d:Title>Site \xD0\x9C\xD1\x83\\" + std::to_string(i) +
             "</d:Title><d:Description>About &amp; more</d:Description></ExternalPage>\n";
    }
    return s + "</RDF>\n";
}

const std::string kStructureDump =
    kHead +
    "<Topic r:id=\"Top\"><catid>1</catid><d:Title>Top</d:Title><narrow r:resource=\"Top/Arts\"/></Topic>\n"
    "<Topic r:id=\"Top/Arts\"><catid>2</catid><d:Title>Arts</d:Title></Topic>\n"
    "<Topic r:id=\"Top/Arts/Music\"><catid>3</catid><d:Title>Music &amp; Song</d:Title></Topic>\n"
    "</RDF>\n";

std::string withCrLf(const std::string& lines) {
    std::string out;
    for (char c : lines) {
        if (c == '\n') out += '\r';
        out += c == '|' ? '\t' : c;
    }
    return out;
}

std::string summaryValue(const std::string& out, const std::string& caption) {
    const std::string key = caption + "\t";
    const auto p = out.find(key);
    if (p == std::string::npos) return "<missing>";
    return out.substr(p + key.size(), out.find('\n', p) - p - key.size());
}

// Both dumps into one database, the password typed in the URI: the tables
// read back as the text outputs, and the password shows nowhere.
TEST(CliPostgres, BothDumpsIntoOneDatabaseEqualTheTextOutputs) {
    TempDir dir;
    PgDatabase db;
    db.query("GRANT CREATE ON SCHEMA public TO tallowby_pw");
    test::writeFile(dir.file("content.rdf.u8"), contentDump(2500));
    test::writeFile(dir.file("structure.rdf.u8"), kStructureDump);
    const std::string uri =
        "postgresql://tallowby_pw:tallowby-secret@/" + db.name() + "?host=" + test::pgServerDir();
    const std::string shown = "postgresql://tallowby_pw:***@/" + db.name() + "?host=" + test::pgServerDir();
    for (const char* kind : {"structure", "content"}) {
        SCOPED_TRACE(kind);
        const std::string in = std::string(kind) + ".rdf.u8";
        Result text = run(dir, {"--type", kind, "--in", in, "--out", std::string(kind) + ".txt"});
        ASSERT_EQ(text.status, 0) << text.err;
        Result r = run(dir, {"--type", kind, "--in", in, "--out", uri});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(summaryValue(r.out, "Output"), shown);
        EXPECT_EQ(summaryValue(r.out, "Created File"), "1");
        EXPECT_EQ((r.out + r.err).find("tallowby-secret"), std::string::npos) << r.out << r.err;
        const std::string table = std::string(kind) == "content" ? "links" : "categories";
        const std::string columns = std::string(kind) == "content"
                                        ? "link_id, category_id, category_path, title, url, description"
                                        : "category_id, name, category_path";
        EXPECT_EQ(withCrLf(db.query("SELECT " + columns + " FROM " + table + " ORDER BY rowid")),
                  test::readFile(dir.file(std::string(kind) + ".txt")));
    }
    EXPECT_EQ(db.query("SELECT count(*) FROM categories"), "3\n");
}

TEST(CliPostgres, FailureIsExitThreeNamingTheDatabase) {
    TempDir dir;
    test::writeFile(dir.file("content.rdf.u8"), contentDump(5));
    Result r = run(dir, {"--type", "content", "--in", "content.rdf.u8", "--out",
                         "postgresql://tallowby_pw:wrong-secret@/no_such_db?host=" + test::pgServerDir()});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Cannot connect to the database no_such_db on the server " + test::pgServerDir()),
              std::string::npos)
        << r.err;
    EXPECT_EQ((r.out + r.err).find("wrong-secret"), std::string::npos) << r.out << r.err;
}

// The number of rows in the table, or -1 while there is none to see (a
// run's new table shows at its first commit).
long rowsIn(const PgDatabase& db, const std::string& table) {
    try {
        return std::stol(db.query("SELECT count(*) FROM " + table));
    } catch (const std::runtime_error&) {
        return -1;
    }
}

// Waits until the table holds at least the given number of rows.
bool waitForRows(const PgDatabase& db, long rows, pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
        if (rowsIn(db, "links") >= rows) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Ctrl-C commits every row written: the table holds what the summary
// counts; a kill loses at most the open transaction.
TEST(CliPostgres, InterruptedAndKilledRunsKeepTheirRows) {
    TempDir dir;
    PgDatabase db;
    test::writeFile(dir.file("content.rdf.u8"), contentDump(400000));
    const std::vector<std::string> args = {"--type", "content", "--in", "content.rdf.u8", "--out", db.uri()};

    pid_t pid = spawn(dir, args);
    ASSERT_TRUE(waitForRows(db, 100000, pid)) << "the run ended before its first commit";
    ::kill(pid, SIGINT);
    Result r = collect(dir, pid);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(std::to_string(rowsIn(db, "links")), summaryValue(r.out, "Record Found")) << r.out;
    EXPECT_EQ(db.query("SELECT count(*) = max(rowid) FROM links"), "t\n");

    db.query("DROP TABLE links");
    pid = spawn(dir, args);
    ASSERT_TRUE(waitForRows(db, 1, pid)) << "the run ended before its first commit";
    ::kill(pid, SIGKILL);
    r = collect(dir, pid);
    EXPECT_EQ(r.status, 128 + SIGKILL);
    const long kept = rowsIn(db, "links");
    EXPECT_TRUE(kept == 100000 || kept == 300000) << kept;
    EXPECT_EQ(db.query("SELECT count(*) = max(rowid) FROM links"), "t\n");
}

} // namespace
