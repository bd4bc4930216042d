#pragma once
// Reads a dump, plain or gzipped, in chunks on a thread of its own, one
// chunk ahead of the parser: decompressing a .gz dump, or copying a plain
// one from the page cache, then overlaps with the parse instead of adding
// to it. The parser takes chunks in order and hands each back when done.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <zlib.h>

namespace tallowby {

class ChunkReader {
public:
    // Opens the file; throws SaxError when it cannot be opened.
    ChunkReader(const std::string& path, std::size_t chunkSize);
    ~ChunkReader();
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk, empty at the end of the file; valid until the next
    // call. Throws SaxError when reading failed (a damaged .gz, an I/O error).
    std::string_view next();
    // File bytes (compressed bytes for .gz) behind the chunks taken so far.
    std::uint64_t offset() const { return m_offset; }

private:
    struct Slot {
        std::vector<char> data;
        std::size_t size = 0;
        std::uint64_t offset = 0;
        bool ready = false;
        bool end = false;
        std::string error;
    };
    void produce();

    std::string m_path;
    gzFile m_file = nullptr;
    Slot m_slots[2];
    int m_take = 0;         // the slot the parser takes next
    bool m_holding = false; // the parser still uses the slot before m_take
    bool m_stop = false;
    std::uint64_t m_offset = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_thread;
};

} // namespace tallowby
