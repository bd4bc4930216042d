#include "engine/PostgresOutput.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cmath>

#include "engine/DatabaseOutput.h"
#include "engine/NumberText.h"
#include "engine/PostgresConnection.h"
#include "engine/PostgresUri.h"
#include "engine/SaxReader.h"

namespace tallowby {

namespace {

// COPY text is sent in pieces of about this size: large enough that the
// calls cost nothing, small enough to stay out of the way of memory.
constexpr std::size_t kSendBytes = 1 << 20;

// A value in COPY's text format: backslash, TAB, line feed and carriage
// return escaped, everything else as it is.
void appendEscaped(std::string& out, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* escape = c == '\\'   ? "\\\\"
                             : c == '\t' ? "\\t"
                             : c == '\n' ? "\\n"
                             : c == '\r' ? "\\r"
                                         : nullptr;
        if (!escape) continue;
        out.append(text.substr(from, i - from));
        out.append(escape);
        from = i + 1;
    }
    out.append(text.substr(from));
}

} // namespace

PostgresOutput::PostgresOutput(std::string uri, std::string table)
    : m_uri(std::move(uri)), m_table(std::move(table)) {}

PostgresOutput::~PostgresOutput() {
    abandon();
}

void PostgresOutput::fail(const std::string& doing, const std::string& reason) {
    const std::string message = m_db ? m_db->failure(doing, reason) : "Cannot " + doing + " the database";
    abandon();
    throw SaxError(ReadError::WriteFailed, message);
}

void PostgresOutput::open(const std::vector<Column>& columns) {
    abandon();
    m_db = std::make_unique<PostgresConnection>(m_uri);
    if (!m_db->ok()) fail("connect to");
    m_opened = 1;

    std::vector<Column> all{{kRowNumberColumn, ColumnType::Integer}};
    all.insert(all.end(), columns.begin(), columns.end());
    m_names = DatabaseOutput::columnNames(all);
    m_types.clear();
    for (const Column& c : columns)
        m_types.push_back(c.type);

    const std::string table = quotedSqlName(m_table);
    std::string create = "CREATE TABLE " + table + " (";
    m_indexSql.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i) create += ", ";
        const bool integer = all[i].type == ColumnType::Integer;
        create += quotedSqlName(m_names[i]) + (integer ? " bigint" : " text");
        // The row number becomes the key once the rows are in; declared
        // NOT NULL now, the key is built without a scan to check it.
        if (i == 0) create += " NOT NULL";
        // Links are joined to their categories by category_id.
        if (i > 0 && m_indexSql.empty() && integer && m_names[i] == "category_id")
            m_indexSql = "CREATE INDEX " + quotedSqlName(m_table + "_category_id") + " ON " + table + " (" +
                         quotedSqlName(m_names[i]) + ")";
    }
    create += ")";
    m_copySql = "COPY " + table + " FROM STDIN";

    // The table is replaced in the transaction that holds the first rows:
    // until it commits, the earlier run's table stays as it was.
    if (!m_db->exec("BEGIN")) fail("write to");
    if (!m_db->exec("DROP TABLE IF EXISTS " + table)) fail("replace the table " + m_table + " in");
    if (!m_db->exec(create)) fail("create the table " + m_table + " in");
    m_rowNumber = 0;
    m_rowsInTransaction = 0;
    m_transactionRows = kFirstTransactionRows;
    m_buffer.clear();
    startCopy();
}

void PostgresOutput::startCopy() {
    PgResult r(PQexec(m_db->handle(), m_copySql.c_str()));
    if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN) fail("write to");
    m_copying = true;
}

void PostgresOutput::send() {
    if (m_buffer.empty()) return;
    if (PQputCopyData(m_db->handle(), m_buffer.data(), static_cast<int>(m_buffer.size())) != 1)
        fail("write to");
    m_buffer.clear();
}

void PostgresOutput::endCopy() {
    send();
    m_copying = false;
    if (PQputCopyEnd(m_db->handle(), nullptr) != 1) fail("write to");
    PgResult r(PQgetResult(m_db->handle()));
    const bool done = r && PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    const std::string reason = r && !done ? PQresultErrorMessage(r.get()) : "";
    // The COPY's own result is followed by none.
    while (PGresult* more = PQgetResult(m_db->handle()))
        PQclear(more);
    if (!done) fail("write to", reason);
}

bool PostgresOutput::appendValue(std::size_t column, FieldValue::Kind kind, double number,
                                 std::string_view text) {
    if (column) m_buffer += '\t';
    const bool integer = m_types[column] == ColumnType::Integer;
    switch (kind) {
    case FieldValue::Kind::Empty:
        // A bigint column cannot hold "": no value is NULL there.
        if (integer) m_buffer += "\\N";
        break;
    case FieldValue::Kind::Number:
        if (integer && !(std::nearbyint(number) == number && std::fabs(number) < 9.2e18)) return false;
        appendNumber(m_buffer, number);
        break;
    case FieldValue::Kind::String:
        appendEscaped(m_buffer, text);
        break;
    }
    return true;
}

template <typename Value> void PostgresOutput::appendRow(std::size_t columns, Value value) {
    if (!m_copying) throw SaxError(ReadError::WriteFailed, "The database " + maskedUri(m_uri) + " is closed");
    const std::size_t rowStart = m_buffer.size();
    appendNumber(m_buffer, static_cast<double>(m_rowNumber + 1));
    m_buffer += '\t';
    for (std::size_t i = 0; i < columns; ++i) {
        const RowCell cell = value(i);
        if (!appendValue(i, cell.kind, cell.number, cell.text)) {
            // The rows before this one are kept; this one cannot be.
            m_buffer.resize(rowStart);
            fail("write to", "row " + std::to_string(m_rowNumber + 1) + ": the value " +
                                 formatNumber(cell.number) + " of the column " + m_names[i + 1] +
                                 " is not a whole number that bigint holds");
        }
    }
    m_buffer += '\n';
    rowDone();
}

void PostgresOutput::write(const std::vector<FieldValue>& values) {
    appendRow(values.size(), [&](std::size_t i) {
        return RowCell{values[i].kind(), values[i].number(), values[i].string()};
    });
}

void PostgresOutput::writeCellRows(const std::vector<RowCell>& cells, std::size_t columns) {
    if (columns == 0) return;
    for (std::size_t row = 0; row < cells.size() / columns; ++row) {
        const RowCell* cell = cells.data() + row * columns;
        appendRow(columns, [&](std::size_t i) { return cell[i]; });
    }
}

void PostgresOutput::rowDone() {
    ++m_rowNumber;
    if (m_buffer.size() >= kSendBytes) send();
    if (++m_rowsInTransaction >= m_transactionRows) {
        endCopy();
        if (!m_db->exec("COMMIT") || !m_db->exec("BEGIN")) fail("write to");
        startCopy();
        m_rowsInTransaction = 0;
        m_transactionRows = std::min(m_transactionRows * 2, kLongestTransactionRows);
    }
}

void PostgresOutput::close() {
    if (!m_db) return;
    if (m_copying) endCopy();
    if (!m_db->exec("COMMIT")) fail("write to");
    const std::string doing = "index the table " + m_table + " in";
    if (!m_db->exec("ALTER TABLE " + quotedSqlName(m_table) + " ADD PRIMARY KEY (" +
                    quotedSqlName(m_names[0]) + ")"))
        fail(doing);
    if (!m_indexSql.empty() && !m_db->exec(m_indexSql)) fail(doing);
    m_db.reset();
}

void PostgresOutput::abandon() noexcept {
    if (!m_db) return;
    // Every row written so far stays, as it does in a text file: the rows
    // still buffered are sent and the open transaction commits. On a
    // connection that failed there is nothing left to do.
    PGconn* c = m_db->handle();
    if (m_copying && PQstatus(c) == CONNECTION_OK) {
        m_copying = false;
        bool sent =
            m_buffer.empty() || PQputCopyData(c, m_buffer.data(), static_cast<int>(m_buffer.size())) == 1;
        m_buffer.clear();
        bool ended = PQputCopyEnd(c, sent ? nullptr : "abandoned") == 1;
        bool done = false;
        while (PGresult* r = PQgetResult(c)) {
            done = done || PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        if (ended && done) m_db->exec("COMMIT");
    } else if (PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_INTRANS) {
        m_db->exec("COMMIT");
    }
    m_copying = false;
    m_buffer.clear();
    m_db.reset(); // a transaction still open (a failed one) is rolled back by the server
}

} // namespace tallowby
