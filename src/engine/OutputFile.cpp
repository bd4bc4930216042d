/*
 * Buffered output in files, written by a writer thread while the caller fills the next buffer.
 * FileOps forwards each call to the system; OutputFile uses it to create the file, hands full
 * buffers to its writer through a mutex and a condition variable, and finishes by flushing,
 * stopping the thread and closing. m_busy marks a buffer in flight, and m_error keeps the first
 * failure, which later hand-overs rethrow. The name helpers derive header and part names from the
 * output path.
 */
#include "engine/OutputFile.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowby {

int FileOps::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t FileOps::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
int FileOps::close(int fd) {
    return ::close(fd);
}
int FileOps::truncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int FileOps::unlink(const char* path) {
    return ::unlink(path);
}

FileOps& systemFileOps() {
    static FileOps ops;
    return ops;
}

void OutputFile::fail(const char* action, int err) {
    throw SaxError(ReadError::WriteFailed,
                   std::string("Cannot ") + action + " " + m_path + ": " + std::strerror(err));
}

void OutputFile::create(const std::string& path) {
    abandon();
    m_path = path;
    int fd;
    // An open interrupted by a signal is retried; any other failure is thrown with its errno.
    do {
        fd = m_ops->open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("create", errno);
    m_fd = fd;
    m_committed = 0;
    m_error = 0;
    m_busy = false;
    m_stop = false;
    m_buffer.reserve(kBufferSize + 4096);
    // The thread starts only once m_fd and the state flags are set, since it reads them as soon as
    // it is woken.
    m_writer = std::thread([this] { writerLoop(); });
    pthread_setname_np(m_writer.native_handle(), "tallowby-write");
}

int OutputFile::writeAll(const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = m_ops->write(m_fd, p, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            // A write that returns 0 without an errno is reported as a full disk.
            int err = n < 0 ? errno : ENOSPC;
            // A buffer always ends on a line end: cut back what reached the
            // file of this one, so the file never ends in half a row.
            m_ops->truncate(m_fd, m_committed);
            return err;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // m_committed grows only once the whole buffer is in the file, so a later cut-back ends at a
    // buffer boundary.
    m_committed += static_cast<off_t>(data.size());
    return 0;
}

void OutputFile::writerLoop() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_cv.wait(lock, [this] { return m_busy || m_stop; });
        if (!m_busy) return; // stopped with nothing left to write
        lock.unlock();
        int err = m_error ? 0 : writeAll(m_inFlight); // after a failure the rest is dropped
        lock.lock();
        if (err && !m_error) m_error = err;
        m_inFlight.clear();
        m_busy = false;
        m_cv.notify_all();
    }
}

void OutputFile::submit() {
    if (m_fd < 0) {
        m_buffer.clear();
        fail("write", EBADF);
    }
    std::unique_lock lock(m_mutex);
    // Waiting for the writer keeps at most one buffer in flight; the swap hands the filled buffer
    // over without a copy and leaves the caller an empty string.
    m_cv.wait(lock, [this] { return !m_busy; });
    if (m_error) {
        m_buffer.clear();
        fail("write", m_error);
    }
    m_inFlight.swap(m_buffer);
    m_busy = true;
    m_cv.notify_all();
}

void OutputFile::finish(bool reportErrors) {
    if (m_fd < 0) return;
    int err = 0;
    const char* action = "write";
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_busy; });
        // The last partial buffer is written only if no earlier write failed, and finish waits for
        // it before telling the writer to stop.
        if (!m_buffer.empty() && !m_error) {
            m_inFlight.swap(m_buffer);
            m_busy = true;
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return !m_busy; });
        }
        m_buffer.clear();
        m_stop = true;
        m_cv.notify_all();
        err = m_error;
    }
    m_writer.join();
    int fd = m_fd;
    m_fd = -1;
    // A close error counts only when no write error came first; EINTR on close is not reported.
    if (m_ops->close(fd) != 0 && errno != EINTR && !err) {
        err = errno;
        action = "close";
    }
    if (err && reportErrors) fail(action, err);
}

void OutputFile::close() {
    finish(true);
}

void OutputFile::abandon() noexcept {
    try {
        finish(false);
    } catch (...) {
    }
}

std::string headerFileName(const std::string& outputPath) {
    // The last four characters are replaced: "links.txt" gives "links.dat", and a path shorter
    // than four characters gives just ".dat".
    return outputPath.substr(0, outputPath.size() >= 4 ? outputPath.size() - 4 : 0) + ".dat";
}

std::string dataFileName(const std::string& outputPath, std::uint64_t n) {
    if (n <= 1) return outputPath;
    std::size_t cut = outputPath.size() >= 4 ? outputPath.size() - 4 : 0;
    char digits[32];
    // Padded to five digits: n = 2 gives "links00002.txt", and n = 123456 keeps all six digits.
    std::snprintf(digits, sizeof digits, "%05llu", static_cast<unsigned long long>(n));
    return outputPath.substr(0, cut) + digits + outputPath.substr(cut);
}

void removeEarlierParts(const std::string& outputPath, FileOps& ops) {
    // Counting starts at 2 because part 1 is the output path itself.
    for (std::uint64_t n = 2;; ++n) {
        const std::string part = dataFileName(outputPath, n);
        struct stat st {};
        // Only files count: anything else ends the sequence, and a later
        // part of that name fails to be created with its own message.
        if (::lstat(part.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
        if (ops.unlink(part.c_str()) != 0)
            throw SaxError(ReadError::WriteFailed,
                           "Cannot remove " + part + ", a part of an earlier run: " + std::strerror(errno));
    }
}

void writeWholeFile(const std::string& path, std::string_view content, FileOps& ops) {
    OutputFile f(ops);
    f.create(path);
    f.write(content);
    f.close();
}

} // namespace tallowby
