#pragma once
// One job's run, from the kind check to the values its summary shows, the
// same for the desktop program and the command line. A front end validates
// the job, then calls checkKind() and extract() on a thread of its choosing;
// from any other thread it reads progress() while they run, and stops or
// pauses the run. Nothing here calls back into the front end: a check or a
// run ends by returning what happened.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Job.h"
#include "RunSummary.h"

namespace tallowby {

class DumpHandler;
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

    // How a check or run failed: the message ("Error : ..." and the elapsed
    // seconds) and, for the common causes, a line to show under it.
    struct Failure {
        std::string message;
        std::string hint;
    };

    struct CheckResult {
        enum class Outcome { Verdict, NoVerdict, Stopped, Failed };
        Outcome outcome = Outcome::NoVerdict;
        std::string verdict; // Verdict: "ISSTRUCTURE", "ISCONTENT" or "ISUNKNOWN"
        Failure failure;     // Failed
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

    // Where the running check or run stands, from any thread.
    struct Progress {
        bool running = false;
        RunCounts counts;
        std::uint64_t bytesRead = 0;   // of the file (compressed bytes for .gz)
        std::uint64_t totalBytes = 0;  // the file's size
        std::uint64_t parsedBytes = 0; // how far the parse itself got
        double elapsedSeconds = 0;
    };
    Progress progress() const;
    // What the repair of the last extraction mended, as counts only, for a
    // summary made elsewhere ("" when nothing, or when repair was off).
    std::string repairedCounts() const;

    // From any thread. A stop ends the check or run at its next element;
    // a pause holds it there until resume() or a stop.
    void requestStop();
    // Only stores: for a signal handler.
    void requestStopFromSignal();
    void pause();
    void resume();
    bool stopRequested() const;
    // A stop lasts until cleared: one asked for between a check and its run
    // (Ctrl-C, say) ends the run at once.
    void clearStop();

    // After a run with repair on: the first mends with their place, and the
    // encoding a dump declared that kept it from being repaired.
    std::vector<std::string> repairNotes() const;
    std::optional<std::string> repairForeignEncoding() const;

    // Reader sizes, for tests that cut the input small.
    void setChunkSize(std::size_t bytes) { m_chunkBytes = bytes; }
    void setBlockSize(std::size_t bytes) { m_blockBytes = bytes; }

    class Pacer; // what the running handler consults between elements

private:
    enum State : int { Running = 0, Paused = 1, Stopping = 2 };
    // Between elements: waits while paused; true when the run must end.
    bool shouldStop();
    void resumeFrom(int state);
    Failure failureOf(const DumpHandler* handler, std::int32_t number, const std::string& description,
                      bool repairing) const;
    void begin(std::unique_ptr<SaxReader> reader, std::unique_ptr<DumpHandler> handler);
    void end();

    Clock m_clock;
    std::size_t m_chunkBytes = 0;
    std::size_t m_blockBytes = 0;
    std::atomic<int> m_state{Running};
    mutable std::mutex m_pauseMutex;
    std::condition_variable m_resumed;

    mutable std::mutex m_mutex; // guards what progress() and summary() read
    RunSummary m_summary;
    std::unique_ptr<SaxReader> m_reader;
    std::unique_ptr<DumpHandler> m_handler;
    double m_startTime = 0;
    bool m_running = false;
    std::vector<std::string> m_repairNotes;
    std::optional<std::string> m_foreignEncoding;
    std::optional<RepairCounts> m_repairCounts;
};

} // namespace tallowby
