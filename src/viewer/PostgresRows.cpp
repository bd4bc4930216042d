/*
 * Presents one PostgreSQL table as numbered rows for the viewer's grid, and lists the tables of
 * the current schema. The constructor opens the connection, which stays open, reads the column
 * names and row extent, and builds one paging query whose single parameter is either a starting
 * rowid or an offset. fields() serves rows from a cache of up to kRowsPerFetch rows and calls
 * fetch() to refill it, beginning at the requested row, whenever the row lies outside it. The
 * cache and its first row are mutable, so const reads can still refill it.
 */
#include "viewer/PostgresRows.h"

#include <libpq-fe.h>

#include <stdexcept>

#include "engine/DatabaseOutput.h"
#include "engine/PostgresConnection.h"
#include "engine/PostgresOutput.h"

namespace tallowby {

namespace {

// Type oids of the integer types (int8, int2, int4): rowids of another
// type cannot be counted on to run 1..N.
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;

// Throws when the connection is not ok, so callers never hold a failed connection.
std::unique_ptr<PostgresConnection> connect(const std::string& uri) {
    auto db = std::make_unique<PostgresConnection>(uri);
    if (!db->ok()) throw std::runtime_error(db->failure("connect to"));
    return db;
}

// The rows of a query, parameters and values as text; throws naming the
// database when it fails.
PgResult query(const PostgresConnection& db, const std::string& sql, const std::string& doing) {
    // No parameters are passed and results come back as text, the form that text() and number()
    // read.
    PgResult r(PQexecParams(db.handle(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(db.failure(doing, r ? PQresultErrorMessage(r.get()) : ""));
    return r;
}

// A value as the text output would hold it: NULL as nothing.
std::string text(const PGresult* r, int row, int column) {
    if (PQgetisnull(r, row, column)) return "";
    return std::string(PQgetvalue(r, row, column), static_cast<std::size_t>(PQgetlength(r, row, column)));
}

// A NULL count, min or max reads as 0, which an empty table yields for min and max.
long long number(const PGresult* r, int row, int column) {
    return PQgetisnull(r, row, column) ? 0 : std::stoll(PQgetvalue(r, row, column));
}

} // namespace

std::vector<std::string> postgresTables(const std::string& uri) {
    const auto db = connect(uri);
    // Partitions are part of the table they belong to.
    const PgResult r = query(*db,
                             "SELECT c.relname FROM pg_catalog.pg_class c "
                             "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
                             "AND NOT c.relispartition ORDER BY c.oid",
                             "read");
    std::vector<std::string> tables;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        tables.push_back(text(r.get(), i, 0));
    return tables;
}

// The queries run in a fixed order: schema, columns, extent, then the paging query is built. Each
// failure throws with the same "read the table ... in" wording.
PostgresRows::PostgresRows(const std::string& uri, const std::string& table) : m_db(connect(uri)) {
    const std::string doing = "read the table " + table + " in";
    // Named with its schema: the name alone might find a table of the same
    // name in pg_catalog or a temporary one first.
    const PgResult schema = query(*m_db, "SELECT current_schema()", doing);
    // When current_schema() gives NULL the name is left unqualified.
    const std::string name =
        (PQgetisnull(schema.get(), 0, 0) ? std::string() : quotedSqlName(text(schema.get(), 0, 0)) + ".") +
        quotedSqlName(table);

    // LIMIT 0 returns the column names and types without reading any rows.
    const PgResult columns = query(*m_db, "SELECT * FROM " + name + " LIMIT 0", doing);
    int rowidColumn = -1;
    // Only the first column with the rowid name is taken; later ones with the same name are
    // ignored.
    for (int c = 0; c < PQnfields(columns.get()); ++c)
        if (rowidColumn < 0 && std::string(PQfname(columns.get(), c)) == PostgresOutput::kRowNumberColumn)
            rowidColumn = c;
    // The rowid is hidden only when it is column 0. A rowid found elsewhere still sets the order
    // but stays on screen, so captions and fetched fields skip the same column.
    m_hidesFirstColumn = rowidColumn == 0;
    for (int c = m_hidesFirstColumn ? 1 : 0; c < PQnfields(columns.get()); ++c)
        m_captions.emplace_back(PQfname(columns.get(), c));

    const std::string limit = " LIMIT " + std::to_string(kRowsPerFetch);
    // Without a rowid column the rows are paged by offset in ctid order.
    if (rowidColumn < 0) {
        const PgResult count = query(*m_db, "SELECT count(*) FROM " + name, doing);
        m_rowCount = static_cast<std::uint64_t>(number(count.get(), 0, 0));
        m_pageSql = "SELECT * FROM " + name + " ORDER BY ctid" + limit + " OFFSET $1";
        return;
    }
    const std::string rowid = quotedSqlName(PostgresOutput::kRowNumberColumn);
    const Oid type = PQftype(columns.get(), rowidColumn);
    // Only integer rowids can be range-paged; any other type falls to offset paging in rowid
    // order.
    if (type == kInt8Oid || type == kInt4Oid || type == kInt2Oid) {
        const PgResult extent = query(*m_db,
                                      "SELECT count(*), count(" + rowid + "), min(" + rowid + "), max(" +
                                          rowid + ") FROM " + name,
                                      doing);
        m_rowCount = static_cast<std::uint64_t>(number(extent.get(), 0, 0));
        const auto numbered = static_cast<std::uint64_t>(number(extent.get(), 0, 1));
        m_firstRowid = number(extent.get(), 0, 2);
        const long long last = number(extent.get(), 0, 3);
        // Range paging needs a rowid on every row (count(rowid) == count(*)) and a min..max span
        // exactly as long as the row count. For example 5 rows with rowids 1..5 give 5 - 1 + 1 =
        // 5, so it is chosen. An empty table also chooses it.
        m_byRowidRange =
            m_rowCount == 0 ||
            (numbered == m_rowCount &&
             static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(m_firstRowid) + 1 == m_rowCount);
    } else {
        const PgResult count = query(*m_db, "SELECT count(*) FROM " + name, doing);
        m_rowCount = static_cast<std::uint64_t>(number(count.get(), 0, 0));
    }
    m_pageSql = m_byRowidRange
                    ? "SELECT * FROM " + name + " WHERE " + rowid + " >= $1 ORDER BY " + rowid + limit
                    : "SELECT * FROM " + name + " ORDER BY " + rowid + limit + " OFFSET $1";
}

PostgresRows::~PostgresRows() = default;

// The cache is emptied and its first row set before querying. On failure fields() therefore finds
// nothing cached and returns an empty row.
void PostgresRows::fetch(std::uint64_t first) const {
    m_cache.clear();
    m_cachedFirst = first;
    // Range paging turns row 2001 into rowid firstRowid + 2000, so 1 + 2000 = 2001 when the rowids
    // start at 1. Offset paging turns it into OFFSET 2000.
    const std::string from = m_byRowidRange ? std::to_string(m_firstRowid + static_cast<long long>(first - 1))
                                            : std::to_string(first - 1);
    const char* values[] = {from.c_str()};
    PgResult r;
    for (int attempt = 0; attempt < 2; ++attempt) {
        r.reset(PQexecParams(m_db->handle(), m_pageSql.c_str(), 1, nullptr, values, nullptr, nullptr, 0));
        // The loop stops on success, or on a failure while the connection is still good. Only a
        // dropped connection leads to PQreset and a second try.
        if ((r && PQresultStatus(r.get()) == PGRES_TUPLES_OK) || PQstatus(m_db->handle()) != CONNECTION_BAD)
            break;
        // The viewer may sit on a page for hours: a connection the server
        // has closed since (a restart, an idle timeout) is made anew once.
        PQreset(m_db->handle());
    }
    // A failed page leaves the cache empty; no exception reaches the grid.
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return;
    const int columns = PQnfields(r.get());
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        std::vector<std::string> row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = m_hidesFirstColumn ? 1 : 0; c < columns; ++c)
            row.push_back(text(r.get(), i, c));
        m_cache.push_back(std::move(row));
    }
}

// The cache window is [m_cachedFirst, m_cachedFirst + size). A row before it refetches a page
// beginning at that row, so stepping back one row costs a whole fetch.
std::vector<std::string> PostgresRows::fields(std::uint64_t row) const {
    if (row < 1 || row > m_rowCount) return {};
    if (m_cachedFirst == 0 || row < m_cachedFirst || row >= m_cachedFirst + m_cache.size()) fetch(row);
    const std::uint64_t at = row - m_cachedFirst;
    // A page shorter than expected, for example when rows were deleted after counting, yields an
    // empty row instead of reading past the cache.
    return at < m_cache.size() ? m_cache[at] : std::vector<std::string>{};
}

} // namespace tallowby
