#pragma once
// The rows of one table of an SQLite database, for the viewer: captions are
// the column names, and a page is read by rowid range, so that page 40,000
// costs what page 1 does. A table whose rowids have gaps is read by
// position instead (deep pages cost more there; tables the extractors write
// have none).

#include <memory>
#include <string>
#include <vector>

#include "viewer/RowSource.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tallowby {

// The database's own tables, in the order they were made. Throws
// std::runtime_error naming the file and SQLite's reason.
std::vector<std::string> databaseTables(const std::string& path);

class DatabaseRows final : public RowSource {
  public:
    // Rows fetched together: a page of the viewer.
    static constexpr std::uint64_t kRowsPerFetch = 1000;

    // Opens the table read-only. Throws std::runtime_error naming the file
    // and SQLite's reason.
    DatabaseRows(const std::string& path, const std::string& table);
    ~DatabaseRows() override;

    std::uint64_t rowCount() const override { return m_rowCount; }
    const std::vector<std::string>& captions() const override { return m_captions; }
    std::vector<std::string> fields(std::uint64_t row) const override;

  private:
    void fetch(std::uint64_t first) const;

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::string m_table;
    std::vector<std::string> m_captions;
    std::uint64_t m_rowCount = 0;
    long long m_firstRowid = 0;
    bool m_contiguous = true;
    mutable sqlite3_stmt* m_page = nullptr;
    mutable std::uint64_t m_cachedFirst = 0; // 0: nothing cached
    mutable std::vector<std::vector<std::string>> m_cache;
};

} // namespace tallowby
