#include "engine/ChunkReader.h"

#include <algorithm>

#include <pthread.h>

#include "engine/SaxReader.h"

namespace tallowby {

ChunkReader::ChunkReader(const std::string& path, std::size_t chunkSize, InputRepair* repair)
    : m_path(path), m_repair(repair) {
    // The file reads (or inflates) straight into the chunk when asked for at
    // least twice its buffer; a buffer as large as a chunk would add a copy
    // of every byte.
    try {
        m_file = std::make_unique<DumpFile>(path, std::clamp<std::size_t>(chunkSize / 2, 8192, 1u << 20));
    } catch (const DumpFileError& e) {
        throw SaxError(ReadError::ReadFailed, e.what());
    }
    for (Slot& s : m_slots)
        s.data.resize(chunkSize);
    m_thread = std::thread([this] { produce(); });
    pthread_setname_np(m_thread.native_handle(), "tallowby-read");
}

ChunkReader::~ChunkReader() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    m_thread.join();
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
        std::string_view bytes;
        // An empty chunk tells the parser that the file has ended, so a
        // piece the repair held back whole is followed by the next read.
        do {
            std::size_t n = 0;
            s.error.clear();
            try {
                n = m_file->read(s.data.data(), s.data.size());
            } catch (const DumpFileError& e) {
                s.error = e.what();
            }
            bytes = std::string_view(s.data.data(), n);
            s.offset = m_file->fileOffset();
            s.end = n == 0;
            if (m_repair && s.error.empty() && !m_repairEnded) {
                // At the end of the file the repair gives out what it held back
                // (a sequence cut off by the end), in a chunk of its own.
                bytes = m_repair->repair(bytes, s.mended, s.end);
                if (s.end) m_repairEnded = true;
                if (!bytes.empty()) s.end = false;
                // The result may lie in the repair's own buffer, which its next
                // call reuses while the parser still reads this chunk.
                const char* own = s.data.data();
                const bool inData = bytes.data() >= own && bytes.data() <= own + s.data.size();
                if (!inData && bytes.data() != s.mended.data()) {
                    s.mended.assign(bytes);
                    bytes = s.mended;
                }
                s.counts = m_repair->counts();
                s.notes = m_repair->notes().size();
            }
        } while (bytes.empty() && !s.end && s.error.empty());
        s.view = bytes;
        bool last = (s.end && bytes.empty()) || !s.error.empty();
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
    if (!s.error.empty()) throw SaxError(ReadError::ReadFailed, s.error);
    m_offset = s.offset;
    if (m_repair) {
        m_repairCounts = s.counts;
        m_repairNotes = s.notes;
    }
    if (s.end) return {};
    m_holding = true;
    m_take ^= 1;
    return s.view;
}

} // namespace tallowby
