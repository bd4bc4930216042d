// A table of an SQLite database as the viewer pages it: by rowid, so a page
// deep in the table is read as directly as the first.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "TestSupport.h"
#include "viewer/DatabaseRows.h"

using namespace tallowby;
using tallowby::test::TempDir;

namespace {

// Opens or creates the file and runs the statements; an ASSERT here leaves only this helper, and
// the EXPECT shows SQLite's error text.
void exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// links: 250,000 rows "n, n * 10, 'title n'"; categories: 3 rows with gaps in rowid.
std::string makeDatabase(const TempDir& dir) {
    const std::string path = dir.file("dmoz.sqlite");
    // The recursive query numbers rows 1 to 250000 and score is i / 4.0, so row 1 holds 0.25 and
    // row 123457 holds 30864.25; categories gets explicit rowids 5, 9 and 40.
    exec(path, "CREATE TABLE links (link_id INTEGER, category_id INTEGER, title TEXT, score REAL, note TEXT);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250000) "
               "INSERT INTO links SELECT i, i * 10, 'title ' || i, i / 4.0, NULL FROM n;"
               "CREATE TABLE categories (category_id INTEGER, name TEXT);"
               "INSERT INTO categories (rowid, category_id, name) VALUES (5, 1, 'Top'), (9, 2, 'Arts'), (40, "
               "3, 'Sci\xC3\xABnce');");
    return path;
}

struct PageCase {
    const char* name;
    std::uint64_t row;
    std::vector<std::string> fields;
    // Lets gtest print a case by its name instead of its raw bytes.
    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

class DatabasePages : public ::testing::TestWithParam<PageCase> {};

TEST_P(DatabasePages, RowByRowid) {
    TempDir dir;
    DatabaseRows rows(makeDatabase(dir), "links");
    EXPECT_EQ(rows.rowCount(), 250000u);
    EXPECT_EQ(rows.captions(),
              (std::vector<std::string>{"link_id", "category_id", "title", "score", "note"}));
    // Rows count from 1: row 0 and row 250001 give an empty vector, and the NULL note reads as an
    // empty string.
    EXPECT_EQ(rows.fields(GetParam().row), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DatabasePages,
    ::testing::Values(PageCase{"first", 1, {"1", "10", "title 1", "0.25", ""}},
                      PageCase{"middle_page", 123457, {"123457", "1234570", "title 123457", "30864.25", ""}},
                      PageCase{"last", 250000, {"250000", "2500000", "title 250000", "62500", ""}},
                      PageCase{"past_the_end", 250001, {}}, PageCase{"row_zero", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatabaseRows, TableWithGapsInItsRowidsIsReadByPosition) {
    TempDir dir;
    DatabaseRows rows(makeDatabase(dir), "categories");
    ASSERT_EQ(rows.rowCount(), 3u);
    // Position 1 is rowid 5 and position 3 is rowid 40; asking for 3 before 2 shows that reads
    // need not go in order.
    EXPECT_EQ(rows.fields(1), (std::vector<std::string>{"1", "Top"}));
    EXPECT_EQ(rows.fields(3), (std::vector<std::string>{"3", "Sci\xC3\xABnce"}));
    EXPECT_EQ(rows.fields(2), (std::vector<std::string>{"2", "Arts"}));
}

TEST(DatabaseRows, TablesInTheOrderTheyWereMade) {
    TempDir dir;
    // Tables come in the order they were created, not sorted by name.
    EXPECT_EQ(databaseTables(makeDatabase(dir)), (std::vector<std::string>{"links", "categories"}));
}

TEST(DatabaseRows, WhatCannotBeReadIsNamed) {
    TempDir dir;
    // 4096 bytes of 'x' are no SQLite header, so opening the file fails with SQLite's "file is not
    // a database".
    test::writeFile(dir.file("not.db"), std::string(4096, 'x'));
    try {
        databaseTables(dir.file("not.db"));
        // Reached only when no exception was thrown.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("not.db")), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("file is not a database"), std::string::npos) << e.what();
    }
    // A missing table is refused when DatabaseRows is built.
    EXPECT_THROW(DatabaseRows(makeDatabase(dir), "no_such_table"), std::runtime_error);
}

} // namespace
