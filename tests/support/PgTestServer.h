#pragma once
// The tests' own PostgreSQL server (scripts/pg-test-server.sh): the one
// ctest starts for the whole run (TALLOWBY_PG_DIR names its folder), or,
// for a test program run by hand, one started for this process and
// stopped when it ends. Each test works in a database of its own, so tests
// that run at once never meet.

#include <string>

namespace tallowby::test {

// The server's folder, which holds its Unix socket. Starts the server on
// first use when ctest has not. Throws std::runtime_error when it cannot.
const std::string& pgServerDir();

// Runs psql -X -At on the database with the SQL and returns what it
// printed (rows one per line, columns split by "|"). Throws
// std::runtime_error with psql's message when psql fails.
std::string psql(const std::string& database, const std::string& sql);

// A new empty database on the server, dropped again at the end of the test.
class PgDatabase {
  public:
    PgDatabase();
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const std::string& name() const { return m_name; }
    // postgresql:///NAME?host=DIR: the database as an output or viewer URI.
    std::string uri() const;
    std::string query(const std::string& sql) const { return psql(m_name, sql); }

  private:
    std::string m_name;
};

} // namespace tallowby::test
