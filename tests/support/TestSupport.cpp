/*
 * Backs the test helpers: TempDir makes a unique folder with mkdtemp and removes it with all its
 * contents when destroyed, the file helpers move whole contents in binary mode and throw
 * std::runtime_error on failure, and the folder lookups prefer the environment over built-in
 * defaults.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace tallowby::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tallowby-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    // The error_code overloads keep the destructor from throwing; adding owner rights first lets
    // read-only entries be removed.
    std::error_code ec;
    // Tests make files read-only on purpose; give them back before removing.
    for (auto& e : std::filesystem::recursive_directory_iterator(m_path, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Checked after writing, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeGzip(const std::string& path, const std::string& content) {
    gzFile f = gzopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    gzwrite(f, content.data(), static_cast<unsigned>(content.size()));
    gzclose(f);
}

std::string sourceDir() {
    const char* s = std::getenv("TALLOWBY_SOURCE_DIR");
    return s ? s : TALLOWBY_SOURCE_DIR_DEFAULT;
}

std::string binaryDir() {
    const char* s = std::getenv("TALLOWBY_BINARY_DIR");
    return s ? s : TALLOWBY_BINARY_DIR_DEFAULT;
}

} // namespace tallowby::test
