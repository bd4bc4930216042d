#pragma once
// An extraction run on several threads, writing exactly what the run on one
// thread writes.
//
// A splitter thread cuts the document into blocks of about a megabyte, each
// beginning at the start of a top-level record (a Topic or an ExternalPage
// at the start of a line). A plain dump is mapped into memory and cut in
// place; a gzipped one is inflated (DumpFile, ISA-L) into the blocks. Worker
// threads parse the blocks, each with a libxml2 parser of its own: a block
// after the first is read behind a copy of the document's root start tag
// (with its namespace declarations) and before a matching end tag.
//
// What a block's rows hold depends on the records before it (values a
// record inherits, link ids), so the workers first record what each
// element sets (BlockRows). The calling thread takes the blocks in order:
// it carries each block's effect forward (a few values), which tells the
// next block where it starts, and hands the block back to a worker to make
// its rows as text. It then writes the blocks' rows in order, counts, and
// asks the run's control between blocks. An output that takes its rows one
// by one (a database) gets them replayed on the calling thread instead.
//
// Anything the splitter cannot prove safe is left to the one-thread parse:
// a document it cannot read the start of (not UTF-8, a DOCTYPE, no root
// element), a block that fails to parse (a cut that was not at depth 1, or
// a real error), text between top-level records. When rows were written
// before that, the one-thread parse starts again from the beginning and
// writes only the rows after them, so errors keep their message, line and
// column, and the output is the same.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/InputRepair.h"

namespace tallowby {

class Extractor;
class RunControl;

class ParallelParse {
  public:
    struct Options {
        unsigned workers = 2;
        std::size_t blockBytes = 1u << 20;
        bool repair = false; // mend the blocks that fail to parse (InputRepair) and parse them again
        RunControl* control = nullptr; // asked between blocks (between records for a database)
    };
    // Called on the calling thread after each block: file bytes read behind
    // the blocks written so far (compressed bytes for .gz), and what the
    // repair mended in them.
    using Progress = std::function<void(std::uint64_t bytesRead, const RepairCounts& repaired)>;

    enum class Outcome {
        Done,           // the document is read to its end: every row is written
        Stopped,        // the control asked to stop: every row counted is written, the output still open
        FromTheStart,   // nothing was written: parse the document on one thread
        ResumeOneThread // rowsWritten() rows are written: parse on one thread, skipping them
    };

    ParallelParse(Extractor& extractor, std::string path, Options options, Progress progress);
    ~ParallelParse();
    ParallelParse(const ParallelParse&) = delete;
    ParallelParse& operator=(const ParallelParse&) = delete;

    // Runs the extraction. What the writer throws (a write that fails)
    // passes through, after the threads have stopped.
    Outcome run();

    std::uint64_t rowsWritten() const { return m_rowsWritten; }
    // Why the run went to one thread: empty after Done.
    const std::string& reason() const { return m_reason; }
    // With repair: what the repair mended in the blocks written, and its
    // first mends with their place in the document.
    const RepairCounts& repairCounts() const { return m_repaired; }
    const std::vector<RepairNote>& repairNotes() const { return m_repairNotes; }

    struct Shared;

  private:
    Extractor& m_extractor;
    std::string m_path;
    Options m_options;
    Progress m_progress;
    std::uint64_t m_rowsWritten = 0;
    std::string m_reason;
    RepairCounts m_repaired;
    std::vector<RepairNote> m_repairNotes;
};

} // namespace tallowby
