#pragma once
// Reads a dump, plain or gzipped, in chunks on a thread of its own, one
// chunk ahead of the parser: decompressing a .gz dump, or copying a plain
// one from the page cache, then overlaps with the parse instead of adding
// to it. The parser takes chunks in order and hands each back when done.
// When asked to, the same thread mends the bytes (InputRepair) before the
// parser sees them.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/DumpFile.h"
#include "engine/InputRepair.h"

namespace tallowby {

class ChunkReader {
  public:
    // Opens the file; throws SaxError when it cannot be opened. With repair,
    // every chunk passes through it first.
    ChunkReader(const std::string& path, std::size_t chunkSize, InputRepair* repair = nullptr);
    ~ChunkReader();
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk, empty at the end of the file; valid until the next
    // call. Throws SaxError when reading failed (a damaged .gz, an I/O error).
    std::string_view next();
    // File bytes (compressed bytes for .gz) behind the chunks taken so far.
    std::uint64_t offset() const { return m_offset; }
    // What the repair mended in the chunks taken so far.
    const RepairCounts& repairCounts() const { return m_repairCounts; }
    // How many of the repair's notes are of the chunks taken so far (it
    // notes the chunks it mends ahead of the parser too).
    std::size_t repairNotesTaken() const { return m_repairNotes; }

  private:
    struct Slot {
        std::vector<char> data;
        std::string mended;    // the repaired text, when it differs from data
        std::string_view view; // what the parser gets
        RepairCounts counts;   // the repair's counts once this chunk was mended
        std::size_t notes = 0; // and how many notes it had taken
        std::uint64_t offset = 0;
        bool ready = false;
        bool end = false;
        std::string error;
    };
    void produce();

    std::string m_path;
    std::unique_ptr<DumpFile> m_file;
    InputRepair* m_repair = nullptr;
    bool m_repairEnded = false; // the repair has given out what it held back
    RepairCounts m_repairCounts;
    std::size_t m_repairNotes = 0;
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
