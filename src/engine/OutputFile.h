#pragma once
// Buffered output for the data and header files. Every system call goes
// through FileOps so tests can inject interrupted calls, short writes and a
// full disk; every failure names the file and the system's reason.
//
// A full buffer is handed to a writer thread while the next one fills, so
// the kernel's copying of a dump-sized output overlaps with the parse
// instead of adding to it. A write failure surfaces at the next hand-over
// or at close(); the file then ends at the last whole buffer written.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

#include "engine/SaxReader.h"

namespace tallowby {

class FileOps {
  public:
    virtual ~FileOps() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual int close(int fd);
    virtual int truncate(int fd, off_t length);
    virtual int unlink(const char* path);
};
FileOps& systemFileOps();

class OutputFile {
  public:
    static constexpr std::size_t kBufferSize = 1 << 20;

    explicit OutputFile(FileOps& ops = systemFileOps()) : m_ops(&ops) {}
    ~OutputFile() { abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates the file. Throws SaxError(ReadError::WriteFailed, ...).
    void create(const std::string& path);
    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }

    void write(std::string_view text) {
        if (m_buffer.size() + text.size() > kBufferSize) submit();
        m_buffer.append(text);
    }
    // Rows are built straight into the buffer (no copy of their own):
    // append one whole line to pending(), then call endLine(). The buffer
    // is written out only between lines, so a failed write can be cut back
    // to a line end.
    std::string& pending() { return m_buffer; }
    void endLine() {
        if (m_buffer.size() >= kBufferSize) submit();
    }
    // Whole lines made elsewhere, handed to the writer without a copy:
    // lines is taken and left empty (holding memory of an earlier buffer).
    void writeLines(std::string& lines) {
        if (!m_buffer.empty()) submit();
        m_buffer.swap(lines);
        lines.clear();
        submit();
    }
    // Writes what is buffered and closes; throws if any of it did not reach the file.
    void close();
    // Closes without throwing, still trying to write what is buffered:
    // used when a run is cut short, where every row already made is kept.
    void abandon() noexcept;

  private:
    void submit(); // hands m_buffer to the writer; throws on an earlier failure
    void finish(bool reportErrors);
    void writerLoop();
    int writeAll(const std::string& data); // 0 or the errno of the failure
    [[noreturn]] void fail(const char* action, int err);

    FileOps* m_ops;
    int m_fd = -1;
    std::string m_path;
    std::string m_buffer; // being filled by the caller

    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_inFlight; // being written by the writer
    bool m_busy = false;
    bool m_stop = false;
    int m_error = 0;       // errno of the first failed write
    off_t m_committed = 0; // bytes that reached the file, always whole lines
};

// Output names: the header beside the data ("links.txt" gives "links.dat"),
// and data file n, numbered from 2 with at least five digits
// ("links00002.txt"); data file 1 is the output path itself.
std::string headerFileName(const std::string& outputPath);
std::string dataFileName(const std::string& outputPath, std::uint64_t n);

// Removes the parts an earlier run left of this output: data files 2, 3...
// as long as they follow one another without a gap. A run that makes fewer
// parts than an earlier one must not leave old rows beside its own. Throws
// SaxError(ReadError::WriteFailed, ...) naming the part that cannot be removed.
void removeEarlierParts(const std::string& outputPath, FileOps& ops = systemFileOps());

// Writes a whole small file (the header) in one go.
void writeWholeFile(const std::string& path, std::string_view content, FileOps& ops = systemFileOps());

} // namespace tallowby
