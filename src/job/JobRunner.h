#pragma once
// One job's run, from the kind check to the values its summary shows, the
// same for the desktop program and the command line. A front end validates
// the job, then calls checkKind() and extract() on a thread of its choosing;
// from any other thread it reads progress() while they run, and stops or
// pauses the run. Nothing here calls back into the front end: a check or a
// run ends by returning what happened.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/RunControl.h"
#include "job/Job.h"
#include "job/RunSummary.h"

namespace tallowby {

class DumpHandler;
class ExtractionRunner;
class SaxReader;

class JobRunner {
  public:
    // Seconds on a steady clock; only differences are used. Called from the
    // thread that runs and from the one that reads progress().
    using Clock = std::function<double()>;
    static double steadySeconds();

    explicit JobRunner(Clock clock = steadySeconds);
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Before a check: the job's settings checked in order (the first that
    // fails is returned; a bad output ending also gets ".txt" appended to
    // the output path), then an existing output made writable.
    std::optional<ValidationFailure> prepare(JobSettings& job);

    // How a check or run failed: the message ("Error : ..." and the elapsed
    // seconds) and, for the common causes, a line to show under it.
    struct Failure {
        std::string message;
        std::string hint;
    };

    struct CheckResult {
        enum class Outcome { Verdict, NoVerdict, Stopped, Failed };
        Outcome outcome = Outcome::NoVerdict;
        std::optional<DumpVerdict> verdict; // Verdict
        Failure failure;                    // Failed
    };
    // Reads the head of the dump until the probe names its kind. The
    // summary gets the job's description.
    CheckResult checkKind(const JobSettings& job);

    struct ExtractionResult {
        enum class Outcome { Done, Stopped, Failed };
        Outcome outcome = Outcome::Done;
        Failure failure; // Failed
    };
    // Writes the job's output; threads 0 parses on every core the process
    // may use. Done and Stopped leave the summary's values (Stopped: every
    // counted row is on disk, the last line whole, and the status is
    // "Canceled"); Failed leaves the rows written before the failure.
    ExtractionResult extract(const JobSettings& job, unsigned threads = 0);

    // The values of the most recent check or run.
    RunSummary summary() const;

    // Where the running check or run stands (or the last one ended), from any thread.
    struct Progress {
        bool running = false;
        RunCounts counts;
        std::uint64_t bytesRead = 0;   // of the file (compressed bytes for .gz)
        std::uint64_t totalBytes = 0;  // the file's size
        std::uint64_t parsedBytes = 0; // how far the parse itself got
        double elapsedSeconds = 0;
    };
    Progress progress() const;

    // From any thread. A stop ends the check or run at its next element and
    // lasts until cleared: one asked for between a check and its run (Ctrl-C,
    // say) ends the run at once. A pause holds the run at its next element
    // until resume() or a stop.
    void requestStop();
    // Only stores: for a signal handler.
    void requestStopFromSignal() { m_control.requestStopFromSignal(); }
    void pause() { m_control.pause(); }
    void resume() { m_control.resume(); }
    bool stopRequested() const { return m_control.stopRequested(); }
    void clearStop() { m_control.reset(); }

    // After a run with repair on: the first mends with their place, the
    // encoding a dump declared that kept it from being repaired, and what
    // was mended as counts only, for a summary made elsewhere ("" when
    // nothing, or when repair was off).
    std::vector<std::string> repairNotes() const;
    std::optional<std::string> repairForeignEncoding() const;
    std::string repairedCounts() const;

    // Reader sizes, for tests that cut the input small.
    void setChunkSize(std::size_t bytes) { m_chunkBytes = bytes; }
    void setBlockSize(std::size_t bytes) { m_blockBytes = bytes; }

  private:
    // The failure of the exception being handled.
    Failure currentFailure(const DumpHandler* handler, bool repairing) const;
    void begin(std::unique_ptr<DumpHandler> handler, std::unique_ptr<SaxReader> reader,
               std::unique_ptr<ExtractionRunner> extraction);
    void end();

    Clock m_clock;
    std::size_t m_chunkBytes = 0;
    std::size_t m_blockBytes = 0;
    RunControl m_control;                 // the user's stop and pause
    RunControl* m_checkControl = nullptr; // the running check's own, which its verdict stops

    mutable std::mutex m_mutex; // guards what progress() and summary() read
    RunSummary m_summary;
    std::unique_ptr<DumpHandler> m_handler;
    std::unique_ptr<SaxReader> m_reader;            // the check's
    std::unique_ptr<ExtractionRunner> m_extraction; // the run's
    double m_startTime = 0;
    bool m_running = false;
    std::vector<std::string> m_repairNotes;
    std::optional<std::string> m_foreignEncoding;
    std::optional<RepairCounts> m_repairCounts;
};

} // namespace tallowby
