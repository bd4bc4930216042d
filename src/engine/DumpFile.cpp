#include "engine/DumpFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

namespace tallowby {

namespace {

// Compressed input is read in pieces this large.
constexpr std::size_t kInputBytes = 256u << 10;
// isal_inflate counts output in 32 bits.
constexpr std::size_t kMostPerInflate = 1u << 30;

bool startsMember(const unsigned char* p, std::size_t n) {
    return n >= 2 && p[0] == 0x1f && p[1] == 0x8b;
}

// Stands in for zlib's own message when zlib finds nothing wrong where
// ISA-L does.
const char* isalFaultText(int code) {
    switch (code) {
    case ISAL_INVALID_BLOCK:
        return "invalid block type";
    case ISAL_INVALID_SYMBOL:
        return "invalid literal/length code";
    case ISAL_INVALID_LOOKBACK:
        return "invalid distance too far back";
    case ISAL_INVALID_WRAPPER:
        return "unknown header flags set";
    case ISAL_UNSUPPORTED_METHOD:
        return "unknown compression method";
    case ISAL_INCORRECT_CHECKSUM:
        return "incorrect data check";
    default:
        return "compressed data error";
    }
}

// What zlib makes of the member that starts at `offset`: its description of
// a fault there (empty when it finds none), and, with keepFrom, the output
// beyond the first keepFrom bytes up to where zlib stopped.
struct ZlibReplay {
    std::string fault;
    std::string tail;
};

ZlibReplay replayWithZlib(int fd, std::uint64_t offset, std::optional<std::uint64_t> keepFrom) {
    ZlibReplay replay;
    z_stream strm{};
    if (inflateInit2(&strm, 15 + 16) != Z_OK) return replay;
    std::vector<unsigned char> in(kInputBytes), out(64u << 10);
    int ret = Z_OK;
    while (ret == Z_OK || ret == Z_BUF_ERROR) {
        if (strm.avail_in == 0) {
            ssize_t got;
            do
                got = ::pread(fd, in.data(), in.size(), static_cast<off_t>(offset));
            while (got < 0 && errno == EINTR);
            if (got <= 0) break;
            offset += static_cast<std::uint64_t>(got);
            strm.next_in = in.data();
            strm.avail_in = static_cast<uInt>(got);
        }
        strm.next_out = out.data();
        strm.avail_out = static_cast<uInt>(out.size());
        const uLong before = strm.total_out;
        ret = inflate(&strm, Z_NO_FLUSH);
        if (keepFrom && strm.total_out > *keepFrom) {
            const uLong from = std::max<uLong>(before, *keepFrom);
            replay.tail.append(reinterpret_cast<const char*>(out.data()) + (from - before),
                               strm.total_out - from);
        }
    }
    if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_STREAM_ERROR)
        replay.fault = strm.msg ? strm.msg : "compressed data error";
    inflateEnd(&strm);
    return replay;
}

ssize_t readRetrying(int fd, void* into, std::size_t size) {
    ssize_t n;
    do
        n = ::read(fd, into, size);
    while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

DumpFile::DumpFile(const std::string& path, std::size_t bufferBytes)
    : m_path(path), m_buffer(std::max<std::size_t>(bufferBytes, 2)) {
    errno = 0;
    do
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) throw DumpFileError("Cannot open " + path + ": " + std::strerror(errno ? errno : EIO));
    m_in.resize(kInputBytes);
    m_inNext = m_in.data();
    // The first two bytes tell gzip from plain. A read failure here (a
    // folder, say) is what the first read reports, as it was with zlib.
    while (m_inAvail < 2 && !m_eof) {
        ssize_t n = readRetrying(m_fd, m_in.data() + m_inAvail, m_in.size() - m_inAvail);
        if (n < 0) {
            m_openErrno = errno ? errno : EIO;
            break;
        }
        if (n == 0) m_eof = true;
        m_inAvail += static_cast<std::size_t>(n);
        m_fileRead += static_cast<std::uint64_t>(n);
    }
    m_compressed = startsMember(m_inNext, m_inAvail);
}

DumpFile::~DumpFile() {
    if (m_fd >= 0) ::close(m_fd);
}

std::uint64_t DumpFile::fileOffset() const {
    return m_fileRead - m_inAvail;
}

std::size_t DumpFile::readFile(char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = readRetrying(m_fd, into + got, size - got);
        if (n < 0) failReading(errno);
        if (n == 0) {
            m_eof = true;
            break;
        }
        got += static_cast<std::size_t>(n);
        m_fileRead += static_cast<std::uint64_t>(n);
    }
    return got;
}

void DumpFile::fillInput() {
    if (m_eof) return;
    if (m_inAvail && m_inNext != m_in.data()) std::memmove(m_in.data(), m_inNext, m_inAvail);
    m_inNext = m_in.data();
    ssize_t n = readRetrying(m_fd, m_in.data() + m_inAvail, m_in.size() - m_inAvail);
    if (n < 0) failReading(errno);
    if (n == 0) m_eof = true;
    m_inAvail += static_cast<std::size_t>(n);
    m_fileRead += static_cast<std::uint64_t>(n);
}

void DumpFile::look() {
    while (m_inAvail < 2 && !m_eof)
        fillInput();
    if (m_inAvail == 0) return;
    if (startsMember(m_inNext, m_inAvail)) {
        if (!m_inflate) m_inflate = std::make_unique<inflate_state>();
        isal_inflate_init(m_inflate.get());
        m_inflate->crc_flag = ISAL_GZIP;
        m_memberStart = fileOffset();
        m_mode = Mode::Gzip;
        m_sawMember = true;
        // zlib judges the method and flag bytes as they arrive, where ISA-L
        // waits for the whole header and lets reserved flags pass.
        while (m_inAvail < 4 && !m_eof)
            fillInput();
        if (m_inAvail >= 3 && m_inNext[2] != 8) failDamaged(ISAL_UNSUPPORTED_METHOD);
        if (m_inAvail >= 4 && (m_inNext[3] & 0xe0)) failDamaged(ISAL_INVALID_WRAPPER);
        return;
    }
    if (m_sawMember) {
        // What follows a member without starting another is not part of the
        // document: zlib ignores it, and so do we.
        m_inAvail = 0;
        m_eof = true;
        return;
    }
    // A plain file: its first bytes are already here.
    m_outNext = reinterpret_cast<const char*>(m_inNext);
    m_outHave = m_inAvail;
    m_inAvail = 0;
    m_mode = Mode::Copy;
}

std::size_t DumpFile::inflateInto(char* out, std::size_t size) {
    inflate_state& st = *m_inflate;
    st.next_out = reinterpret_cast<std::uint8_t*>(out);
    st.avail_out = static_cast<std::uint32_t>(std::min(size, kMostPerInflate));
    const std::uint32_t asked = st.avail_out;
    do {
        if (m_tailAt < m_tail.size()) {
            const std::size_t n = std::min<std::size_t>(m_tail.size() - m_tailAt, st.avail_out);
            std::memcpy(st.next_out, m_tail.data() + m_tailAt, n);
            st.next_out += n;
            st.avail_out -= static_cast<std::uint32_t>(n);
            m_tailAt += n;
            if (m_tailAt == m_tail.size()) m_cut = true;
            break;
        }
        if (m_inAvail == 0) fillInput();
        st.next_in = m_inNext;
        st.avail_in = static_cast<std::uint32_t>(m_inAvail);
        const std::uint32_t outBefore = st.avail_out;
        const auto stateBefore = st.block_state;
        const auto bitsBefore = st.read_in_length;
        const int ret = isal_inflate(&st);
        const bool consumed = st.avail_in != m_inAvail;
        m_inNext = st.next_in;
        m_inAvail = st.avail_in;
        if (ret != ISAL_DECOMP_OK) failDamaged(ret);
        if (st.block_state == ISAL_BLOCK_FINISH) {
            m_mode = Mode::Look;
            break;
        }
        const bool moved = consumed || st.avail_out != outBefore || st.block_state != stateBefore ||
                           st.read_in_length != bitsBefore;
        if (m_eof && m_inAvail == 0 && !moved) {
            // The member is cut off. ISA-L keeps back the last codes that
            // zlib decodes from the bits left; what zlib adds is handed out
            // before the cut is reported, as it was.
            ZlibReplay replay = replayWithZlib(m_fd, m_memberStart, st.total_out);
            if (!replay.fault.empty()) failWith(replay.fault);
            m_tail = std::move(replay.tail);
            m_tailAt = 0;
            if (m_tail.empty()) {
                m_cut = true;
                break;
            }
        }
    } while (st.avail_out > 0);
    if (st.avail_out == 0 && m_mode == Mode::Gzip && (m_inAvail > 0 || st.read_in_length > 0)) {
        // zlib reads a member's end (and checks its trailer) even when the
        // output is already full; so that a damaged trailer fails in the same
        // read, give ISA-L the chance too.
        st.next_in = m_inNext;
        st.avail_in = static_cast<std::uint32_t>(m_inAvail);
        const int ret = isal_inflate(&st);
        m_inNext = st.next_in;
        m_inAvail = st.avail_in;
        if (ret != ISAL_DECOMP_OK) failDamaged(ret);
        if (st.block_state == ISAL_BLOCK_FINISH) m_mode = Mode::Look;
    }
    return asked - st.avail_out;
}

void DumpFile::fetch() {
    if (m_out.size() < 2 * m_buffer) m_out.resize(2 * m_buffer);
    do {
        switch (m_mode) {
        case Mode::Look:
            look();
            if (m_mode == Mode::Look) return;
            break;
        case Mode::Copy:
            m_outHave = readFile(m_out.data(), m_out.size());
            m_outNext = m_out.data();
            return;
        case Mode::Gzip:
            m_outHave = inflateInto(m_out.data(), m_out.size());
            m_outNext = m_out.data();
            break;
        }
    } while (m_outHave == 0 && !m_cut && (!m_eof || m_inAvail > 0 || m_mode == Mode::Gzip));
}

std::size_t DumpFile::read(char* into, std::size_t size) {
    if (!m_failure.empty()) throw DumpFileError(m_failure);
    if (m_openErrno) failReading(m_openErrno);
    std::size_t got = 0;
    while (size > 0) {
        std::size_t n;
        if (m_outHave > 0) {
            n = std::min(m_outHave, size);
            std::memcpy(into, m_outNext, n);
            m_outNext += n;
            m_outHave -= n;
        } else if (m_cut || (m_eof && m_inAvail == 0 && m_mode != Mode::Gzip)) {
            // Inside a member the inflater may still hold input; it tells a
            // cut-off member from a finished one.
            break;
        } else if (m_mode == Mode::Look || size < 2 * m_buffer) {
            // Small reads, and the start of each member, go through m_out.
            fetch();
            continue;
        } else if (m_mode == Mode::Copy) {
            n = readFile(into, size);
        } else {
            n = inflateInto(into, size);
        }
        into += n;
        size -= n;
        got += n;
    }
    if (got == 0 && m_cut) failTruncated();
    return got;
}

void DumpFile::failDamaged(int code) {
    // ISA-L tells only the kind of fault; the message names it in zlib's
    // words, as it always has, so zlib reads the member again up to the fault.
    std::string text = replayWithZlib(m_fd, m_memberStart, std::nullopt).fault;
    failWith(text.empty() ? isalFaultText(code) : text);
}

void DumpFile::failWith(const std::string& fault) {
    m_failure = "Cannot read " + m_path + ": " + m_path + ": " + fault;
    throw DumpFileError(m_failure);
}

void DumpFile::failReading(int err) {
    m_failure = "Cannot read " + m_path + ": " + std::strerror(err);
    throw DumpFileError(m_failure);
}

void DumpFile::failTruncated() {
    failWith("unexpected end of file");
}

} // namespace tallowby
