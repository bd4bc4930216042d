#include "JobRunner.h"

#include <chrono>

#include "KindProbe.h"
#include "SaxReader.h"

namespace tallowby {

// The running handler's link to the runner: between elements it asks
// whether to go on, and the probe's verdict ends the check.
class JobRunner::Pacer final : public JobCallbacks {
public:
    explicit Pacer(JobRunner& runner) : m_runner(runner) {}
    void pumpEvents() override {
        if (m_runner.shouldStop()) throw ParseStopped{};
    }
    void onVerdict(const std::string& reason) override {
        verdict = reason;
        throw ParseStopped{};
    }
    std::string verdict;

private:
    JobRunner& m_runner;
};

double JobRunner::steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

JobRunner::JobRunner(Clock clock) : m_clock(std::move(clock)) {}

JobRunner::~JobRunner() = default;

// ---- stop and pause --------------------------------------------------------------

bool JobRunner::shouldStop() {
    int state = m_state.load(std::memory_order_relaxed);
    if (state == Running) return false;
    if (state == Paused) {
        std::unique_lock lock(m_pauseMutex);
        // A stop stored from a signal handler notifies nobody: look again now and then.
        while ((state = m_state.load()) == Paused) m_resumed.wait_for(lock, std::chrono::milliseconds(50));
    }
    return state == Stopping;
}

void JobRunner::requestStop() {
    {
        std::lock_guard lock(m_pauseMutex);
        m_state.store(Stopping);
    }
    m_resumed.notify_all();
}

void JobRunner::requestStopFromSignal() { m_state.store(Stopping); }

void JobRunner::pause() {
    int expected = Running;
    m_state.compare_exchange_strong(expected, Paused);
}

void JobRunner::resume() { resumeFrom(Paused); }

void JobRunner::resumeFrom(int state) {
    {
        std::lock_guard lock(m_pauseMutex);
        m_state.compare_exchange_strong(state, Running);
    }
    m_resumed.notify_all();
}

bool JobRunner::stopRequested() const { return m_state.load() == Stopping; }

void JobRunner::clearStop() { resumeFrom(Stopping); }

// ---- what the front ends read -------------------------------------------------------

RunSummary JobRunner::summary() const {
    std::lock_guard lock(m_mutex);
    return m_summary;
}

JobRunner::Progress JobRunner::progress() const {
    std::lock_guard lock(m_mutex);
    Progress p;
    p.running = m_running;
    if (m_handler) p.counts = m_handler->counts();
    if (m_reader) {
        p.bytesRead = m_reader->bytesRead();
        p.totalBytes = m_reader->totalBytes();
        p.parsedBytes = m_reader->parsedBytes();
    }
    if (m_running) p.elapsedSeconds = m_clock() - m_startTime;
    return p;
}

std::string JobRunner::repairedCounts() const {
    std::lock_guard lock(m_mutex);
    return m_repairCounts ? repairSummary(*m_repairCounts, std::nullopt) : "";
}

std::vector<std::string> JobRunner::repairNotes() const {
    std::lock_guard lock(m_mutex);
    return m_repairNotes;
}

std::optional<std::string> JobRunner::repairForeignEncoding() const {
    std::lock_guard lock(m_mutex);
    return m_foreignEncoding;
}

// ---- the check and the run ---------------------------------------------------------

void JobRunner::begin(std::unique_ptr<SaxReader> reader, std::unique_ptr<DumpHandler> handler) {
    std::lock_guard lock(m_mutex);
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
}

JobRunner::Failure JobRunner::failureOf(const DumpHandler* handler, std::int32_t number,
                                        const std::string& description, bool repairing) const {
    Failure f;
    f.message = runErrorMessage(handler, number, description, m_clock() - m_startTime);
    f.hint = failureHint(handler, repairing);
    return f;
}

JobRunner::CheckResult JobRunner::checkKind(const JobSettings& job) {
    {
        std::lock_guard lock(m_mutex);
        describeJob(job, m_summary);
    }
    auto reader = std::make_unique<SaxReader>();
    if (m_chunkBytes) reader->setChunkSize(m_chunkBytes);
    // The kind check reads the head of a damaged dump mended as well.
    reader->setRepair(job.repair);
    auto probe = std::make_unique<KindProbe>();
    Pacer pacer(*this);
    probe->setCallbacks(&pacer);
    reader->setContentHandler(probe.get());
    reader->setErrorHandler(probe.get());
    SaxReader& in = *reader;
    const KindProbe& handler = *probe;
    begin(std::move(reader), std::move(probe));

    CheckResult result;
    try {
        in.parseFile(job.dumpPath);
        // The document ended before any verdict: an XML file, but not a dump.
        result.outcome = CheckResult::Outcome::NoVerdict;
    } catch (const ParseStopped&) {
        result.outcome = pacer.verdict.empty() ? CheckResult::Outcome::Stopped : CheckResult::Outcome::Verdict;
        result.verdict = pacer.verdict;
    } catch (const SaxError& e) {
        result.outcome = CheckResult::Outcome::Failed;
        result.failure = failureOf(&handler, e.number(), e.description(), job.repair);
    } catch (const std::exception& e) {
        result.outcome = CheckResult::Outcome::Failed;
        result.failure = failureOf(&handler, 0, e.what(), job.repair);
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
    auto reader = std::make_unique<SaxReader>();
    if (m_chunkBytes) reader->setChunkSize(m_chunkBytes);
    if (m_blockBytes) reader->setBlockSize(m_blockBytes);
    reader->setRepair(job.repair);
    // Blocks of the dump are parsed on every core; the rows are the same.
    reader->setThreads(threads ? threads : SaxReader::defaultThreads());
    Pacer pacer(*this);
    extractor->setCallbacks(&pacer);
    reader->setContentHandler(extractor.get());
    reader->setErrorHandler(extractor.get());
    SaxReader& in = *reader;
    Extractor& handler = *extractor;
    begin(std::move(reader), std::move(extractor));

    ExtractionResult result;
    try {
        in.parseFile(job.dumpPath);
        result.outcome = ExtractionResult::Outcome::Done;
    } catch (const ParseStopped&) {
        result.outcome = ExtractionResult::Outcome::Stopped;
    } catch (const SaxError& e) {
        result.outcome = ExtractionResult::Outcome::Failed;
        result.failure = failureOf(&handler, e.number(), e.description(), job.repair);
    } catch (const std::exception& e) {
        result.outcome = ExtractionResult::Outcome::Failed;
        result.failure = failureOf(&handler, 0, e.what(), job.repair);
    }
    // Every row made reaches the file, the last one whole, however the run ended.
    handler.finish();
    {
        std::lock_guard lock(m_mutex);
        if (job.repair) {
            m_repairNotes = repairNoteLines(in.repairNotes());
            m_foreignEncoding = in.repairForeignEncoding();
            m_repairCounts = in.repairCounts();
        }
        if (result.outcome != ExtractionResult::Outcome::Failed) {
            // The one place a run's summary gets its values.
            m_summary.status = result.outcome == ExtractionResult::Outcome::Done ? "Done" : "Canceled";
            m_summary.filesCreated = handler.filesCreated();
            m_summary.recordsTotal = handler.recordsTotal();
            m_summary.recordsFound = handler.recordsFound();
            m_summary.totalSeconds = m_clock() - m_startTime;
            m_summary.repaired = job.repair ? repairSummary(in.repairCounts(), m_foreignEncoding) : "";
            m_summary.repairNotes = m_repairNotes;
        }
    }
    end();
    return result;
}

} // namespace tallowby
