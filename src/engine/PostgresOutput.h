#pragma once
// The rows of a run as a table of a PostgreSQL database, given by a
// connection URI. As with SQLite, the run replaces its own table
// ("categories" or "links": dropped and made anew in its first
// transaction) and leaves the others. Rows stream in with COPY, in
// transactions that commit as the SQLite output's do (the first after
// kFirstTransactionRows rows, each next one twice as long up to
// kLongestTransactionRows); a run cut short commits what it wrote, and a
// killed process loses at most the open transaction.
//
// Besides the job's fields the table has a first column "rowid" (bigint):
// each row's number in the order written, from 1, which is the order of
// the text output's lines. A server keeps no order of its own, so readers
// (the viewer, "ORDER BY rowid") page by it. Once the rows are in, rowid
// becomes the primary key and category_id gets an index.

#include <memory>
#include <string>

#include "engine/RowOutput.h"

namespace tallowby {

class PostgresConnection;

class PostgresOutput final : public RowOutput {
  public:
    static constexpr std::uint64_t kFirstTransactionRows = 100000;
    static constexpr std::uint64_t kLongestTransactionRows = 1600000;
    // The name of the column that numbers the rows.
    static constexpr const char* kRowNumberColumn = "rowid";

    PostgresOutput(std::string uri, std::string table);
    ~PostgresOutput() override;

    void open(const std::vector<Column>& columns) override;
    void write(const std::vector<FieldValue>& values) override;
    bool takesCellRows() const override { return true; }
    void writeCellRows(const std::vector<RowCell>& cells, std::size_t columns) override;
    void close() override;
    void abandon() noexcept override;
    std::uint64_t filesCreated() const override { return m_opened; }

  private:
    [[noreturn]] void fail(const std::string& doing, const std::string& reason = {});
    void startCopy();
    void endCopy(); // sends what is buffered and ends the COPY
    // False for a number a bigint column cannot hold.
    bool appendValue(std::size_t column, FieldValue::Kind kind, double number, std::string_view text);
    // One row: value(i) gives column i's value.
    template <typename Value> void appendRow(std::size_t columns, Value value);
    void rowDone(); // sends and commits as the row count asks
    void send();

    std::string m_uri; // as given; only its masked form is ever shown
    std::string m_table;
    std::unique_ptr<PostgresConnection> m_db;
    std::vector<RowOutput::ColumnType> m_types;
    std::vector<std::string> m_names;
    std::string m_copySql;
    std::string m_indexSql;
    bool m_copying = false;
    std::string m_buffer; // COPY text not yet sent
    std::uint64_t m_rowNumber = 0;
    std::uint64_t m_rowsInTransaction = 0;
    std::uint64_t m_transactionRows = kFirstTransactionRows;
    std::uint64_t m_opened = 0;
};

} // namespace tallowby
