// A table of a PostgreSQL database as the viewer pages it: in rowid order,
// the rowid column hidden, a deep page found by its rowid; tables with gaps
// or without rowid by position; failures named without the password.

#include <gtest/gtest.h>

#include <stdexcept>

#include "PgTestServer.h"
#include "engine/PostgresOutput.h"
#include "viewer/PostgresRows.h"

using namespace tallowby;
using tallowby::test::PgDatabase;

namespace {

constexpr std::uint64_t kLinks = 2500;

// Row n of the links table: link_id n (none in rows 50, 150, ...),
// category_id n * 10 and a title, the second of which holds a TAB and a
// line end.
std::vector<std::string> linkRow(std::uint64_t n) {
    return {n % 100 == 50 ? "" : std::to_string(n), std::to_string(n * 10),
            n == 2 ? "tab\there\nline" : "title " + std::to_string(n)};
}

// The links table as the PostgreSQL output writes it.
void writeLinks(const std::string& uri) {
    PostgresOutput out(uri, "links");
    out.open({{"link_id", RowOutput::ColumnType::Integer},
              {"category_id", RowOutput::ColumnType::Integer},
              {"title", RowOutput::ColumnType::Text}});
    std::vector<FieldValue> values(3);
    for (std::uint64_t n = 1; n <= kLinks; ++n) {
        const std::vector<std::string> row = linkRow(n);
        if (row[0].empty())
            values[0].clear();
        else
            values[0].setNumber(static_cast<double>(n));
        values[1].setNumber(static_cast<double>(n * 10));
        values[2].setString(row[2]);
        out.write(values);
    }
    out.close();
}

// The message std::runtime_error carries out of f.
template <typename F> std::string failureOf(F f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no failure)";
}

struct PageCase {
    const char* name;
    std::uint64_t row;
    std::vector<std::string> fields;
    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

class PostgresPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(PostgresPages, RowByRowid) {
    PgDatabase db;
    writeLinks(db.uri());
    PostgresRows rows(db.uri(), "links");
    EXPECT_EQ(rows.rowCount(), kLinks);
    EXPECT_EQ(rows.captions(), (std::vector<std::string>{"link_id", "category_id", "title"}));
    EXPECT_EQ(rows.fields(GetParam().row), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(Rows, PostgresPages,
                         ::testing::Values(PageCase{"first", 1, {"1", "10", "title 1"}},
                                           PageCase{"text_as_it_is", 2, {"2", "20", "tab\there\nline"}},
                                           PageCase{"null_as_nothing", 1950, {"", "19500", "title 1950"}},
                                           PageCase{"deep", 2345, {"2345", "23450", "title 2345"}},
                                           PageCase{"last", kLinks, {"2500", "25000", "title 2500"}},
                                           PageCase{"past_the_end", kLinks + 1, {}},
                                           PageCase{"row_zero", 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PostgresRows, RowsAcrossTheFetchBoundariesInEitherDirection) {
    PgDatabase db;
    writeLinks(db.uri());
    PostgresRows rows(db.uri(), "links");
    for (std::uint64_t n = 990; n <= 1010; ++n)
        EXPECT_EQ(rows.fields(n), linkRow(n)) << n;
    for (std::uint64_t n = 2010; n >= 1990; --n)
        EXPECT_EQ(rows.fields(n), linkRow(n)) << n;
    EXPECT_EQ(rows.fields(1), linkRow(1));
}

// Rowids 1..N: a page starts at its first row's rowid, not at a position.
// A row deleted once the table is open shows which: the page at row 1001
// still starts with rowid 1001.
TEST(PostgresRows, DeepPageIsFoundByItsRowid) {
    PgDatabase db;
    writeLinks(db.uri());
    PostgresRows rows(db.uri(), "links");
    db.query("DELETE FROM links WHERE rowid = 5");
    EXPECT_EQ(rows.fields(1001), linkRow(1001));
}

// The viewer keeps its connection while it shows a table: one the server
// has closed since is made anew for the next page.
TEST(PostgresRows, PageAfterTheServerClosedTheConnection) {
    PgDatabase db;
    writeLinks(db.uri());
    PostgresRows rows(db.uri(), "links");
    EXPECT_EQ(rows.fields(1), linkRow(1));
    EXPECT_EQ(db.query("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" +
                       db.name() + "' AND application_name = 'tallowby'"),
              "1\n");
    EXPECT_EQ(rows.fields(1001), linkRow(1001));
}

// Rowids with gaps, stored out of order: rows by position in rowid order.
TEST(PostgresRows, TableWithGapsInItsRowidsIsReadByPosition) {
    PgDatabase db;
    db.query("CREATE TABLE gaps (rowid bigint, name text);"
             "INSERT INTO gaps SELECT i * 3, 'name ' || i FROM generate_series(1500, 1, -1) i");
    PostgresRows rows(db.uri(), "gaps");
    ASSERT_EQ(rows.rowCount(), 1500u);
    EXPECT_EQ(rows.captions(), std::vector<std::string>{"name"});
    EXPECT_EQ(rows.fields(1), std::vector<std::string>{"name 1"});
    EXPECT_EQ(rows.fields(1001), std::vector<std::string>{"name 1001"});
    EXPECT_EQ(rows.fields(1500), std::vector<std::string>{"name 1500"});
    EXPECT_EQ(rows.fields(1000), std::vector<std::string>{"name 1000"});
}

// Only a leading rowid is hidden; a table without one comes in the order
// it is stored.
TEST(PostgresRows, OtherTablesKeepEveryColumn) {
    PgDatabase db;
    db.query("CREATE TABLE plain (category_id bigint, name text);"
             "INSERT INTO plain SELECT i, 'name ' || i FROM generate_series(1200, 1, -1) i;"
             "CREATE TABLE late (name text, rowid integer);"
             "INSERT INTO late VALUES ('b', 2), ('a', 1)");
    PostgresRows plain(db.uri(), "plain");
    ASSERT_EQ(plain.rowCount(), 1200u);
    EXPECT_EQ(plain.captions(), (std::vector<std::string>{"category_id", "name"}));
    EXPECT_EQ(plain.fields(1), (std::vector<std::string>{"1200", "name 1200"}));
    EXPECT_EQ(plain.fields(1001), (std::vector<std::string>{"200", "name 200"}));
    EXPECT_EQ(plain.fields(1200), (std::vector<std::string>{"1", "name 1"}));

    PostgresRows late(db.uri(), "late");
    EXPECT_EQ(late.captions(), (std::vector<std::string>{"name", "rowid"}));
    EXPECT_EQ(late.fields(1), (std::vector<std::string>{"a", "1"}));
    EXPECT_EQ(late.fields(2), (std::vector<std::string>{"b", "2"}));
}

// The current schema's tables in the order they were made; views and other
// schemas' tables are not among them.
TEST(PostgresRows, TablesInTheOrderTheyWereMade) {
    PgDatabase db;
    db.query("CREATE TABLE zeta (a int); CREATE TABLE alpha (a int); CREATE VIEW beta AS SELECT 1;"
             "CREATE SCHEMA other; CREATE TABLE other.gamma (a int); CREATE TABLE \"Middle \"\"one\"\"\" (a "
             "int)");
    EXPECT_EQ(postgresTables(db.uri()), (std::vector<std::string>{"zeta", "alpha", "Middle \"one\""}));
    PostgresRows quoted(db.uri(), "Middle \"one\"");
    EXPECT_EQ(quoted.captions(), std::vector<std::string>{"a"});
}

struct FailureCase {
    const char* name;
    const char* uri;   // DB and DIR: the test's database and the server's folder
    const char* table; // empty: the table list
    const char* reason;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class PostgresFailures : public ::testing::TestWithParam<FailureCase> {};

// Each failure names the database and libpq's or the server's reason, and
// never the password.
TEST_P(PostgresFailures, NameTheDatabaseAndNotThePassword) {
    PgDatabase db;
    writeLinks(db.uri());
    std::string uri = GetParam().uri;
    auto replace = [&uri](const std::string& from, const std::string& to) {
        if (const auto at = uri.find(from); at != std::string::npos) uri.replace(at, from.size(), to);
    };
    replace("DB", db.name());
    replace("DIR", test::pgServerDir());
    const std::string table = GetParam().table;
    const std::string message = failureOf([&] {
        if (table.empty())
            postgresTables(uri);
        else
            PostgresRows(uri, table);
    });
    const std::string database = uri.find("no_such_db") != std::string::npos ? "no_such_db" : db.name();
    EXPECT_NE(message.find("the database " + database + " on the server " + test::pgServerDir()),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    EXPECT_EQ(message.find("wrongpw"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, PostgresFailures,
    ::testing::Values(
        FailureCase{"missing_database", "postgresql:///no_such_db?host=DIR", "", "does not exist"},
        FailureCase{"missing_database_rows", "postgresql:///no_such_db?host=DIR", "links", "does not exist"},
        FailureCase{"wrong_password", "postgresql://tallowby_pw:wrongpw@/DB?host=DIR", "",
                    "password authentication failed"},
        FailureCase{"password_parameter", "postgresql:///DB?host=DIR&user=tallowby_pw&password=wrongpw",
                    "links", "password authentication failed"},
        FailureCase{"missing_table", "postgresql:///DB?host=DIR", "no_such_table", "does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
