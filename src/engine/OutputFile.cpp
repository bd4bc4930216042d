#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tallowby {

int FileOps::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileOps::write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int FileOps::close(int fd) { return ::close(fd); }
int FileOps::truncate(int fd, off_t length) { return ::ftruncate(fd, length); }

FileOps& systemFileOps() {
    static FileOps ops;
    return ops;
}

void OutputFile::fail(const char* action, int err) {
    throw SaxError(kErrWriteFailed, std::string("Cannot ") + action + " " + m_path + ": " + std::strerror(err));
}

void OutputFile::create(const std::string& path) {
    abandon();
    m_path = path;
    int fd;
    do {
        fd = m_ops->open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("create", errno);
    m_fd = fd;
    m_committed = 0;
    m_buffer.reserve(kBufferSize);
}

void OutputFile::flush() {
    const char* p = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0) {
        if (m_fd < 0) fail("write", EBADF);
        ssize_t n = m_ops->write(m_fd, p, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            int err = n < 0 ? errno : ENOSPC;
            // A buffer always ends on a line end: cut back what reached the
            // file of this one, so the file never ends in half a row.
            m_ops->truncate(m_fd, m_committed);
            m_buffer.clear();
            fail("write", err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    m_committed += static_cast<off_t>(m_buffer.size());
    m_buffer.clear();
}

void OutputFile::close() {
    if (m_fd < 0) return;
    try {
        flush();
    } catch (...) {
        m_ops->close(m_fd);
        m_fd = -1;
        throw;
    }
    int fd = m_fd;
    m_fd = -1;
    if (m_ops->close(fd) != 0 && errno != EINTR) fail("close", errno);
}

void OutputFile::abandon() noexcept {
    if (m_fd < 0) return;
    try {
        flush();
    } catch (...) {
    }
    if (m_fd >= 0) m_ops->close(m_fd);
    m_fd = -1;
    m_buffer.clear();
}

void writeWholeFile(const std::string& path, std::string_view content, FileOps& ops) {
    OutputFile f(ops);
    f.create(path);
    f.write(content);
    f.close();
}

} // namespace tallowby
