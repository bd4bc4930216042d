#include "engine/DatabaseOutput.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/NumberText.h"
#include "engine/OutputFile.h"
#include "engine/SaxReader.h"

namespace tallowby {

std::string quotedSqlName(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::vector<std::string> DatabaseOutput::columnNames(const std::vector<Column>& columns) {
    std::vector<std::string> names;
    std::set<std::string> used;
    for (const Column& c : columns) {
        std::string base = c.name;
        if (base.size() >= 2 && base.front() == '{' && base.back() == '}')
            base = base.substr(1, base.size() - 2);
        std::string name = base;
        for (int n = 2; used.count(name); ++n)
            name = base + "_" + std::to_string(n);
        used.insert(name);
        names.push_back(name);
    }
    return names;
}

void DatabaseOutput::fail(const std::string& doing) {
    std::string reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    abandon();
    throw SaxError(ReadError::WriteFailed, "Cannot " + doing + " the database " + m_path + ": " + reason);
}

void DatabaseOutput::exec(const char* sql, const std::string& doing) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(doing);
}

void DatabaseOutput::open(const std::vector<Column>& columns) {
    abandon();
    // One thread at a time uses the connection (the one that writes the
    // rows), so SQLite need not take its mutex at every bind and step.
    if (sqlite3_open_v2(m_path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        fail("open");
    m_opened = 1;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);

    const std::vector<std::string> names = columnNames(columns);
    std::string create = "CREATE TABLE " + quotedSqlName(m_table) + " (";
    std::string insert = "INSERT INTO " + quotedSqlName(m_table) + " VALUES (";
    m_types.clear();
    m_indexSql.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            create += ", ";
            insert += ", ";
        }
        const bool integer = columns[i].type == ColumnType::Integer;
        create += quotedSqlName(names[i]) + (integer ? " INTEGER" : " TEXT");
        insert += "?";
        m_types.push_back(columns[i].type);
        // Links are joined to their categories by category_id.
        if (m_indexSql.empty() && integer && names[i] == "category_id")
            m_indexSql = "CREATE INDEX " + quotedSqlName(m_table + "_category_id") + " ON " +
                         quotedSqlName(m_table) + " (" + quotedSqlName(names[i]) + ")";
    }
    create += ")";
    insert += ")";

    // The table is replaced in the transaction that holds the first rows:
    // until it commits, the earlier run's table stays as it was.
    exec("BEGIN IMMEDIATE", "write to");
    exec(("DROP TABLE IF EXISTS " + quotedSqlName(m_table)).c_str(), "replace the table " + m_table + " in");
    exec(create.c_str(), "create the table " + m_table + " in");
    if (sqlite3_prepare_v3(m_db, insert.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr) !=
        SQLITE_OK)
        fail("write to");
    m_rowsInTransaction = 0;
    m_transactionRows = kFirstTransactionRows;
}

// Text is bound where it lies (SQLITE_STATIC): it stays there until the
// row is inserted.
void DatabaseOutput::bind(std::size_t column, FieldValue::Kind kind, double number, std::string_view text) {
    const int at = static_cast<int>(column + 1);
    int rc;
    if (kind == FieldValue::Kind::Number && m_types[column] == ColumnType::Integer) {
        rc = std::nearbyint(number) == number && std::fabs(number) < 9.2e18
                 ? sqlite3_bind_int64(m_insert, at, static_cast<sqlite3_int64>(number))
                 : sqlite3_bind_double(m_insert, at, number);
    } else if (kind == FieldValue::Kind::String) {
        rc = sqlite3_bind_text(m_insert, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    } else {
        // The text the data file would hold: a number in plain decimal, empty as "".
        m_number.clear();
        if (kind == FieldValue::Kind::Number) appendNumber(m_number, number);
        rc = sqlite3_bind_text(m_insert, at, m_number.data(), static_cast<int>(m_number.size()),
                               SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail("write to");
}

void DatabaseOutput::write(const std::vector<FieldValue>& values) {
    if (!m_insert) throw SaxError(ReadError::WriteFailed, "The database " + m_path + " is closed");
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(i, values[i].kind(), values[i].number(), values[i].string());
    insertBound();
}

void DatabaseOutput::writeCellRows(const std::vector<RowCell>& cells, std::size_t columns) {
    if (!m_insert) throw SaxError(ReadError::WriteFailed, "The database " + m_path + " is closed");
    if (columns == 0) return;
    // A binding stays until it is replaced: a value the row before had too
    // (the category of a run of links, a title that repeats) is bound once.
    // The text of an earlier call may be gone, so each call binds afresh.
    for (std::size_t row = 0; row < cells.size() / columns; ++row) {
        const RowCell* cell = cells.data() + row * columns;
        for (std::size_t i = 0; i < columns; ++i) {
            if (row > 0) {
                const RowCell& before = cell[i - columns];
                if (before.kind == cell[i].kind && before.number == cell[i].number &&
                    before.text.data() == cell[i].text.data() && before.text.size() == cell[i].text.size())
                    continue;
            }
            bind(i, cell[i].kind, cell[i].number, cell[i].text);
        }
        insertBound();
    }
}

void DatabaseOutput::insertBound() {
    if (sqlite3_step(m_insert) != SQLITE_DONE) fail("write to");
    sqlite3_reset(m_insert);
    if (++m_rowsInTransaction >= m_transactionRows) {
        exec("COMMIT", "write to");
        exec("BEGIN IMMEDIATE", "write to");
        m_rowsInTransaction = 0;
        m_transactionRows = std::min(m_transactionRows * 2, kLongestTransactionRows);
    }
}

void DatabaseOutput::close() {
    if (!m_db) return;
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    exec("COMMIT", "write to");
    if (!m_indexSql.empty()) exec(m_indexSql.c_str(), "index the table " + m_table + " in");
    shutDown();
}

void DatabaseOutput::abandon() noexcept {
    if (!m_db) return;
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    // Every row written so far stays, as it does in a text file (a commit
    // that fails leaves the database as it was at the last one).
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    shutDown();
}

void DatabaseOutput::shutDown() noexcept {
    if (m_insert) sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (m_db) {
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
    m_db = nullptr;
}

} // namespace tallowby
