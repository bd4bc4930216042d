#include "ChunkReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "SaxReader.h"

namespace tallowby {

ChunkReader::ChunkReader(const std::string& path, std::size_t chunkSize) : m_path(path) {
    errno = 0;
    m_file = gzopen(path.c_str(), "rb");
    if (!m_file)
        throw SaxError(kErrReadFailed, "Cannot open " + path + ": " + std::strerror(errno ? errno : EIO));
    gzbuffer(m_file, static_cast<unsigned>(std::clamp<std::size_t>(chunkSize, 8192, 1u << 20)));
    for (Slot& s : m_slots) s.data.resize(chunkSize);
    m_thread = std::thread([this] { produce(); });
}

ChunkReader::~ChunkReader() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    m_thread.join();
    gzclose_r(m_file);
}

void ChunkReader::produce() {
    int fill = 0;
    while (true) {
        Slot& s = m_slots[fill];
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [&] { return m_stop || !s.ready; });
            if (m_stop) return;
        }
        // The slot is the producer's alone until it is marked ready.
        int n = gzread(m_file, s.data.data(), static_cast<unsigned>(s.data.size()));
        int errnum = Z_OK;
        const char* what = gzerror(m_file, &errnum);
        s.error.clear();
        // A truncated .gz ends in Z_BUF_ERROR ("unexpected end of file").
        if (n < 0 || (errnum != Z_OK && errnum != Z_BUF_ERROR) || (n == 0 && errnum == Z_BUF_ERROR))
            s.error = "Cannot read " + m_path + ": " +
                      (errnum == Z_ERRNO ? std::string(std::strerror(errno)) : std::string(what ? what : ""));
        s.size = n > 0 ? static_cast<std::size_t>(n) : 0;
        long off = gzoffset(m_file);
        s.offset = off >= 0 ? static_cast<std::uint64_t>(off) : 0;
        s.end = n <= 0;
        bool last = s.end || !s.error.empty();
        {
            std::lock_guard lock(m_mutex);
            s.ready = true;
        }
        m_cv.notify_all();
        if (last) return;
        fill ^= 1;
    }
}

std::string_view ChunkReader::next() {
    std::unique_lock lock(m_mutex);
    if (m_holding) {
        // Hand back the chunk the parser has finished with.
        m_slots[m_take ^ 1].ready = false;
        m_holding = false;
        m_cv.notify_all();
    }
    Slot& s = m_slots[m_take];
    m_cv.wait(lock, [&] { return s.ready; });
    if (!s.error.empty()) throw SaxError(kErrReadFailed, s.error);
    m_offset = s.offset;
    if (s.end) return {};
    m_holding = true;
    m_take ^= 1;
    return {s.data.data(), s.size};
}

} // namespace tallowby
