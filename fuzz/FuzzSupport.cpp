/*
 * Output files live in memory as strings keyed by path, with each open descriptor mapped to its
 * path under one mutex; the checks read them back through files() and openCount(). A per-process
 * scratch folder holds each input dump. splitInput and chunkSizeFor decode the option byte that
 * leads every input. checkFailed, and the libxml2 handlers that call it, turn a failed check or
 * stray library output into an abort.
 */
#include "FuzzSupport.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tallowby::fuzz {

// Only O_TRUNC among the flags matters, and the mode is ignored. Opening a path that does not
// exist yet creates it empty. Two opens of one path give two descriptors that write into the same
// string.
int MemoryFiles::open(const char* path, int flags, mode_t) {
    std::lock_guard lock(m_mutex);
    std::string& content = m_files[path];
    if (flags & O_TRUNC) content.clear();
    int fd = m_next++;
    m_open[fd] = path;
    return fd;
}

ssize_t MemoryFiles::write(int fd, const void* data, std::size_t size) {
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(fd);
    if (it == m_open.end()) {
        errno = EBADF;
        return -1;
    }
    // There is no file offset: every write appends at the end of the string, even after a
    // truncate.
    m_files[it->second].append(static_cast<const char*>(data), size);
    return static_cast<ssize_t>(size);
}

int MemoryFiles::close(int fd) {
    std::lock_guard lock(m_mutex);
    // Closing an unknown or already closed descriptor fails with EBADF, and the file's content
    // stays either way.
    if (m_open.erase(fd) == 0) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

int MemoryFiles::truncate(int fd, off_t length) {
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(fd);
    // A negative length is refused with EBADF as well. A larger length pads the string with zero
    // bytes.
    if (it == m_open.end() || length < 0) {
        errno = EBADF;
        return -1;
    }
    m_files[it->second].resize(static_cast<std::size_t>(length));
    return 0;
}

std::map<std::string, std::string> MemoryFiles::files() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can read it while writer threads go on.
    return m_files;
}

std::size_t MemoryFiles::openCount() const {
    std::lock_guard lock(m_mutex);
    return m_open.size();
}

void MemoryFiles::clear() {
    std::lock_guard lock(m_mutex);
    // m_next is kept, so descriptor numbers go on rising across inputs.
    m_files.clear();
    m_open.clear();
}

ScratchFolder& ScratchFolder::instance() {
    static ScratchFolder folder;
    return folder;
}

ScratchFolder::ScratchFolder() {
    // Memory-backed when the system has it: every input is written once.
    std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    // libFuzzer ends its processes without running destructors (a crash, a
    // fork-mode job that ran out of time): sweep the folders of processes
    // that are gone, known by the process id in the name.
    std::error_code ec;
    const std::string prefix = "tallowby-fuzz-";
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // A name with no number after the prefix parses as 0 and is skipped by the owner > 0 test.
        // Only ESRCH (no such process) removes a folder; one whose owner is alive but another
        // user's is kept.
        pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
    }
    m_path = (base / (prefix + std::to_string(getpid()))).string();
    // Clears a folder left by an earlier process with the same id.
    std::filesystem::remove_all(m_path, ec);
    if (!std::filesystem::create_directory(m_path, ec)) checkFailed("scratch", "cannot create " + m_path);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string ScratchFolder::writeInput(std::string_view bytes, const char* name) {
    std::string path = m_path + "/" + name;
    // Each call overwrites the previous input at the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) checkFailed("scratch", "cannot write " + path);
    return path;
}

void ScratchFolder::empty() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

Options splitInput(const std::uint8_t* data, std::size_t size) {
    Options o;
    if (size == 0) return o;
    o.bits = data[0];
    // An input of one byte gives an empty dump.
    o.dump = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
    return o;
}

std::size_t chunkSizeFor(std::uint8_t bits) {
    static constexpr std::size_t kSizes[4] = {0, 5, 64, 1024}; // 0: the reader's default
    // The low two bits pick the size: bits 0x06 gives index 2, so 64-byte chunks.
    return kSizes[bits & 3];
}

void checkFailed(const char* target, const std::string& what) {
    std::fprintf(stderr, "\n%s: check failed: %s\n", target, what.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {
void onStrayText(void*, const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    // A null format prints as empty, and text beyond 511 characters is cut off.
    std::vsnprintf(buf, sizeof buf, format ? format : "", args);
    va_end(args);
    checkFailed("libxml2", std::string("printed outside the reader: ") + buf);
}
void onStrayError(void*, xmlErrorPtr err) {
    checkFailed("libxml2",
                std::string("reported outside the reader: ") + (err && err->message ? err->message : "?"));
}
} // namespace

void trapLibraryOutput() {
    xmlInitParser();
    // Both handlers are installed with a null context, so they apply to the whole process.
    xmlSetGenericErrorFunc(nullptr, onStrayText);
    xmlSetStructuredErrorFunc(nullptr, onStrayError);
}

} // namespace tallowby::fuzz
