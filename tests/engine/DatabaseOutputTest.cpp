// Runs into an SQLite database: the table holds exactly the rows the text
// output holds, a run replaces only its own table, a run cut short keeps
// what it wrote, and a database that cannot be written says so.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "DatabaseJobs.h"
#include "StopRelay.h"
#include "TestSupport.h"
#include "engine/ContentExtractor.h"
#include "engine/DatabaseOutput.h"
#include "engine/ExtractionRunner.h"
#include "engine/NumberText.h"
#include "engine/SaxReader.h"
#include "engine/StructureExtractor.h"

using namespace tallowby;
using tallowby::test::JobCase;
using tallowby::test::parse;
using tallowby::test::TempDir;

namespace {

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" xmlns:d=\"http://purl.org/dc/elements/1.0/\">\n";

std::string structureDump() {
    return kHead +
           "<Topic r:id=\"Top/Arts\"><catid>2</catid><d:Title>Arts &amp; \"Crafts\"</d:Title></Topic>\n"
           "<Topic r:id=\"Top/Arts/Music\"><catid>35</catid></Topic>\n"
           "<Topic r:id=\"Top/Science\"><catid>1.5</catid><d:Title>Sci\xC3\xABnce\\n</d:Title></Topic>\n"
           "<Topic r:id=\"Top/Sports\"><catid>x</catid><d:Title>Sports</d:Title></Topic>\n"
           "</RDF>\n";
}

std::string contentDump() {
    return kHead +
           "<ExternalPage about=\"http://early/\"><d:Title>Early</d:Title></ExternalPage>\n"
           "<Topic r:id=\"Top/Arts\"><catid>2</catid></Topic>\n"
           "<ExternalPage about=\"http://a/?x=1&amp;y=2\"><d:Title>\"The Best\" Science College</d:Title>"
           "<d:Description>back\\slash &#9;tab</d:Description></ExternalPage>\n"
           "<ExternalPage about=\"http://b/\"><d:Title>B</d:Title></ExternalPage>\n"
           "<Topic r:id=\"Top/Science\"><catid>7</catid></Topic>\n"
           "<ExternalPage "
           "about=\"http://c/\"><d:Title>C</d:Title><d:Description>three</d:Description></ExternalPage>\n"
           "</RDF>\n";
}

// A database connection for reading results back.
class Db {
  public:
    explicit Db(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    ~Db() { sqlite3_close_v2(m_db); }
    sqlite3* get() const { return m_db; }

    // Every row of the query, TAB-separated and CR LF ended, as the text
    // output writes them.
    std::string rows(const std::string& sql) const {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return "error: " + std::string(sqlite3_errmsg(m_db));
        std::string out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) out += '\t';
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    out += std::to_string(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    out += formatNumber(sqlite3_column_double(st, c));
                    break;
                case SQLITE_NULL:
                    out += "<null>";
                    break;
                default:
                    out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                       static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                }
            }
            out += "\r\n";
        }
        sqlite3_finalize(st);
        return out;
    }
    std::string one(const std::string& sql) const {
        std::string r = rows(sql);
        return r.size() >= 2 ? r.substr(0, r.size() - 2) : r;
    }

  private:
    sqlite3* m_db = nullptr;
};

class BothOutputs : public ::testing::TestWithParam<JobCase> {};

// The database rows, read back, are the text rows line for line, whether
// one thread writes them or several make them (small blocks, so that a
// value binds across block boundaries).
TEST_P(BothOutputs, DatabaseRowsEqualTextRows) {
    const JobCase& c = GetParam();
    TempDir dir;
    const std::string dump = dir.file("dump.rdf.u8");
    test::writeFile(dump, c.content ? contentDump() : structureDump());
    test::runJob(c, dump, dir.file("text.txt"), 1);
    test::runJob(c, dump, dir.file("db.sqlite"), 1);
    test::runJob(c, dump, dir.file("threads.sqlite"), 3);
    const std::string text = test::readFile(dir.file("text.txt"));
    ASSERT_FALSE(text.empty());
    const std::string table = c.content ? "links" : "categories";
    Db db(dir.file("db.sqlite"));
    EXPECT_EQ(db.rows("SELECT * FROM " + table + " ORDER BY rowid"), text);
    EXPECT_EQ(Db(dir.file("threads.sqlite")).rows("SELECT * FROM " + table + " ORDER BY rowid"), text);
    std::string columns;
    std::string info = db.rows("SELECT name || ':' || type FROM pragma_table_info('" + table + "')");
    for (char ch : info)
        columns += ch == '\r' ? ',' : ch == '\n' ? ' ' : ch;
    EXPECT_EQ(columns, std::string(c.columns) + ", ");
    EXPECT_FALSE(std::filesystem::exists(dir.file("db.dat"))) << "a database has no header file";
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, BothOutputs,
    ::testing::Values(
        JobCase{"structure_all_fields",
                false,
                {{"category_id", ""}, {"name", ""}, {"category_path", ""}},
                "",
                "category_id:INTEGER, name:TEXT, category_path:TEXT"},
        JobCase{"content_all_fields",
                true,
                {{"link_id", ""},
                 {"category_id", ""},
                 {"category_path", ""},
                 {"title", ""},
                 {"url", ""},
                 {"description", ""}},
                "",
                "link_id:INTEGER, category_id:INTEGER, category_path:TEXT, title:TEXT, url:TEXT, "
                "description:TEXT"},
        JobCase{"content_filtered",
                true,
                {{"link_id", ""}, {"url", ""}, {"category_id", ""}},
                "science",
                "link_id:INTEGER, url:TEXT, category_id:INTEGER"},
        JobCase{"structure_root",
                false,
                {{"name", ""}, {"category_id", ""}},
                "top/arts",
                "name:TEXT, category_id:INTEGER"},
        JobCase{"constant_fields",
                true,
                {{"{source}", "dmoz"}, {"link_id", ""}, {"{licence}", "CC BY 3.0"}},
                "",
                "source:TEXT, link_id:INTEGER, licence:TEXT"},
        JobCase{"repeated_names",
                true,
                {{"title", ""}, {"{title}", "fixed"}, {"title", ""}, {"{a\"b}", "quote"}, {"nosuch", ""}},
                "",
                "title:TEXT, title_2:TEXT, title_3:TEXT, a\"b:TEXT, nosuch:TEXT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatabaseOutput, NumbersKeepTheirKind) {
    TempDir dir;
    test::writeFile(dir.file("d.xml"), structureDump());
    ExtractorSettings s;
    s.outputPath = dir.file("d.db");
    s.fields = {{"category_id", ""}};
    StructureExtractor h(s);
    parse(h, dir.file("d.xml"));
    Db db(dir.file("d.db"));
    // 1.5 is not whole: it is kept as a real number; "x" left the id as it was.
    EXPECT_EQ(db.rows("SELECT typeof(category_id), category_id FROM categories"),
              "integer\t2\r\ninteger\t35\r\nreal\t1.5\r\nreal\t1.5\r\n");
    EXPECT_EQ(
        db.one("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'categories_category_id'"),
        "1");
}

// One database, both dumps: a run replaces its own table and no other.
TEST(DatabaseOutput, ReplacingOneTableKeepsTheOther) {
    TempDir dir;
    test::writeFile(dir.file("s.xml"), structureDump());
    test::writeFile(dir.file("c.xml"), contentDump());
    ExtractorSettings s;
    s.outputPath = dir.file("dmoz.sqlite");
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
    Db before(dir.file("dmoz.sqlite"));
    const std::string links = before.rows("SELECT * FROM links");
    EXPECT_EQ(before.one("SELECT count(*) FROM categories"), "4");
    s.fields = {{"name", ""}};
    s.filter = "top/arts";
    {
        StructureExtractor h(s);
        parse(h, dir.file("s.xml"));
    }
    Db after(dir.file("dmoz.sqlite"));
    EXPECT_EQ(after.rows("SELECT * FROM categories"), "Arts & \"Crafts\"\r\nArts & \"Crafts\"\r\n");
    EXPECT_EQ(after.rows("SELECT * FROM links"), links);
    EXPECT_EQ(after.one("PRAGMA integrity_check"), "ok");
}

// A run cut short (STOP, Ctrl-C, an error) keeps every row it wrote.
TEST(DatabaseOutput, RunCutShortCommitsItsRows) {
    TempDir dir;
    std::string body;
    for (int i = 1; i <= 3000; ++i)
        body += "<ExternalPage about=\"u" + std::to_string(i) + "\"/>\n";
    test::writeFile(dir.file("c.xml"), kHead + body + "</RDF>\n");
    ExtractorSettings s;
    s.outputPath = dir.file("c.db");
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
    Db db(dir.file("c.db"));
    EXPECT_EQ(db.one("SELECT count(*) FROM links"), "1234");
    EXPECT_EQ(db.one("SELECT max(link_id) FROM links"), "1234");
    EXPECT_EQ(db.one("PRAGMA integrity_check"), "ok");
}

// Rows reach the database in transactions, each twice as long as the one
// before: a process killed part-way leaves the database at its last
// commit, whole.
TEST(DatabaseOutput, KilledRunLeavesTheLastCommit) {
    TempDir dir;
    const std::string path = dir.file("k.sqlite");
    const std::uint64_t committed = 3 * DatabaseOutput::kFirstTransactionRows; // the first two transactions
    const std::uint64_t rows = committed + 5;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DatabaseOutput out(path, "links");
        out.open({{"link_id", RowOutput::ColumnType::Integer}});
        // Rows come one by one and then, as several threads hand them on,
        // 999 at a time: the commits come after the same rows either way.
        std::vector<FieldValue> row(1);
        std::uint64_t i = 1;
        for (; i <= 1000; ++i) {
            row[0].setNumber(static_cast<double>(i));
            out.write(row);
        }
        while (i <= rows) {
            std::vector<RowCell> cells;
            for (int n = 0; n < 999 && i <= rows; ++n, ++i)
                cells.push_back({FieldValue::Kind::Number, static_cast<double>(i), {}});
            out.writeCellRows(cells, 1);
        }
        _exit(0); // no commit, no close: as a killed process ends
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    Db db(path);
    EXPECT_EQ(db.one("SELECT count(*) FROM links"), std::to_string(committed));
    EXPECT_EQ(db.one("PRAGMA integrity_check"), "ok");
}

// Rows made on several threads come a block at a time and go in several
// to a statement: every value lands in its row and column, whether it
// repeats the row before, the row a statement before, or neither, across
// calls whose text lives elsewhere, and with a run of rows that does not
// fill a statement at the end of each call.
TEST(DatabaseOutput, RowsManyAtATimeKeepEveryValue) {
    TempDir dir;
    const std::string path = dir.file("m.sqlite");
    DatabaseOutput out(path, "links");
    using T = RowOutput::ColumnType;
    out.open({{"link_id", T::Integer}, {"category_path", T::Text}, {"title", T::Text}});
    std::string expected;
    for (int call = 0; call < 3; ++call) {
        const int rows = 1000 + call * 37;
        std::vector<std::string> paths, titles;
        for (int i = 0; i < rows; ++i) {
            paths.push_back("Top/C" + std::to_string(call) + "/" + std::to_string(i / 45));
            titles.push_back("t" + std::to_string(call * 10000 + i));
        }
        std::vector<RowCell> cells;
        for (int i = 0; i < rows; ++i) {
            RowCell id;
            if (i % 7 != 3) {
                id.kind = FieldValue::Kind::Number;
                id.number = i % 50; // repeats at the distance of a statement, and not
            }
            // A category's path is one text for its run of rows; a title repeats
            // the row before now and then.
            const std::string& p = paths[static_cast<std::size_t>(i / 45 * 45)];
            const std::string& t = titles[static_cast<std::size_t>(i % 5 == 1 ? i - 1 : i)];
            cells.push_back(id);
            cells.push_back({FieldValue::Kind::String, 0, p});
            cells.push_back({FieldValue::Kind::String, 0, t});
            expected += (id.kind == FieldValue::Kind::Number ? std::to_string(i % 50) : "<empty>") + "\t" +
                        p + "\t" + t + "\r\n";
        }
        out.writeCellRows(cells, 3);
    }
    out.close();
    Db db(path);
    std::string back =
        db.rows("SELECT CASE WHEN link_id = '' THEN '<empty>' ELSE link_id END, category_path, "
                "title FROM links ORDER BY rowid");
    EXPECT_EQ(back, expected);
}

// A database that cannot be opened or written ends the run with the file
// and SQLite's reason.
struct BadDatabaseCase {
    const char* name;
    std::function<void(const std::string& path, std::function<void()>& undo)> prepare;
    const char* reason;
    friend void PrintTo(const BadDatabaseCase& c, std::ostream* os) { *os << c.name; }
};

class BadDatabase : public ::testing::TestWithParam<BadDatabaseCase> {};

TEST_P(BadDatabase, RunFailsNamingTheFileAndTheReason) {
    const BadDatabaseCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("bad.db");
    test::writeFile(dir.file("c.xml"), contentDump());
    std::function<void()> undo = [] {};
    c.prepare(path, undo);
    if (HasFatalFailure() || IsSkipped()) return;
    ExtractorSettings s;
    s.outputPath = path;
    s.fields = {{"link_id", ""}};
    ContentExtractor h(s);
    try {
        parse(h, dir.file("c.xml"));
        ADD_FAILURE() << "the run must fail";
    } catch (const SaxError& e) {
        EXPECT_NE(e.description().find(path), std::string::npos) << e.description();
        EXPECT_NE(e.description().find(c.reason), std::string::npos) << e.description();
    }
    undo();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDatabase,
    ::testing::Values(
        BadDatabaseCase{"not_a_database",
                        [](const std::string& path, std::function<void()>&) {
                            test::writeFile(path, std::string(4096, 'x'));
                        },
                        "file is not a database"},
        BadDatabaseCase{"read_only",
                        [](const std::string& path, std::function<void()>& undo) {
                            test::writeFile(path, "");
                            // Even root cannot write an immutable file.
                            int fd = ::open(path.c_str(), O_RDONLY);
                            int flags = 0;
                            if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
                                (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
                                if (fd >= 0) ::close(fd);
                                GTEST_SKIP() << "this file system cannot make a file immutable";
                            }
                            ::close(fd);
                            undo = [path] {
                                int f = ::open(path.c_str(), O_RDONLY);
                                int fl = 0;
                                ioctl(f, FS_IOC_GETFLAGS, &fl);
                                fl &= ~FS_IMMUTABLE_FL;
                                ioctl(f, FS_IOC_SETFLAGS, &fl);
                                ::close(f);
                            };
                        },
                        "readonly"},
        BadDatabaseCase{"locked_by_another_program",
                        [](const std::string& path, std::function<void()>& undo) {
                            auto* other = new Db(path);
                            ASSERT_EQ(
                                sqlite3_exec(other->get(),
                                             "CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)",
                                             nullptr, nullptr, nullptr),
                                SQLITE_OK);
                            undo = [other] { delete other; };
                        },
                        "database is locked"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatabaseOutput, ColumnNames) {
    using C = RowOutput::Column;
    const auto t = RowOutput::ColumnType::Text;
    EXPECT_EQ(
        DatabaseOutput::columnNames({C{"a", t}, C{"{a}", t}, C{"a_2", t}, C{"a", t}, C{"{}", t}, C{"{", t}}),
        (std::vector<std::string>{"a", "a_2", "a_2_2", "a_3", "", "{"}));
}

TEST(DatabaseOutput, OutputKindFollowsTheName) {
    EXPECT_TRUE(isDatabaseOutput("/o/dmoz.sqlite"));
    EXPECT_TRUE(isDatabaseOutput("/o/DMOZ.Db"));
    EXPECT_FALSE(isDatabaseOutput("/o/dmoz.sqlite3"));
    EXPECT_FALSE(isDatabaseOutput("/o/links.txt"));
    EXPECT_FALSE(isDatabaseOutput("db"));
}

} // namespace
