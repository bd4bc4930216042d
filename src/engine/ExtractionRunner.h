#pragma once
// One extraction run of a dump into an extractor: on several threads when
// it may (ParallelParse), on one thread otherwise or when the parse on
// several gives up (then starting again from the start of the document and
// writing only the rows not yet written). The rows are the same either way.
//
// While the run goes, another thread may read bytesRead(), totalBytes() and
// the extractor's countsSnapshot(); everything else is read after run()
// has returned.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/InputRepair.h"
#include "engine/SaxReader.h"

namespace tallowby {

class Extractor;
class RunControl;

class ExtractionRunner {
  public:
    struct Options {
        unsigned threads = 1;              // 1: the one-thread parse
        bool repair = false;               // mend damaged input (InputRepair)
        std::size_t chunkBytes = 0;        // the one-thread parse's chunks; 0: the reader's default
        std::size_t blockBytes = 1u << 20; // the blocks of the parse on several threads
        RunControl* control = nullptr;     // asked between elements and records
    };

    ExtractionRunner(Extractor& extractor, std::string path, Options options);
    ~ExtractionRunner();
    ExtractionRunner(const ExtractionRunner&) = delete;
    ExtractionRunner& operator=(const ExtractionRunner&) = delete;

    // Runs the extraction: Done when the document ended (every row is
    // written and the output closed), Stopped when the control asked to stop
    // (every row counted is written; the extractor's finish() closes the
    // output). Throws SaxError when the run fails.
    ReadOutcome run();

    // Any thread, during the run: file bytes read behind the rows (compressed
    // bytes for .gz) and the file's size.
    std::uint64_t bytesRead() const;
    // How far the parse itself has got, in file bytes (see SaxReader::parsedBytes).
    std::uint64_t parsedBytes() const;
    std::uint64_t totalBytes() const { return m_totalBytes.load(std::memory_order_relaxed); }

    // After the run: what the repair mended in the bytes behind the rows, its
    // first mends with their place, and the encoding a document declared
    // that kept it from being repaired.
    RepairCounts repairCounts() const;
    std::vector<RepairNote> repairNotes() const;
    std::optional<std::string> repairForeignEncoding() const;
    // Why the run went to one thread although it was given several (empty
    // when it did not).
    const std::string& oneThreadReason() const { return m_oneThreadReason; }

    // The default number of threads: the cores this process may run on.
    static unsigned defaultThreads();

  private:
    ReadOutcome runOneThread();

    Extractor& m_extractor;
    std::string m_path;
    Options m_options;
    SaxReader m_reader;
    std::atomic<bool> m_onOneThread{false};
    std::atomic<std::uint64_t> m_bytesRead{0}; // while on several threads
    std::atomic<std::uint64_t> m_parsedBytes{0};
    std::atomic<std::uint64_t> m_totalBytes{0};
    // What the repair mended on several threads: behind the rows written
    // when the run was stopped, in the whole document when it was done.
    std::optional<RepairCounts> m_parallelRepaired;
    std::vector<RepairNote> m_parallelNotes;
    std::string m_oneThreadReason;
};

} // namespace tallowby
