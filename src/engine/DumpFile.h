#pragma once
// A dump file opened for reading, plain or gzipped: hands out the document's
// bytes, inflated with ISA-L when the file starts with the gzip magic, copied
// as they are otherwise. It reads the way zlib's gzread does, so a dump gives
// the same bytes and fails at the same point whichever reader takes it:
// concatenated members are read in order, bytes after a member that do not
// start another one are ignored, and a cut-off file first hands out what
// inflated before the cut.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct inflate_state;

namespace tallowby {

// The file cannot be opened or read, or its gzip data is damaged; what() is
// the whole message ("Cannot open PATH: reason", "Cannot read PATH: ...").
class DumpFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class DumpFile {
  public:
    // Bytes held for reads smaller than twice this, as gzbuffer sets it for
    // zlib: a read at least twice as large goes straight into the caller's
    // memory, a smaller one is served from a buffer filled twice as large.
    static constexpr std::size_t kDefaultBuffer = 8192;

    // Throws DumpFileError when the file cannot be opened.
    explicit DumpFile(const std::string& path, std::size_t bufferBytes = kDefaultBuffer);
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    // Up to size bytes of the document, fewer only at its end; 0 once it has
    // ended. Throws DumpFileError when the file cannot be read or its gzip data
    // is damaged or cut off; the bytes of the failing call are not handed out.
    std::size_t read(char* into, std::size_t size);
    // File bytes consumed so far (compressed bytes for gzip), for progress.
    std::uint64_t fileOffset() const;
    bool compressed() const { return m_compressed; }
    // The open file, for mapping a plain file into memory.
    int descriptor() const { return m_fd; }
    const std::string& path() const { return m_path; }

  private:
    enum class Mode { Look, Copy, Gzip };

    void fillInput();
    void look();
    void fetch();
    std::size_t inflateInto(char* out, std::size_t size);
    std::size_t readFile(char* into, std::size_t size);
    [[noreturn]] void failDamaged(int code);
    [[noreturn]] void failReading(int err);
    [[noreturn]] void failTruncated();
    [[noreturn]] void failWith(const std::string& fault);

    std::string m_path;
    int m_fd = -1;
    bool m_compressed = false;
    Mode m_mode = Mode::Look;
    std::size_t m_buffer; // see kDefaultBuffer
    std::unique_ptr<inflate_state> m_inflate;
    std::vector<unsigned char> m_in;   // compressed input
    unsigned char* m_inNext = nullptr; // input not yet given to the inflater
    std::size_t m_inAvail = 0;
    std::vector<char> m_out;         // output held for small reads
    const char* m_outNext = nullptr; // what is held, in m_out or m_in
    std::size_t m_outHave = 0;
    std::uint64_t m_fileRead = 0;    // bytes read from the file
    std::uint64_t m_memberStart = 0; // file offset of the member being inflated
    bool m_eof = false;              // the file has no more bytes
    bool m_sawMember = false;        // a gzip member came first
    bool m_cut = false;              // the gzip data ended inside a member
    std::string m_tail;              // bytes zlib decodes before a cut
    std::size_t m_tailAt = 0;
    int m_openErrno = 0;   // a read failure seen while opening
    std::string m_failure; // the message of an earlier failure
};

} // namespace tallowby
