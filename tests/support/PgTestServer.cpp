/*
 * Starts or finds the tests' PostgreSQL server and runs psql against it through run, which throws
 * std::runtime_error with the captured output on a nonzero exit. pgServerDir settles the server
 * folder once per process, and psql and PgDatabase both go through it, so the first query or
 * database triggers any server start.
 */
#include "PgTestServer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "TestSupport.h"

namespace tallowby::test {

namespace {

// Wraps s in single quotes for the shell; each quote inside closes the quoting, adds an escaped
// quote and reopens it, so O'Neil becomes 'O'\''Neil'.
std::string quoteForShell(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs a shell command; its standard output, or a throw with everything it
// printed when it fails.
std::string run(const std::string& command) {
    // Folding stderr into the pipe makes a failure's message carry everything the command printed.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) throw std::runtime_error("cannot run: " + command);
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    const int status = ::pclose(p);
    if (status != 0) throw std::runtime_error(command + " failed: " + out);
    return out;
}

// Stops the server at program exit only when dir was set, which happens only when this process
// started the server; dir is set before the start runs, so the stop is tried even if the start
// throws.
struct OwnServer {
    std::string dir;
    ~OwnServer() {
        if (!dir.empty())
            std::system(("bash " + quoteForShell(sourceDir() + "/scripts/pg-test-server.sh") + " stop " +
                         quoteForShell(dir))
                            .c_str());
    }
};

} // namespace

const std::string& pgServerDir() {
    static OwnServer own;
    static const std::string dir = [] {
        if (const char* d = std::getenv("TALLOWBY_PG_DIR"); d && *d) return std::string(d);
        own.dir = "/tmp/tallowby-pg-" + std::to_string(::getpid());
        run("bash " + quoteForShell(sourceDir() + "/scripts/pg-test-server.sh") + " start " +
            quoteForShell(own.dir) + " " + std::to_string(::getpid()));
        return own.dir;
    }();
    return dir;
}

std::string psql(const std::string& database, const std::string& sql) {
    std::string out = run("psql -X -At -v ON_ERROR_STOP=1 -h " + quoteForShell(pgServerDir()) + " -d " +
                          quoteForShell(database) + " -c " + quoteForShell(sql));
    return out;
}

PgDatabase::PgDatabase() {
    static std::atomic<int> counter{0};
    // The pid keeps names apart between processes sharing one server and the atomic counter keeps
    // them apart within one process: pid 4242's third database is test_4242_2.
    m_name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    psql("postgres", "DROP DATABASE IF EXISTS " + m_name);
    psql("postgres", "CREATE DATABASE " + m_name);
}

PgDatabase::~PgDatabase() {
    try {
        // FORCE ends sessions still connected; errors are dropped because the destructor must not
        // throw.
        psql("postgres", "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    } catch (...) {
        // The server may already be gone; its folder goes with it.
    }
}

std::string PgDatabase::uri() const {
    return "postgresql:///" + m_name + "?host=" + pgServerDir();
}

} // namespace tallowby::test
