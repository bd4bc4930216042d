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
    std::string row = "(";
    m_types.clear();
    m_indexSql.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            create += ", ";
            row += ", ";
        }
        const bool integer = columns[i].type == ColumnType::Integer;
        create += quotedSqlName(names[i]) + (integer ? " INTEGER" : " TEXT");
        row += "?";
        m_types.push_back(columns[i].type);
        // Links are joined to their categories by category_id.
        if (m_indexSql.empty() && integer && names[i] == "category_id")
            m_indexSql = "CREATE INDEX " + quotedSqlName(m_table + "_category_id") + " ON " +
                         quotedSqlName(m_table) + " (" + quotedSqlName(names[i]) + ")";
    }
    create += ")";
    row += ")";
    const std::string insert = "INSERT INTO " + quotedSqlName(m_table) + " VALUES ";
    // Rows made on several threads come many at a time: they go in several
    // to a statement, which saves SQLite most of its work per statement.
    const auto variables = static_cast<std::size_t>(sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    m_rowsPerInsert = std::max<std::size_t>(
        1, std::min<std::size_t>(kRowsPerInsert, columns.empty() ? 1 : variables / columns.size()));
    std::string insertMany = insert;
    for (std::size_t r = 0; r < m_rowsPerInsert; ++r)
        insertMany += (r ? ", " : "") + row;

    // The table is replaced in the transaction that holds the first rows:
    // until it commits, the earlier run's table stays as it was.
    exec("BEGIN IMMEDIATE", "write to");
    exec(("DROP TABLE IF EXISTS " + quotedSqlName(m_table)).c_str(), "replace the table " + m_table + " in");
    exec(create.c_str(), "create the table " + m_table + " in");
    if (sqlite3_prepare_v3(m_db, (insert + row).c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v3(m_db, insertMany.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_insertMany, nullptr) !=
            SQLITE_OK)
        fail("write to");
    m_rowsInTransaction = 0;
    m_transactionRows = kFirstTransactionRows;
}

// Text is bound where it lies (SQLITE_STATIC): it stays there until the
// row is inserted.
void DatabaseOutput::bind(sqlite3_stmt* statement, std::size_t parameter, FieldValue::Kind kind,
                          double number, std::string_view text) {
    const std::size_t column = parameter % m_types.size();
    const int at = static_cast<int>(parameter + 1);
    int rc;
    if (kind == FieldValue::Kind::Number && m_types[column] == ColumnType::Integer) {
        rc = std::nearbyint(number) == number && std::fabs(number) < 9.2e18
                 ? sqlite3_bind_int64(statement, at, static_cast<sqlite3_int64>(number))
                 : sqlite3_bind_double(statement, at, number);
    } else if (kind == FieldValue::Kind::String) {
        rc = sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    } else {
        // The text the data file would hold: a number in plain decimal, empty as "".
        m_number.clear();
        if (kind == FieldValue::Kind::Number) appendNumber(m_number, number);
        rc = sqlite3_bind_text(statement, at, m_number.data(), static_cast<int>(m_number.size()),
                               SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail("write to");
}

void DatabaseOutput::write(const std::vector<FieldValue>& values) {
    if (!m_insert) throw SaxError(ReadError::WriteFailed, "The database " + m_path + " is closed");
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(m_insert, i, values[i].kind(), values[i].number(), values[i].string());
    insertBound(m_insert, 1);
}

void DatabaseOutput::writeCellRows(const std::vector<RowCell>& cells, std::size_t columns) {
    if (!m_insert) throw SaxError(ReadError::WriteFailed, "The database " + m_path + " is closed");
    if (columns == 0) return;
    // A binding stays until it is replaced: a value that the row bound in
    // the same place before had too (the category of a run of links, a
    // title that repeats) is bound once. The text of an earlier call may be
    // gone, so each call binds afresh.
    const std::size_t rows = cells.size() / columns;
    std::size_t lastSingle = rows; // the row m_insert holds; rows: none yet
    std::size_t lastGroup = rows;  // the first row m_insertMany holds
    auto same = [](const RowCell& a, const RowCell& b) {
        return a.kind == b.kind && a.number == b.number && a.text.data() == b.text.data() &&
               a.text.size() == b.text.size();
    };
    std::size_t row = 0;
    while (row < rows) {
        // A group never runs past the end of the transaction, which commits
        // after the same rows whatever way they come.
        const std::size_t group = m_rowsPerInsert;
        if (group > 1 && rows - row >= group && m_rowsInTransaction + group <= m_transactionRows) {
            for (std::size_t p = 0; p < group * columns; ++p) {
                const RowCell& cell = cells[row * columns + p];
                if (lastGroup < rows && same(cells[lastGroup * columns + p], cell)) continue;
                bind(m_insertMany, p, cell.kind, cell.number, cell.text);
            }
            lastGroup = row;
            insertBound(m_insertMany, group);
            row += group;
            continue;
        }
        for (std::size_t i = 0; i < columns; ++i) {
            const RowCell& cell = cells[row * columns + i];
            if (lastSingle < rows && same(cells[lastSingle * columns + i], cell)) continue;
            bind(m_insert, i, cell.kind, cell.number, cell.text);
        }
        lastSingle = row;
        insertBound(m_insert, 1);
        row += 1;
    }
}

void DatabaseOutput::insertBound(sqlite3_stmt* statement, std::size_t rows) {
    if (sqlite3_step(statement) != SQLITE_DONE) fail("write to");
    sqlite3_reset(statement);
    m_rowsInTransaction += rows;
    if (m_rowsInTransaction >= m_transactionRows) {
        exec("COMMIT", "write to");
        exec("BEGIN IMMEDIATE", "write to");
        m_rowsInTransaction = 0;
        m_transactionRows = std::min(m_transactionRows * 2, kLongestTransactionRows);
    }
}

void DatabaseOutput::close() {
    if (!m_db) return;
    finalizeStatements();
    exec("COMMIT", "write to");
    if (!m_indexSql.empty()) exec(m_indexSql.c_str(), "index the table " + m_table + " in");
    shutDown();
}

void DatabaseOutput::abandon() noexcept {
    if (!m_db) return;
    finalizeStatements();
    // Every row written so far stays, as it does in a text file (a commit
    // that fails leaves the database as it was at the last one).
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    shutDown();
}

void DatabaseOutput::finalizeStatements() noexcept {
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_insertMany);
    m_insert = nullptr;
    m_insertMany = nullptr;
}

void DatabaseOutput::shutDown() noexcept {
    finalizeStatements();
    if (m_db) {
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
    m_db = nullptr;
}

} // namespace tallowby
