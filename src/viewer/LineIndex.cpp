#include "viewer/LineIndex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tallowby {

namespace {

[[noreturn]] void failWithErrno(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), path);
}

// Owns a descriptor until it is handed over.
class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

  private:
    int m_fd;
};

// Reads up to n bytes; fewer only at the end of the file.
std::size_t readFully(int fd, char* buffer, std::size_t n, const std::string& path) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buffer + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            failWithErrno(errno, path);
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// Clears the scanning flag however the scan ends.
class ScanFlag {
  public:
    explicit ScanFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ScanFlag() { m_flag = false; }
    ScanFlag(const ScanFlag&) = delete;
    ScanFlag& operator=(const ScanFlag&) = delete;

  private:
    bool& m_flag;
};

} // namespace

LineIndex::LineIndex() = default;

LineIndex::~LineIndex() {
    reset();
}

void LineIndex::setBlockSize(std::size_t bytes) {
    m_blockSize = std::max<std::size_t>(bytes, 1);
}

void LineIndex::setProgress(Progress progress, std::chrono::milliseconds interval) {
    m_progress = std::move(progress);
    m_progressInterval = interval;
}

void LineIndex::clear() {
    if (m_scanning) throw std::logic_error("LineIndex cleared while it indexes a file");
    reset();
}

void LineIndex::reset() noexcept {
    m_loaded = false;
    decltype(m_blocks)().swap(m_blocks);
    m_lineCount = 0;
    m_length = 0;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

std::size_t LineIndex::indexMemory() const {
    return m_blocks.size() * kEntriesPerBlock * sizeof(std::uint64_t) +
           m_blocks.capacity() * sizeof(m_blocks[0]);
}

void LineIndex::recordLineEnd(std::uint64_t end) {
    const std::uint64_t slot = m_lineCount; // line m_lineCount + 1 is stored at slot m_lineCount
    if ((slot >> kEntriesShift) == m_blocks.size())
        m_blocks.push_back(std::make_unique_for_overwrite<std::uint64_t[]>(kEntriesPerBlock));
    m_blocks[slot >> kEntriesShift][slot & (kEntriesPerBlock - 1)] = end;
    ++m_lineCount;
}

std::uint64_t LineIndex::lineEnd(std::uint64_t k) const {
    if (k == 0) return 0;
    const std::uint64_t slot = k - 1;
    return m_blocks[slot >> kEntriesShift][slot & (kEntriesPerBlock - 1)];
}

std::uint64_t LineIndex::readFile(const std::string& path) {
    // The progress callback pumps events; a load started from there would
    // pull the table away from under this scan.
    if (m_scanning) throw std::logic_error("LineIndex::readFile called while it indexes a file");
    reset();
    ScanFlag scanning(m_scanning);

    // O_NONBLOCK keeps a FIFO from blocking the open; it does nothing to
    // regular files, the only kind indexed.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) failWithErrno(errno, path);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) failWithErrno(errno, path);
    if (S_ISDIR(st.st_mode)) failWithErrno(EISDIR, path);
    if (!S_ISREG(st.st_mode)) failWithErrno(EINVAL, path);
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    std::uint64_t length = static_cast<std::uint64_t>(st.st_size);
    const std::size_t blockSize = m_blockSize;
    auto buffer = std::make_unique_for_overwrite<char[]>(blockSize);
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastProgress = Clock::now();

    try {
        std::uint64_t position = 0;
        bool previousEndsWithCr = false;
        while (position < length) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, length - position));
            const std::size_t got = readFully(file.get(), buffer.get(), want, path);
            if (got == 0) {
                // The file shrank since its length was taken: it ends here.
                length = position;
                break;
            }
            const char* const begin = buffer.get();
            const char* const end = begin + got;
            const char* p = begin;
            // Every LF preceded by a CR ends a line, also when the CR closed
            // the previous block.
            while (p < end) {
                const char* lf =
                    static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (!lf) break;
                const bool afterCr = lf == begin ? previousEndsWithCr : lf[-1] == '\r';
                if (afterCr) recordLineEnd(position + static_cast<std::uint64_t>(lf - begin) + 1);
                p = lf + 1;
            }
            previousEndsWithCr = end[-1] == '\r';
            position += got;
            if (got < want) {
                length = position;
                break;
            }
            if (m_progress) {
                const Clock::time_point now = Clock::now();
                if (now - lastProgress >= m_progressInterval) {
                    lastProgress = now;
                    m_progress(position, length);
                }
            }
        }
        // Text after the last CR LF (or a file without any, or an empty
        // file) is one more line, ending at the end of the file.
        if (m_lineCount == 0 || lineEnd(m_lineCount) != length) recordLineEnd(length);
    } catch (...) {
        decltype(m_blocks)().swap(m_blocks);
        m_lineCount = 0;
        throw;
    }

    m_fd = file.release();
    m_path = path;
    m_length = length;
    m_loaded = length > 0;
    return m_lineCount;
}

bool LineIndex::range(std::uint64_t first, std::uint64_t count, std::uint64_t& begin, std::uint64_t& end,
                      std::uint64_t& last) const {
    if (!m_loaded || first < 1 || count < 1 || first > m_lineCount || count > m_lineCount - first + 1)
        return false;
    last = first + count - 1;
    begin = lineEnd(first - 1);
    end = lineEnd(last);
    return true;
}

std::string LineIndex::readRange(std::uint64_t begin, std::uint64_t length) const {
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t r = ::pread(m_fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(begin + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), m_path);
        }
        if (r == 0)
            throw std::system_error(std::make_error_code(std::errc::io_error),
                                    m_path + " (shorter than when it was read)");
        got += static_cast<std::size_t>(r);
    }
    return bytes;
}

std::string LineIndex::linesText(std::uint64_t first, std::uint64_t count, std::size_t maxBytes) const {
    std::uint64_t begin = 0, end = 0, last = 0;
    if (!range(first, count, begin, end, last)) return {};
    if (last < m_lineCount) {
        // Not the last line: the range's own CR LF is not part of its text.
        if (end - begin < 3) return {};
        end -= 2;
    }
    return readRange(begin, std::min<std::uint64_t>(end - begin, maxBytes));
}

std::string LineIndex::lineBytes(std::uint64_t first, std::uint64_t count) const {
    std::uint64_t begin = 0, end = 0, last = 0;
    if (!range(first, count, begin, end, last)) return {};
    return readRange(begin, end - begin);
}

} // namespace tallowby
