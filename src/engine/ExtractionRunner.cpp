#include "engine/ExtractionRunner.h"

#include <sched.h>

#include <thread>

#include "engine/ContentExtractor.h"
#include "engine/ParallelParse.h"
#include "engine/SaxBinding.h"
#include "engine/StructureExtractor.h"

namespace tallowby {

ExtractionRunner::ExtractionRunner(Extractor& extractor, std::string path, Options options)
    : m_extractor(extractor), m_path(std::move(path)), m_options(options) {}

ExtractionRunner::~ExtractionRunner() = default;

unsigned ExtractionRunner::defaultThreads() {
    // The cores this process may run on (taskset, a container's CPU set),
    // not every core the machine has: more workers than cores only queue.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
    unsigned cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

std::uint64_t ExtractionRunner::bytesRead() const {
    return m_onOneThread.load(std::memory_order_relaxed) ? m_reader.bytesRead()
                                                         : m_bytesRead.load(std::memory_order_relaxed);
}

std::uint64_t ExtractionRunner::parsedBytes() const {
    return m_onOneThread.load(std::memory_order_relaxed) ? m_reader.parsedBytes()
                                                         : m_parsedBytes.load(std::memory_order_relaxed);
}

ReadOutcome ExtractionRunner::run() {
    m_onOneThread = false;
    m_bytesRead = 0;
    m_parsedBytes = 0;
    m_totalBytes = 0;
    m_oneThreadReason.clear();
    m_parallelRepaired.reset();
    m_parallelNotes.clear();
    if (m_options.threads <= 1) return runOneThread();

    // A missing or unreadable file fails here as on one thread, before anything is made.
    m_totalBytes = SaxReader::fileSize(m_path);
    ParallelParse::Options options;
    options.workers = m_options.threads;
    options.blockBytes = m_options.blockBytes;
    options.repair = m_options.repair;
    options.control = m_options.control;
    ParallelParse parallel(m_extractor, m_path, options, [&](std::uint64_t read, const RepairCounts&) {
        m_bytesRead.store(read, std::memory_order_relaxed);
        m_parsedBytes.store(read, std::memory_order_relaxed); // the blocks behind it are written
    });
    const ParallelParse::Outcome outcome = parallel.run();
    if (outcome == ParallelParse::Outcome::Done || outcome == ParallelParse::Outcome::Stopped) {
        if (m_options.repair) {
            m_parallelRepaired = parallel.repairCounts();
            m_parallelNotes = parallel.repairNotes();
        }
        return outcome == ParallelParse::Outcome::Done ? ReadOutcome::Done : ReadOutcome::Stopped;
    }
    // The one-thread parse takes over: from the start, or skipping the rows written.
    if (outcome == ParallelParse::Outcome::ResumeOneThread)
        m_extractor.writer().resume(parallel.rowsWritten());
    m_oneThreadReason = parallel.reason();
    return runOneThread();
}

ReadOutcome ExtractionRunner::runOneThread() {
    m_reader.setRepair(m_options.repair);
    m_reader.setChunkSize(m_options.chunkBytes);
    m_reader.setRunControl(m_options.control);
    // The element callbacks are made for the extractor's own class, so that
    // the calls into it are direct.
    if (auto* content = dynamic_cast<ContentExtractor*>(&m_extractor))
        bindHandler(m_reader, *content);
    else if (auto* structure = dynamic_cast<StructureExtractor*>(&m_extractor))
        bindHandler(m_reader, *structure);
    else
        bindHandler(m_reader, m_extractor);
    m_onOneThread = true;
    return m_reader.parseFile(m_path);
}

RepairCounts ExtractionRunner::repairCounts() const {
    if (m_parallelRepaired) return *m_parallelRepaired;
    return m_reader.repairCounts();
}

std::vector<RepairNote> ExtractionRunner::repairNotes() const {
    if (m_parallelRepaired) return m_parallelNotes;
    return m_reader.repairNotes();
}

std::optional<std::string> ExtractionRunner::repairForeignEncoding() const {
    // The run on several threads takes only documents that are UTF-8.
    if (m_parallelRepaired) return std::nullopt;
    return m_reader.repairForeignEncoding();
}

} // namespace tallowby
