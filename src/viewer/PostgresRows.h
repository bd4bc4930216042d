#pragma once
// The rows of one table of a PostgreSQL database, for the viewer. A server
// keeps no order of its own: the tables the PostgreSQL output writes number
// their rows in a first column "rowid", which is hidden here and gives the
// order. While the rowids run 1..N without gaps a page is read by rowid
// range, so that page 40,000 costs what page 1 does; otherwise by position
// in rowid order, and a table without rowid in its physical (ctid) order.
// Values come as the text output would hold them: NULL as nothing.

#include <memory>
#include <string>
#include <vector>

#include "viewer/RowSource.h"

namespace tallowby {

class PostgresConnection;

// The tables of the connection's current schema, in the order they were
// made. Throws std::runtime_error naming the database and the server (never
// the password) with libpq's reason.
std::vector<std::string> postgresTables(const std::string& uri);

class PostgresRows final : public RowSource {
  public:
    // Rows fetched together: a page of the viewer.
    static constexpr std::uint64_t kRowsPerFetch = 1000;

    // Connects and reads the table's columns and extent; the connection
    // stays open for the pages. Throws std::runtime_error as postgresTables()
    // does.
    PostgresRows(const std::string& uri, const std::string& table);
    ~PostgresRows() override;

    std::uint64_t rowCount() const override { return m_rowCount; }
    const std::vector<std::string>& captions() const override { return m_captions; }
    std::vector<std::string> fields(std::uint64_t row) const override;

  private:
    void fetch(std::uint64_t first) const;

    std::unique_ptr<PostgresConnection> m_db;
    std::vector<std::string> m_captions;
    std::uint64_t m_rowCount = 0;
    long long m_firstRowid = 0;
    bool m_byRowidRange = false; // else the page's position is the parameter
    bool m_hidesFirstColumn = false;
    std::string m_pageSql;
    mutable std::uint64_t m_cachedFirst = 0; // 0: nothing cached
    mutable std::vector<std::vector<std::string>> m_cache;
};

} // namespace tallowby
