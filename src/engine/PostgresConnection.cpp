#include "engine/PostgresConnection.h"

#include <libpq-fe.h>

#include "engine/PostgresUri.h"

namespace tallowby {

namespace {

// libpq prints the server's notices (such as "table does not exist,
// skipping" of DROP TABLE IF EXISTS) on stderr unless told otherwise.
void ignoreNotice(void*, const char*) {}

} // namespace

void PgResultDeleter::operator()(PGresult* r) const {
    PQclear(r);
}

std::string oneLine(std::string_view message) {
    std::string out;
    for (char c : message) {
        if (c == '\n' || c == '\t' || c == '\r') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

PostgresConnection::PostgresConnection(std::string_view uri) : m_uri(uri) {
    const std::string target = connectionUri(uri);
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    // Later keywords win over earlier ones: the URI's own settings (dbname
    // is expanded from it) override the defaults before it, and the text
    // always travels as UTF-8, which is what the dumps and outputs hold.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", "client_encoding",
                              nullptr};
    const char* values[] = {timeout.c_str(), "tallowby", target.c_str(), "UTF8", nullptr};
    m_conn = PQconnectdbParams(keywords, values, 1);
    if (m_conn) PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
}

PostgresConnection::~PostgresConnection() {
    PQfinish(m_conn);
}

bool PostgresConnection::ok() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

std::string PostgresConnection::where() const {
    // A URI libpq could not read names no database yet: it is shown itself.
    const char* db = m_conn ? PQdb(m_conn) : nullptr;
    if (!db || !*db) return maskedUri(m_uri);
    auto text = [](const char* s) { return std::string(s && *s ? s : "?"); };
    std::string host = text(PQhost(m_conn));
    return text(PQdb(m_conn)) + " on the server " + host + ", port " + text(PQport(m_conn));
}

std::string PostgresConnection::failure(const std::string& doing, std::string_view reason) const {
    std::string why = !reason.empty() ? oneLine(reason)
                      : m_conn        ? oneLine(PQerrorMessage(m_conn))
                                      : std::string("out of memory");
    if (why.empty()) why = "unknown error";
    why = hidePasswords(why, m_uri);
    return "Cannot " + doing + " the database " + where() + ": " + why;
}

bool PostgresConnection::exec(const std::string& sql) {
    PgResult r(PQexec(m_conn, sql.c_str()));
    return r && PQresultStatus(r.get()) == PGRES_COMMAND_OK;
}

} // namespace tallowby
