#pragma once
// Random access to the lines of a text file of any size without holding its
// text: readFile() scans the file once and records where every line ends;
// afterwards any run of lines is read straight from the file by position.
// The file stays open between reads.
//
// Lines end with the two bytes CR LF. A lone CR or a lone LF is an ordinary
// character of its line. A last line without CR LF still counts as a line,
// and an empty file counts one (empty) line.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallowby {

class LineIndex {
  public:
    // Called between blocks while a file is indexed, at most once per
    // interval: bytes scanned so far and the file's length. The viewer pumps
    // its events here. An exception thrown from it ends the scan and leaves
    // the index cleared.
    using Progress = std::function<void(std::uint64_t scanned, std::uint64_t length)>;

    static constexpr std::size_t kDefaultBlockSize = 4u << 20;

    LineIndex();
    ~LineIndex();
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;

    // Bytes read per block while indexing (at least 1).
    void setBlockSize(std::size_t bytes);
    void setProgress(Progress progress, std::chrono::milliseconds interval = std::chrono::milliseconds(15));

    // Forgets the previous file, indexes this one and returns its line count.
    // Throws std::system_error when the file cannot be opened or read; the
    // index is then empty and every read yields nothing.
    std::uint64_t readFile(const std::string& path);

    // The text of lines first .. first + count - 1 (1-based), joined by their
    // CR LF. The final CR LF of the range is left out, except when the range
    // ends with the file's last line, whose bytes are kept as they are. At
    // most maxBytes bytes are read; the rest of the range is left out.
    // Empty when nothing is loaded or the range is not inside the file.
    // Throws std::system_error when the file cannot be read any more.
    std::string linesText(std::uint64_t first, std::uint64_t count, std::size_t maxBytes = SIZE_MAX) const;
    // The raw bytes of those lines, every CR LF included.
    std::string lineBytes(std::uint64_t first, std::uint64_t count) const;

    // Length of the indexed file; 0 when nothing is loaded.
    std::uint64_t fileLength() const { return m_loaded ? m_length : 0; }
    std::uint64_t lineCount() const { return m_lineCount; }
    // True once a file of at least one byte has been indexed.
    bool loaded() const { return m_loaded; }
    // Memory held by the line table.
    std::size_t indexMemory() const;

    // Closes the file and empties the index.
    void clear();

  private:
    // Offset one past the end of line k (past its CR LF, or the file's
    // length for a last line without one); k = 0 gives 0.
    std::uint64_t lineEnd(std::uint64_t k) const;
    void recordLineEnd(std::uint64_t end);
    // Byte range of lines first..last, or false when it is not inside the file.
    bool range(std::uint64_t first, std::uint64_t count, std::uint64_t& begin, std::uint64_t& end,
               std::uint64_t& last) const;
    std::string readRange(std::uint64_t begin, std::uint64_t length) const;
    void reset() noexcept;

    // The table lives in fixed blocks, so it grows without ever copying
    // itself and never holds more than one partly filled block.
    static constexpr unsigned kEntriesShift = 16;
    static constexpr std::uint64_t kEntriesPerBlock = std::uint64_t{1} << kEntriesShift;
    std::vector<std::unique_ptr<std::uint64_t[]>> m_blocks;
    std::uint64_t m_lineCount = 0;
    std::uint64_t m_length = 0;
    bool m_loaded = false;
    bool m_scanning = false;
    int m_fd = -1;
    std::string m_path;

    std::size_t m_blockSize = kDefaultBlockSize;
    Progress m_progress;
    std::chrono::milliseconds m_progressInterval{15};
};

} // namespace tallowby
