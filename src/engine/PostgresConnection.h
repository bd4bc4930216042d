#pragma once
// One connection to a PostgreSQL database given by a URI, for the output
// that writes a table and for the viewer that pages one. A server that is
// down or does not answer fails within kConnectTimeoutSeconds (unless the
// URI sets its own connect_timeout); every failure is told with the
// database and the server it concerns, never the password, and libpq's
// reason.

#include <memory>
#include <string>
#include <string_view>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace tallowby {

class PostgresConnection {
  public:
    static constexpr int kConnectTimeoutSeconds = 5;

    // Connects; ok() tells whether it did. A password the URI shows as
    // "***" is left to libpq's own sources.
    explicit PostgresConnection(std::string_view uri);
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    bool ok() const;
    PGconn* handle() const { return m_conn; }

    // "Cannot DOING the database DB on the server HOST, port PORT: REASON",
    // the reason being libpq's last error (or the one given).
    std::string failure(const std::string& doing, std::string_view reason = {}) const;
    // The database and server as messages name them: "DB on the server HOST, port PORT".
    std::string where() const;

    // Runs a command that returns no rows; false (see failure()) when it fails.
    bool exec(const std::string& sql);

  private:
    PGconn* m_conn = nullptr;
    std::string m_uri; // as given: libpq's reasons may quote it, and are cleaned of its passwords
};

// libpq's message as one line: no trailing line end, inner line ends and
// tabs as single spaces.
std::string oneLine(std::string_view message);

// A result freed at the end of its scope.
struct PgResultDeleter {
    void operator()(PGresult* r) const;
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

} // namespace tallowby
