/*
 * Reads SQLite tables read-only for the viewer. databaseTables lists the user tables, and
 * DatabaseRows reads the captions, row count and rowid span once at construction, then prepares
 * one paging statement that it reuses. fields() answers from a cache of up to kRowsPerFetch rows
 * starting at the row asked for, and calls fetch() whenever the row falls outside it. Rows are
 * numbered from 1.
 */
#include "viewer/DatabaseRows.h"

#include <sqlite3.h>

#include <stdexcept>

#include "engine/DatabaseOutput.h"
#include "engine/NumberText.h"

namespace tallowby {

namespace {

// Finalizes the statement when the scope ends, also when fail throws; finalizing a null statement
// does nothing.
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

sqlite3* openReadOnly(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A null handle means SQLite could not allocate one; otherwise the handle must still be
        // closed after a failed open.
        std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw std::runtime_error("Cannot open the database " + path + ": " + reason);
    }
    return db;
}

[[noreturn]] void fail(sqlite3* db, const std::string& path) {
    throw std::runtime_error("Cannot read the database " + path + ": " + sqlite3_errmsg(db));
}

// A column's value as the text output would hold it.
std::string text(sqlite3_stmt* st, int column) {
    // NULL becomes empty text, integers plain decimal, floats formatNumber text; text and blobs
    // keep their full byte length, embedded zeros included.
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
        return "";
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT:
        return formatNumber(sqlite3_column_double(st, column));
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, column))) : std::string();
    }
    }
}

} // namespace

std::vector<std::string> databaseTables(const std::string& path) {
    sqlite3* db = openReadOnly(path);
    std::vector<std::string> tables;
    Statement s;
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY rowid",
                           -1, &s.st, nullptr) != SQLITE_OK) {
        // The message lives inside the handle, so it is copied before closing; s.st is nulled so
        // Statement does not finalize it a second time.
        std::string reason = sqlite3_errmsg(db);
        sqlite3_finalize(s.st);
        s.st = nullptr;
        sqlite3_close_v2(db);
        throw std::runtime_error("Cannot read the database " + path + ": " + reason);
    }
    while (sqlite3_step(s.st) == SQLITE_ROW)
        tables.push_back(text(s.st, 0));
    sqlite3_finalize(s.st);
    s.st = nullptr;
    sqlite3_close_v2(db);
    return tables;
}

DatabaseRows::DatabaseRows(const std::string& path, const std::string& table)
    : m_db(openReadOnly(path)), m_path(path), m_table(table) {
    // The destructor does not run when the constructor throws, so the catch releases m_page and
    // m_db itself.
    try {
        Statement info;
        // LIMIT 0 reads no rows yet still yields the column names.
        if (sqlite3_prepare_v2(m_db, ("SELECT * FROM " + quotedSqlName(table) + " LIMIT 0").c_str(), -1,
                               &info.st, nullptr) != SQLITE_OK)
            fail(m_db, path);
        for (int c = 0; c < sqlite3_column_count(info.st); ++c)
            m_captions.emplace_back(sqlite3_column_name(info.st, c));

        Statement count;
        if (sqlite3_prepare_v2(
                m_db, ("SELECT count(*), min(rowid), max(rowid) FROM " + quotedSqlName(table)).c_str(), -1,
                &count.st, nullptr) != SQLITE_OK ||
            sqlite3_step(count.st) != SQLITE_ROW)
            fail(m_db, path);
        m_rowCount = static_cast<std::uint64_t>(sqlite3_column_int64(count.st, 0));
        m_firstRowid = sqlite3_column_int64(count.st, 1);
        const long long last = sqlite3_column_int64(count.st, 2);
        // Rowids 5 to 9 with count 5 give 9 - 5 + 1 = 5: contiguous. An empty table has NULL min
        // and max, read as 0, and counts as contiguous.
        m_contiguous = m_rowCount == 0 || static_cast<std::uint64_t>(last - m_firstRowid) + 1 == m_rowCount;

        const std::string page =
            m_contiguous
                ? "SELECT * FROM " + quotedSqlName(table) + " WHERE rowid >= ? ORDER BY rowid LIMIT ?"
                : "SELECT * FROM " + quotedSqlName(table) + " ORDER BY rowid LIMIT ? OFFSET ?";
        if (sqlite3_prepare_v2(m_db, page.c_str(), -1, &m_page, nullptr) != SQLITE_OK) fail(m_db, path);
    } catch (...) {
        sqlite3_finalize(m_page);
        sqlite3_close_v2(m_db);
        throw;
    }
}

DatabaseRows::~DatabaseRows() {
    sqlite3_finalize(m_page);
    sqlite3_close_v2(m_db);
}

void DatabaseRows::fetch(std::uint64_t first) const {
    m_cache.clear();
    m_cachedFirst = first;
    sqlite3_reset(m_page);
    if (m_contiguous) {
        // Row 1 maps to m_firstRowid and row 1001 to m_firstRowid + 1000; the gapped statement
        // takes LIMIT first and OFFSET second, hence the swapped parameter order.
        sqlite3_bind_int64(m_page, 1, m_firstRowid + static_cast<long long>(first - 1));
        sqlite3_bind_int64(m_page, 2, static_cast<long long>(kRowsPerFetch));
    } else {
        sqlite3_bind_int64(m_page, 1, static_cast<long long>(kRowsPerFetch));
        sqlite3_bind_int64(m_page, 2, static_cast<long long>(first - 1));
    }
    const int columns = sqlite3_column_count(m_page);
    while (sqlite3_step(m_page) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(text(m_page, c));
        m_cache.push_back(std::move(row));
    }
    sqlite3_reset(m_page);
}

std::vector<std::string> DatabaseRows::fields(std::uint64_t row) const {
    if (row < 1 || row > m_rowCount) return {};
    // The fetch starts at the requested row, so scrolling backwards refetches a page that begins
    // there.
    if (m_cachedFirst == 0 || row < m_cachedFirst || row >= m_cachedFirst + m_cache.size()) fetch(row);
    const std::uint64_t at = row - m_cachedFirst;
    // A page that came back shorter than expected leaves the row uncached; it is reported as
    // empty.
    return at < m_cache.size() ? m_cache[at] : std::vector<std::string>{};
}

} // namespace tallowby
