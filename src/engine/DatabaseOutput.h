#pragma once
// The rows of a run as a table of an SQLite database. The run replaces its
// own table ("categories" or "links") and leaves every other table alone,
// so one database can hold both dumps. Rows go in through prepared
// statements in transactions: the first of kFirstTransactionRows, each next
// one twice as long up to kLongestTransactionRows, since every commit waits
// for the disk several times and a large dump would otherwise spend much
// of its run waiting. A run cut short commits what it wrote, and a killed
// process leaves the database as it was at its last commit (the journal
// stays on).

#include <string>

#include "engine/RowOutput.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tallowby {

// A name (a table, a column: the user's text) as an SQL identifier, quoted.
std::string quotedSqlName(const std::string& name);

class DatabaseOutput final : public RowOutput {
  public:
    static constexpr std::uint64_t kFirstTransactionRows = 100000;
    static constexpr std::uint64_t kLongestTransactionRows = 1600000;
    // Rows made on several threads go in this many to an INSERT (fewer when
    // SQLite allows fewer parameters).
    static constexpr std::size_t kRowsPerInsert = 32;
    // How long a write waits for another program's lock before it fails.
    static constexpr int kBusyTimeoutMs = 2000;

    DatabaseOutput(std::string path, std::string table)
        : m_path(std::move(path)), m_table(std::move(table)) {}
    ~DatabaseOutput() override { abandon(); }

    void open(const std::vector<Column>& columns) override;
    void write(const std::vector<FieldValue>& values) override;
    bool takesCellRows() const override { return true; }
    void writeCellRows(const std::vector<RowCell>& cells, std::size_t columns) override;
    void close() override;
    void abandon() noexcept override;
    std::uint64_t filesCreated() const override { return m_opened; }

    // The column names a job's fields get: braces of constant fields taken
    // off, a name that repeats followed by "_2", "_3"...
    static std::vector<std::string> columnNames(const std::vector<Column>& columns);

  private:
    [[noreturn]] void fail(const std::string& doing);
    // Binds parameter (0-based) of the statement; its column is parameter
    // modulo the number of columns.
    void bind(sqlite3_stmt* statement, std::size_t parameter, FieldValue::Kind kind, double number,
              std::string_view text);
    // Inserts the rows bound, committing when the transaction is full.
    void insertBound(sqlite3_stmt* statement, std::size_t rows);
    void finalizeStatements() noexcept;
    void exec(const char* sql, const std::string& doing);
    void shutDown() noexcept;

    std::string m_path;
    std::string m_table;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;     // one row
    sqlite3_stmt* m_insertMany = nullptr; // m_rowsPerInsert rows
    std::size_t m_rowsPerInsert = 1;
    std::vector<RowOutput::ColumnType> m_types;
    std::uint64_t m_rowsInTransaction = 0;
    std::uint64_t m_transactionRows = kFirstTransactionRows; // when the open transaction commits
    std::string m_indexSql;                                  // run once the rows are in
    std::uint64_t m_opened = 0;
    std::string m_number; // scratch for numbers written as text
};

} // namespace tallowby
