// Runs into a PostgreSQL database on a server of the tests' own: the table
// holds exactly the rows the text output holds, in the order written; a
// run replaces only its own table; a run cut short or killed keeps what it
// committed; every failure names the database and the server, gives
// libpq's reason, and never shows a password.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "DatabaseJobs.h"
#include "PgTestServer.h"
#include "StopRelay.h"
#include "TestSupport.h"
#include "engine/ContentExtractor.h"
#include "engine/ExtractionRunner.h"
#include "engine/PostgresConnection.h"
#include "engine/PostgresOutput.h"
#include "engine/SaxReader.h"
#include "engine/StructureExtractor.h"

using namespace tallowby;
using tallowby::test::JobCase;
using tallowby::test::parse;
using tallowby::test::PgDatabase;
using tallowby::test::TempDir;

namespace {

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" xmlns:d=\"http://purl.org/dc/elements/1.0/\">\n";

// What COPY's text format must escape (a backslash, a carriage return),
// quotes, non-ASCII text, and a Topic without a catid of its own.
std::string structureDump() {
    return kHead +
           "<Topic r:id=\"Top/Arts\"><catid>2</catid><d:Title>Arts &amp; \"Crafts\"</d:Title></Topic>\n"
           "<Topic r:id=\"Top/Arts/Music\"><catid>35</catid></Topic>\n"
           "<Topic r:id=\"Top/Science\"><catid>-7</catid><d:Title>Sci\xC3\xABnce\\n</d:Title></Topic>\n"
           "<Topic r:id=\"Top/Sports\"><catid>x</catid><d:Title>Sports&#13;Day</d:Title></Topic>\n"
           "</RDF>\n";
}

std::string contentDump() {
    return kHead +
           "<ExternalPage about=\"http://early/\"><d:Title>Early</d:Title></ExternalPage>\n"
           "<Topic r:id=\"Top/Arts\"><catid>2</catid></Topic>\n"
           "<ExternalPage about=\"http://a/?x=1&amp;y=2\"><d:Title>\"The Best\" Science College</d:Title>"
           "<d:Description>back\\slash &#9;tab \\N</d:Description></ExternalPage>\n"
           "<ExternalPage about=\"http://b/\"><d:Title>B</d:Title></ExternalPage>\n"
           "<Topic r:id=\"Top/Science\"><catid>7</catid></Topic>\n"
           "<ExternalPage "
           "about=\"http://c/\"><d:Title>C</d:Title><d:Description>three&#13;lines</d:Description></"
           "ExternalPage>\n"
           "</RDF>\n";
}

// A content dump of n links, each of its own category.
std::string manyLinks(int n) {
    std::string body;
    body.reserve(static_cast<std::size_t>(n) * 60);
    for (int i = 1; i <= n; ++i)
        body += "<ExternalPage about=\"http://l/" + std::to_string(i) +
                "\"><d:Title>t</d:Title></ExternalPage>\n";
    return kHead + body + "</RDF>\n";
}

// The table's rows in the order written, as the text output writes them
// (psql shows NULL as nothing, as the text output has it).
std::string rowsAsText(const PgDatabase& db, const std::string& table, const std::string& columns) {
    std::string out;
    for (char c : db.query("SELECT " + columns + " FROM " + table + " ORDER BY rowid")) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// psql -At separates columns by '|'; the tests' columns hold none.
std::string tabbed(std::string s) {
    for (char& c : s)
        if (c == '|') c = '\t';
    return s;
}

class PostgresJobs : public ::testing::TestWithParam<JobCase> {};

// The rows read back, in rowid order, are the text output's lines, whether
// one thread writes them or several make them (small blocks).
TEST_P(PostgresJobs, TableRowsEqualTextRows) {
    const JobCase& c = GetParam();
    TempDir dir;
    PgDatabase db;
    const std::string dump = dir.file("dump.rdf.u8");
    test::writeFile(dump, c.content ? contentDump() : structureDump());
    const std::string table = c.content ? "links" : "categories";
    test::runJob(c, dump, dir.file("text.txt"), 1);
    const std::string text = test::readFile(dir.file("text.txt"));
    for (int threads : {1, 3}) {
        test::runJob(c, dump, db.uri(), threads);
        SCOPED_TRACE(threads == 1 ? "one thread" : "three threads");
        std::string columns =
            tabbed(db.query("SELECT string_agg(quote_ident(column_name), ',' ORDER BY ordinal_position) FROM "
                            "information_schema.columns WHERE table_name = '" +
                            table + "' AND column_name <> 'rowid'"));
        columns.pop_back();
        std::string back = rowsAsText(db, table, "concat_ws(E'\\t', " + columns + ")");
        EXPECT_EQ(back, text);
        EXPECT_EQ(tabbed(db.query("SELECT string_agg(column_name || ':' || data_type, ', ' ORDER BY "
                                  "ordinal_position) FROM information_schema.columns WHERE table_name = '" +
                                  table + "'")),
                  std::string("rowid:bigint, ") + c.columns + "\n");
        // rowid numbers the rows 1..n, the primary key once the run is done.
        EXPECT_EQ(
            db.query("SELECT count(*) = coalesce(max(rowid), 0) AND count(*) = count(DISTINCT rowid) FROM " +
                     table),
            "t\n");
        EXPECT_EQ(db.query("SELECT count(*) FROM pg_indexes WHERE tablename = '" + table +
                           "' AND indexdef LIKE '%(rowid)'"),
                  "1\n");
        // Links are joined to their categories by category_id: indexed when the job has it.
        const bool hasCategory = std::string(c.columns).find("category_id:") != std::string::npos;
        EXPECT_EQ(db.query("SELECT count(*) FROM pg_indexes WHERE tablename = '" + table +
                           "' AND indexname = '" + table + "_category_id'"),
                  hasCategory ? "1\n" : "0\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, PostgresJobs,
    ::testing::Values(JobCase{"structure_all_fields",
                              false,
                              {{"category_id", ""}, {"name", ""}, {"category_path", ""}},
                              "",
                              "category_id:bigint, name:text, category_path:text"},
                      JobCase{"content_all_fields",
                              true,
                              {{"link_id", ""},
                               {"category_id", ""},
                               {"category_path", ""},
                               {"title", ""},
                               {"url", ""},
                               {"description", ""}},
                              "",
                              "link_id:bigint, category_id:bigint, category_path:text, title:text, url:text, "
                              "description:text"},
                      JobCase{"content_filtered",
                              true,
                              {{"link_id", ""}, {"url", ""}, {"category_id", ""}},
                              "science",
                              "link_id:bigint, url:text, category_id:bigint"},
                      JobCase{"structure_root",
                              false,
                              {{"name", ""}, {"category_id", ""}},
                              "top/arts",
                              "name:text, category_id:bigint"},
                      JobCase{"constant_fields",
                              true,
                              {{"{source}", "dmoz"}, {"link_id", ""}, {"{licence}", "CC BY 3.0"}},
                              "",
                              "source:text, link_id:bigint, licence:text"},
                      JobCase{
                          "repeated_names",
                          true,
                          {{"title", ""},
                           {"{title}", "fixed"},
                           {"title", ""},
                           {"{a\"b}", "quote"},
                           {"nosuch", ""},
                           {"{rowid}", "mine"}},
                          "",
                          "title:text, title_2:text, title_3:text, a\"b:text, nosuch:text, rowid_2:text"}),
    [](const auto& info) { return std::string(info.param.name); });

// A value never set is nothing: NULL in a bigint column (which cannot hold
// ""), an empty text in a text column; both read back as the text
// output's empty field.
TEST(PostgresOutput, EmptyValues) {
    PgDatabase db;
    PostgresOutput out(db.uri(), "links");
    out.open({{"link_id", RowOutput::ColumnType::Integer}, {"title", RowOutput::ColumnType::Text}});
    std::vector<FieldValue> row(2);
    out.write(row);
    row[0].setNumber(-12);
    row[1].setString("a\\b\tc\rd\ne");
    out.write(row);
    out.close();
    EXPECT_EQ(db.query("SELECT rowid, link_id IS NULL, title = '' FROM links ORDER BY rowid"),
              "1|t|t\n2|f|f\n");
    EXPECT_EQ(db.query("SELECT link_id, title = E'a\\\\b\\tc\\rd\\ne' FROM links WHERE rowid = 2"),
              "-12|t\n");
}

// One database, both dumps: a run replaces its own table and no other.
TEST(PostgresOutput, ReplacingOneTableKeepsTheOther) {
    TempDir dir;
    PgDatabase db;
    test::writeFile(dir.file("s.xml"), structureDump());
    test::writeFile(dir.file("c.xml"), contentDump());
    ExtractorSettings s;
    s.outputPath = db.uri();
    s.fields = {{"category_id", ""}, {"name", ""}};
    {
        StructureExtractor h(s);
        parse(h, dir.file("s.xml"));
    }
    s.fields = {{"link_id", ""}, {"category_id", ""}};
    {
        ContentExtractor h(s);
        parse(h, dir.file("c.xml"));
    }
    const std::string links = db.query("SELECT * FROM links ORDER BY rowid");
    EXPECT_EQ(db.query("SELECT count(*) FROM categories"), "4\n");
    s.fields = {{"name", ""}};
    s.filter = "top/arts";
    {
        StructureExtractor h(s);
        parse(h, dir.file("s.xml"));
    }
    EXPECT_EQ(db.query("SELECT * FROM categories ORDER BY rowid"),
              "1|Arts & \"Crafts\"\n2|Arts & \"Crafts\"\n");
    EXPECT_EQ(db.query("SELECT * FROM links ORDER BY rowid"), links);
}

// STOP, Ctrl-C, closing the window: every row written so far is committed.
TEST(PostgresOutput, StoppedRunCommitsItsRows) {
    TempDir dir;
    PgDatabase db;
    test::writeFile(dir.file("c.xml"), manyLinks(3000));
    ExtractorSettings s;
    s.outputPath = db.uri();
    s.fields = {{"link_id", ""}, {"url", ""}};
    ContentExtractor h(s);
    RunControl control;
    test::StopRelay stop(h, control, 1234);
    SaxReader reader;
    reader.setRunControl(&control);
    reader.setContentHandler(&stop);
    reader.setErrorHandler(&stop);
    EXPECT_EQ(reader.parseFile(dir.file("c.xml")), ReadOutcome::Stopped);
    h.finish(); // as STOP and the error path close the output
    EXPECT_EQ(db.query("SELECT count(*), max(link_id), max(rowid) FROM links"), "1234|1234|1234\n");
    EXPECT_EQ(db.query("SELECT url FROM links WHERE rowid = 1234"), "http://l/1234\n");
}

// A process killed part-way loses at most its open transaction: the table
// holds the rows of every commit, numbered from 1 without a gap.
TEST(PostgresOutput, KilledWriterLeavesTheLastCommit) {
    PgDatabase db;
    const std::uint64_t committed = 3 * PostgresOutput::kFirstTransactionRows; // the first two transactions
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PostgresOutput out(db.uri(), "links");
        out.open({{"link_id", RowOutput::ColumnType::Integer}});
        std::vector<FieldValue> row(1);
        for (std::uint64_t i = 1; i <= committed + 5000; ++i) {
            row[0].setNumber(static_cast<double>(i));
            out.write(row);
        }
        ::kill(::getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The server sees the connection go and rolls the open transaction back.
    std::string counts;
    for (int tries = 0; tries < 100; ++tries) {
        counts = db.query("SELECT count(*), max(rowid), max(link_id) FROM links");
        if (db.query("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                     "application_name = 'tallowby'") == "0\n")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string n = std::to_string(committed);
    EXPECT_EQ(counts, n + "|" + n + "|" + n + "\n");
}

// A run into a database that does not take it ends with the database, the
// server and libpq's reason, and never the password.
struct BadTargetCase {
    const char* name;
    // The URI, from the test database's name and the server's folder.
    std::function<std::string(const PgDatabase&, const std::string& dir)> uri;
    const char* doing;  // "Cannot connect to the database", ...
    const char* reason; // part of libpq's or the server's reason
    friend void PrintTo(const BadTargetCase& c, std::ostream* os) { *os << c.name; }
};

class BadTarget : public ::testing::TestWithParam<BadTargetCase> {};

TEST_P(BadTarget, RunFailsNamingDatabaseServerAndReason) {
    const BadTargetCase& c = GetParam();
    TempDir dir;
    PgDatabase db;
    test::writeFile(dir.file("c.xml"), contentDump());
    ExtractorSettings s;
    s.outputPath = c.uri(db, test::pgServerDir());
    s.fields = {{"link_id", ""}};
    ContentExtractor h(s);
    const auto start = std::chrono::steady_clock::now();
    try {
        parse(h, dir.file("c.xml"));
        ADD_FAILURE() << "the run must fail";
    } catch (const SaxError& e) {
        const std::string& m = e.description();
        EXPECT_EQ(e.error(), ReadError::WriteFailed);
        EXPECT_EQ(m.rfind(c.doing, 0), 0u) << m;
        EXPECT_NE(m.find(c.reason), std::string::npos) << m;
        if (std::string(c.name) != "unreadable_uri") {
            EXPECT_NE(m.find(" on the server "), std::string::npos) << m;
        }
        EXPECT_EQ(m.find("wrong-secret"), std::string::npos) << m;
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
    // Even a server that never answers is given up within the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(PostgresConnection::kConnectTimeoutSeconds + 10));
}

// A TCP port that takes connections and never answers: a server that hangs.
class SilentPort {
  public:
    SilentPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            m_port = 0;
        else
            m_port = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(m_fd); }
    int port() const { return m_port; }

  private:
    int m_fd = -1;
    int m_port = 0;
};

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTarget,
    ::testing::Values(
        BadTargetCase{"server_down",
                      [](const PgDatabase& db, const std::string&) {
                          return "postgresql:///" + db.name() + "?host=/tmp/tallowby-no-server-here";
                      },
                      "Cannot connect to the database test_", "No such file or directory"},
        BadTargetCase{"server_never_answers",
                      [](const PgDatabase& db, const std::string&) {
                          static SilentPort silent;
                          return "postgresql://127.0.0.1:" + std::to_string(silent.port()) + "/" + db.name() +
                                 "?sslmode=disable";
                      },
                      "Cannot connect to the database test_", "timeout expired"},
        BadTargetCase{"login_refused",
                      [](const PgDatabase& db, const std::string& dir) {
                          return "postgresql://tallowby_pw:wrong-secret@/" + db.name() + "?host=" + dir;
                      },
                      "Cannot connect to the database test_", "password authentication failed"},
        BadTargetCase{"password_parameter_refused",
                      [](const PgDatabase& db, const std::string& dir) {
                          return "postgresql://tallowby_pw@/" + db.name() + "?host=" + dir +
                                 "&password=wrong-secret";
                      },
                      "Cannot connect to the database test_", "password authentication failed"},
        // libpq quotes a URI it cannot read, password and all.
        BadTargetCase{"unreadable_uri",
                      [](const PgDatabase& db, const std::string&) {
                          return "postgresql://tallowby_pw:wrong-secret@[::1/" + db.name();
                      },
                      "Cannot connect to the database postgresql://tallowby_pw:***@[::1/test_",
                      "IPv6 host address in URI: \"postgresql://tallowby_pw:***@[::1/"},
        BadTargetCase{"missing_database",
                      [](const PgDatabase&, const std::string& dir) {
                          return "postgresql:///no_such_database?host=" + dir;
                      },
                      "Cannot connect to the database no_such_database on the server ",
                      "database \"no_such_database\" does not exist"},
        BadTargetCase{"no_right_to_create",
                      [](const PgDatabase& db, const std::string& dir) {
                          return "postgresql://tallowby_limited@/" + db.name() + "?host=" + dir;
                      },
                      "Cannot create the table links in the database test_", "permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// The right password, typed in the URI, works; a masked one ("***", as a
// window or a relaunch line shows it) is left to libpq's own sources.
TEST(PostgresOutput, PasswordFromTheUriOrFromLibpq) {
    TempDir dir;
    PgDatabase db;
    db.query("GRANT CREATE ON SCHEMA public TO tallowby_pw");
    test::writeFile(dir.file("c.xml"), contentDump());
    ExtractorSettings s;
    s.fields = {{"link_id", ""}};
    s.outputPath = "postgresql://tallowby_pw:tallowby-secret@/" + db.name() + "?host=" + test::pgServerDir();
    {
        ContentExtractor h(s);
        parse(h, dir.file("c.xml"));
    }
    EXPECT_EQ(db.query("SELECT count(*) FROM links"), "4\n");

    s.outputPath = "postgresql://tallowby_pw:***@/" + db.name() + "?host=" + test::pgServerDir();
    ASSERT_EQ(::setenv("PGPASSWORD", "tallowby-secret", 1), 0);
    s.fields = {{"url", ""}};
    {
        ContentExtractor h(s);
        parse(h, dir.file("c.xml"));
    }
    ::unsetenv("PGPASSWORD");
    EXPECT_EQ(db.query("SELECT url FROM links WHERE rowid = 4"), "http://c/\n");
}

// The connection lost mid-run (the server ended it): the run fails naming
// the database, and the rows of the transactions committed before stay.
TEST(PostgresOutput, ConnectionLostMidRunKeepsTheCommittedRows) {
    TempDir dir;
    PgDatabase db;
    const int committed = static_cast<int>(PostgresOutput::kFirstTransactionRows);
    test::writeFile(dir.file("c.xml"), manyLinks(committed + 20000));
    ExtractorSettings s;
    s.outputPath = db.uri();
    s.fields = {{"link_id", ""}, {"url", ""}};
    ContentExtractor h(s);
    test::StopRelay cut(h, committed + 10000, [&db] {
        db.query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                 "AND application_name = 'tallowby'");
    });
    SaxReader reader;
    reader.setContentHandler(&cut);
    reader.setErrorHandler(&cut);
    try {
        reader.parseFile(dir.file("c.xml"));
        ADD_FAILURE() << "the run must fail";
    } catch (const SaxError& e) {
        EXPECT_EQ(e.description().rfind("Cannot write to the database " + db.name() + " on the server ", 0),
                  0u)
            << e.description();
    }
    h.finish();
    EXPECT_EQ(db.query("SELECT count(*), max(rowid) FROM links"),
              std::to_string(committed) + "|" + std::to_string(committed) + "\n");
}

// An id that is not a whole number cannot go into a bigint column: the run
// stops there, naming the value, and keeps the rows before it.
TEST(PostgresOutput, IdThatIsNotWholeStopsTheRunKeepingTheRowsBefore) {
    TempDir dir;
    PgDatabase db;
    test::writeFile(dir.file("s.xml"), kHead + "<Topic r:id=\"Top/A\"><catid>2</catid></Topic>\n"
                                               "<Topic r:id=\"Top/B\"><catid>3</catid></Topic>\n"
                                               "<Topic r:id=\"Top/C\"><catid>1.5</catid></Topic>\n"
                                               "</RDF>\n");
    ExtractorSettings s;
    s.outputPath = db.uri();
    s.fields = {{"category_path", ""}, {"category_id", ""}};
    StructureExtractor h(s);
    try {
        parse(h, dir.file("s.xml"));
        ADD_FAILURE() << "the run must fail";
    } catch (const SaxError& e) {
        EXPECT_NE(
            e.description().find("row 3: the value 1.5 of the column category_id is not a whole number"),
            std::string::npos)
            << e.description();
    }
    h.finish();
    EXPECT_EQ(db.query("SELECT * FROM categories ORDER BY rowid"), "1|Top/A|2\n2|Top/B|3\n");
}

} // namespace
