#include "job/JobRunner.h"

#include <chrono>

#include "engine/ExtractionRunner.h"
#include "engine/KindProbe.h"
#include "engine/SaxReader.h"

namespace tallowby {

double JobRunner::steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

JobRunner::JobRunner(Clock clock) : m_clock(std::move(clock)) {}

JobRunner::~JobRunner() = default;

void JobRunner::requestStop() {
    m_control.requestStop();
    // A running check has a control of its own, which its verdict stops.
    std::lock_guard lock(m_mutex);
    if (m_checkControl) m_checkControl->requestStop();
}

// ---- what the front ends read -------------------------------------------------------

RunSummary JobRunner::summary() const {
    std::lock_guard lock(m_mutex);
    return m_summary;
}

JobRunner::Progress JobRunner::progress() const {
    std::lock_guard lock(m_mutex);
    Progress p;
    p.running = m_running;
    if (m_handler) p.counts = m_handler->countsSnapshot();
    if (m_extraction) {
        p.bytesRead = m_extraction->bytesRead();
        p.totalBytes = m_extraction->totalBytes();
        p.parsedBytes = m_extraction->parsedBytes();
    } else if (m_reader) {
        p.bytesRead = m_reader->bytesRead();
        p.totalBytes = m_reader->totalBytes();
        p.parsedBytes = m_reader->parsedBytes();
    }
    if (m_running) p.elapsedSeconds = m_clock() - m_startTime;
    return p;
}

std::vector<std::string> JobRunner::repairNotes() const {
    std::lock_guard lock(m_mutex);
    return m_repairNotes;
}

std::optional<std::string> JobRunner::repairForeignEncoding() const {
    std::lock_guard lock(m_mutex);
    return m_foreignEncoding;
}

std::string JobRunner::repairedCounts() const {
    std::lock_guard lock(m_mutex);
    return m_repairCounts ? repairSummary(*m_repairCounts, std::nullopt) : "";
}

// ---- the check and the run ---------------------------------------------------------

void JobRunner::begin(std::unique_ptr<DumpHandler> handler, std::unique_ptr<SaxReader> reader,
                      std::unique_ptr<ExtractionRunner> extraction) {
    std::lock_guard lock(m_mutex);
    // The runner goes before the handler it reads into.
    m_extraction = std::move(extraction);
    m_reader = std::move(reader);
    m_handler = std::move(handler);
    m_repairNotes.clear();
    m_foreignEncoding.reset();
    m_repairCounts.reset();
    m_startTime = m_clock();
    m_running = true;
}

void JobRunner::end() {
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_checkControl = nullptr;
}

JobRunner::Failure JobRunner::currentFailure(const DumpHandler* handler, bool repairing) const {
    // Called while an exception is handled: a read error or any other
    // failure of the standard kind becomes the message; anything else goes on.
    Failure f;
    const double seconds = m_clock() - m_startTime;
    try {
        throw;
    } catch (const SaxError& e) {
        f.message = runErrorMessage(handler, e.error(), e.description(), seconds);
    } catch (const std::exception& e) {
        f.message = runErrorMessage(handler, std::nullopt, e.what(), seconds);
    }
    f.hint = failureHint(handler, repairing);
    return f;
}

std::optional<ValidationFailure> JobRunner::prepare(JobSettings& job) {
    if (auto failure = validateJob(job)) return failure;
    makeOutputWritable(job.outputPath);
    return std::nullopt;
}

JobRunner::CheckResult JobRunner::checkKind(const JobSettings& job) {
    {
        std::lock_guard lock(m_mutex);
        describeJob(job, m_summary);
    }
    // The probe stops the check at its verdict through a control of the
    // check's own, which leaves the user's for the run.
    RunControl checkControl;
    if (m_control.stopRequested()) checkControl.requestStop();
    auto reader = std::make_unique<SaxReader>();
    if (m_chunkBytes) reader->setChunkSize(m_chunkBytes);
    // The kind check reads the head of a damaged dump mended as well.
    reader->setRepair(job.repair);
    reader->setRunControl(&checkControl);
    auto probe = std::make_unique<KindProbe>();
    probe->setRunControl(&checkControl);
    reader->setContentHandler(probe.get());
    reader->setErrorHandler(probe.get());
    SaxReader& in = *reader;
    const KindProbe& handler = *probe;
    begin(std::move(probe), std::move(reader), nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_checkControl = &checkControl;
    }

    CheckResult result;
    try {
        const ReadOutcome read = in.parseFile(job.dumpPath);
        if (handler.verdict()) {
            result.outcome = CheckResult::Outcome::Verdict;
            result.verdict = handler.verdict();
        } else {
            // The document ended before any verdict: an XML file, but not a dump.
            result.outcome = read == ReadOutcome::Stopped ? CheckResult::Outcome::Stopped
                                                          : CheckResult::Outcome::NoVerdict;
        }
    } catch (...) {
        result.outcome = CheckResult::Outcome::Failed;
        result.failure = currentFailure(&handler, job.repair);
    }
    end();
    return result;
}

JobRunner::ExtractionResult JobRunner::extract(const JobSettings& job, unsigned threads) {
    RunSummary summary;
    std::unique_ptr<Extractor> extractor = makeExtractor(job, summary);
    {
        std::lock_guard lock(m_mutex);
        m_summary = summary;
    }
    ExtractionRunner::Options options;
    // Blocks of the dump are parsed on every core; the rows are the same.
    options.threads = threads ? threads : ExtractionRunner::defaultThreads();
    options.repair = job.repair;
    options.chunkBytes = m_chunkBytes;
    if (m_blockBytes) options.blockBytes = m_blockBytes;
    options.control = &m_control;
    auto extraction = std::make_unique<ExtractionRunner>(*extractor, job.dumpPath, options);
    ExtractionRunner& run = *extraction;
    Extractor& handler = *extractor;
    begin(std::move(extractor), nullptr, std::move(extraction));

    ExtractionResult result;
    try {
        result.outcome = run.run() == ReadOutcome::Done ? ExtractionResult::Outcome::Done
                                                        : ExtractionResult::Outcome::Stopped;
    } catch (...) {
        result.outcome = ExtractionResult::Outcome::Failed;
        result.failure = currentFailure(&handler, job.repair);
    }
    // Every row made reaches the file, the last one whole, however the run ended.
    handler.finish();
    {
        std::lock_guard lock(m_mutex);
        if (job.repair) {
            m_repairNotes = repairNoteLines(run.repairNotes());
            m_foreignEncoding = run.repairForeignEncoding();
            m_repairCounts = run.repairCounts();
        }
        if (result.outcome != ExtractionResult::Outcome::Failed) {
            // The one place a run's summary gets its values.
            m_summary.status =
                result.outcome == ExtractionResult::Outcome::Done ? RunStatus::Done : RunStatus::Canceled;
            m_summary.filesCreated = handler.filesCreated();
            m_summary.recordsTotal = handler.recordsTotal();
            m_summary.recordsFound = handler.recordsFound();
            m_summary.totalSeconds = m_clock() - m_startTime;
            m_summary.repaired = job.repair ? repairSummary(*m_repairCounts, m_foreignEncoding) : "";
            m_summary.repairNotes = m_repairNotes;
        }
    }
    end();
    return result;
}

} // namespace tallowby
