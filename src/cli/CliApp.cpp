/*
 * Runs one extraction job from the command line. parseArgs fills JobSettings either from a project
 * file or from --type/--in/--out and related options. runCli then drives one JobRunner through
 * prepare, the kind check and extract, in that order, and returns at the first step that fails
 * with that step's exit status. A SIGINT handler reaches the runner through a global so that
 * Ctrl-C asks it to stop. While extract runs, ProgressLine redraws the counts on standard error
 * from its own thread; messages go to standard error and the summary table to standard output.
 */
#include "cli/CliApp.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "BuildInfo.h"
#include "engine/ExtractionRunner.h"
#include "job/Job.h"
#include "job/JobRunner.h"
#include "job/ProjectFile.h"

namespace tallowby {

namespace {

// Written only by the handler; runCli reads it after the yes/no question to tell a Ctrl-C from a
// plain No.
volatile std::sig_atomic_t g_interrupted = 0;
// Set by runCli before sigaction installs the handler, so the handler only ever sees the runner
// that is running.
JobRunner* g_runner = nullptr;
// Ctrl-C is STOP: the run ends at its next element with every counted row written.
extern "C" void onInterrupt(int) {
    g_interrupted = 1;
    if (g_runner) g_runner->requestStopFromSignal();
}

// Messages from the job's texts use CR LF inside message boxes; a terminal wants LF.
std::string terminalText(const std::string& s) {
    // Drops every CR, so "a\r\nb" prints as "a\nb"; a lone CR vanishes as well.
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

void say(const std::string& text) {
    // std::endl flushes, so each message appears at once even while output is buffered.
    std::cerr << terminalText(text) << std::endl;
}
// The way forward under an error message, when there is one.
void sayHint(const std::string& hint) {
    // An empty hint prints nothing, not even a blank line.
    if (!hint.empty()) say(hint);
}

// Printed on standard output for --help, and on standard error after most argument errors.
const char* kUsage =
    "Usage: tallowby-cli JOB.mqp [--repair] [--threads N] [--yes] [--quiet]\n"
    "       tallowby-cli --type structure|content --in DUMP --out FILE\n"
    "                    [--fields LIST] [--filter TEXT] [--split N] [--repair] [--threads N]\n"
    "                    [--yes] [--quiet]\n"
    "       tallowby-cli --help | --version\n"
    "\n"
    "Converts an Open Directory RDF dump (plain or .gz) into TAB-separated files.\n"
    "  --fields LIST  comma-separated field names in output order; {name}=value adds\n"
    "                 a constant column (default: all fields of the dump type)\n"
    "  --filter TEXT  category path filter (structure: root to extract; content:\n"
    "                 text the category path must contain); * ? # [..] are wildcards\n"
    "  --split N      rows per output file (at least 1000)\n"
    "  --threads N    threads to parse on (default: the cores it may use; 1 parses\n"
    "                 on one thread); the output is the same either way\n"
    "  --repair       read bytes that are not UTF-8 as Windows-1252, drop characters\n"
    "                 XML forbids and escape a bare &, and say what was mended\n"
    "  --yes          answer Yes when asked whether to go on with a dump of unknown kind\n"
    "  --quiet        no progress display\n"
    "  --version      print the version and exit\n"
    "Exit status: 0 done, 2 invalid job or wrong dump, 3 parse or I/O error, 130 stopped.\n";

// threads keeps ExtractionRunner's default unless --threads replaces it.
struct Options {
    JobSettings job;
    bool haveJob = false;
    bool yes = false;
    bool quiet = false;
    bool repair = false;
    unsigned threads = ExtractionRunner::defaultThreads();
};

// Splits on commas and skips empty items, so "a,,b," yields a and b, and an empty list yields no
// fields. An item that starts with '{' and contains "}=" becomes a constant column: "{x}=a" finds
// "}=" at 2, giving name "{x}" and value "a". Any other item is a field name with an empty value.
FieldList parseFieldsOption(const std::string& list) {
    FieldList fields;
    std::size_t start = 0;
    // After a trailing comma, start equals size; substr then gives an empty item, which is skipped
    // before the break.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) {
            std::size_t close = item.find("}=");
            if (item[0] == '{' && close != std::string::npos)
                fields.push_back({item.substr(0, close + 1), item.substr(close + 2)});
            else
                fields.push_back({item, ""});
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

// Returns an exit status when the arguments do not make a job.
std::optional<int> parseArgs(int argc, char** argv, Options& o) {
    // These gather the values across the loop; project mode and dump mode are told apart only
    // after every argument is read.
    std::string type, in, out, filter, split, fields, project;
    bool haveFields = false, haveIn = false, haveOut = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        bool inlineValue = false;
        // Only arguments starting with "--" split at '=', so "--threads=4" becomes "--threads"
        // with value "4"; short forms such as -y never take an inline value.
        if (a.rfind("--", 0) == 0) {
            std::size_t eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                inlineValue = true;
            }
        }
        // Returns the inline value if there is one; otherwise it consumes the next argument by
        // advancing i, or returns nullopt at the end of argv.
        auto next = [&]() -> std::optional<std::string> {
            if (inlineValue) return value;
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        // Help and version end parsing at once with status 0, whatever arguments follow.
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--version") {
            std::cout << "tallowby-cli " << build::kVersionMajor << '.' << build::kVersionMinor << " (Build "
                      << build::kVersionBuild << ")\n";
            return 0;
        } else if (a == "--yes" || a == "-y") {
            o.yes = true;
        } else if (a == "--repair") {
            o.repair = true;
        } else if (a == "--quiet" || a == "-q") {
            o.quiet = true;
        } else if (a == "--threads") {
            auto v = next();
            char* end = nullptr;
            unsigned long n = v ? std::strtoul(v->c_str(), &end, 10) : 0;
            // end must land on the terminating zero, so "4x" is rejected, as are an empty value, 0
            // and anything above 256.
            if (!v || v->empty() || *end || n < 1 || n > 256) {
                std::cerr << "tallowby-cli: --threads needs a number from 1 to 256\n" << kUsage;
                return 2;
            }
            o.threads = static_cast<unsigned>(n);
        } else if (a == "--type" || a == "--in" || a == "--out" || a == "--fields" || a == "--filter" ||
                   a == "--split") {
            auto v = next();
            if (!v) {
                std::cerr << "tallowby-cli: " << a << " needs a value\n" << kUsage;
                return 2;
            }
            // A repeated option keeps its last value.
            if (a == "--type")
                type = *v;
            else if (a == "--in")
                in = *v, haveIn = true;
            else if (a == "--out")
                out = *v, haveOut = true;
            else if (a == "--fields")
                fields = *v, haveFields = true;
            else if (a == "--filter")
                filter = *v;
            else
                split = *v;
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            // A lone "-" is not caught here and is taken as the project file name.
            std::cerr << "tallowby-cli: unknown option " << a << "\n" << kUsage;
            return 2;
        } else if (project.empty()) {
            // The first bare argument is the project file; a second one is an error.
            project = a;
        } else {
            std::cerr << "tallowby-cli: more than one project file given\n" << kUsage;
            return 2;
        }
    }
    // The project form excludes the dump options; --threads, --yes, --quiet and --repair go with
    // either form.
    if (!project.empty()) {
        if (!type.empty() || haveIn || haveOut || haveFields || !filter.empty() || !split.empty()) {
            std::cerr << "tallowby-cli: give either a project file or --type/--in/--out, not both\n";
            return 2;
        }
        auto job = readProjectFile(project);
        if (!job) {
            std::cerr << kUnknownFormat << " " << project << "\n";
            return 2;
        }
        o.job = *job;
        resolveProjectPaths(o.job, project);
        // --repair turns repair on for a project that leaves it off.
        o.job.repair = o.job.repair || o.repair;
        return std::nullopt;
    }
    // With no project and no --type, as when run without arguments, only the usage is printed,
    // with status 2.
    if (type.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    if (type == "structure")
        o.job.dumpKind = DumpKind::Structure;
    else if (type == "content")
        o.job.dumpKind = DumpKind::Content;
    else {
        std::cerr << "tallowby-cli: --type must be structure or content, not " << type << "\n";
        return 2;
    }
    // --in and --out are copied even when absent; runner.prepare in runCli judges them.
    o.job.dumpPath = in;
    o.job.outputPath = out;
    o.job.filter = filter;
    o.job.splitText = split;
    // "--fields=" sets haveFields with an empty list, which gives no fields rather than the
    // defaults.
    o.job.fields = haveFields ? parseFieldsOption(fields) : defaultFields(o.job.dumpKind);
    o.job.repair = o.repair;
    return std::nullopt;
}

// The progress line on a terminal: the run's counts, the share of the dump
// read, the speed and the time left, redrawn four times a second from a
// thread of its own while the run goes on.
class ProgressLine {
  public:
    // Holds a reference, so the runner must outlive the line.
    explicit ProgressLine(const JobRunner& runner) : m_runner(runner) {}
    // Does nothing when start never ran.
    ~ProgressLine() { stop(); }

    void start() {
        // The thread holds the mutex except while waiting; each pass draws, then sleeps up to 250
        // ms or until stop notifies.
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (!m_done) {
                draw();
                m_wake.wait_for(lock, std::chrono::milliseconds(250));
            }
        });
    }
    // Draws the last state once more and ends the line.
    void stop() {
        // Returns at once without a newline when no thread was started (quiet, or no terminal), so
        // runCli can call stop unconditionally.
        if (!m_thread.joinable()) return;
        {
            std::lock_guard lock(m_mutex);
            // m_done is set under the mutex, so the thread cannot read it and then start waiting
            // between the set and the notify.
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
        // The draw after the join shows the final counts.
        draw();
        std::fputs("\n", stderr);
    }

  private:
    void draw() const {
        const JobRunner::Progress p = m_runner.progress();
        // The leading \r returns to the start of the line; the \x1b[K at the end erases what a
        // longer earlier line left.
        std::string line = "\rcurrent record:" + std::to_string(p.counts.recordsTotal) +
                           " found:" + std::to_string(p.counts.recordsFound) + " records";
        // Example: 50 MB of 200 MB read after 10 s gives 25.0%, a rate of 5.0 MB/s, and 150e6/5e6
        // = 30 s, shown as 0:00:30 left.
        if (p.totalBytes > 0) {
            double done = static_cast<double>(p.bytesRead);
            double total = static_cast<double>(p.totalBytes);
            char buf[128];
            std::snprintf(buf, sizeof buf, "  %5.1f%%", 100.0 * done / total);
            line += buf;
            // Waiting for half a second and some bytes avoids a zero rate and a wild first
            // estimate.
            if (p.elapsedSeconds > 0.5 && done > 0) {
                double rate = done / p.elapsedSeconds;
                // Adding 0.5 before truncating rounds to the nearest second.
                long left = static_cast<long>((total - done) / rate + 0.5);
                std::snprintf(buf, sizeof buf, "  %.1f MB/s  %ld:%02ld:%02ld left", rate / 1e6, left / 3600,
                              (left % 3600) / 60, left % 60);
                line += buf;
            }
        }
        line += "\x1b[K";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }

    const JobRunner& m_runner;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
};

void printSummary(const RunSummary& s) {
    std::string out;
    // One caption TAB value line per summary row, written in a single flush.
    for (const auto& [caption, value] : summaryRows(s))
        out += caption + "\t" + value + "\n";
    std::cout << out << std::flush;
}

bool askYes(const std::string& question) {
    // Without a terminal on standard input it answers No without asking; end of input is No; only
    // answers beginning with y or Y count as Yes.
    if (!isatty(STDIN_FILENO)) return false;
    std::cerr << terminalText(question) << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// A one-line message names its file after a colon; one of several lines
// gets the file on a line of its own, as the wrong-kind message does.
std::string withFile(const std::string& message, const std::string& path) {
    // Example: "Input missing" and "a.rdf" give "Input missing: a.rdf". A message with several
    // lines gets "\r\n(a.rdf)", which say turns into a line of its own.
    if (path.empty()) return message;
    if (message.find('\n') != std::string::npos) return message + "\r\n(" + path + ")";
    return message + ": " + path;
}

} // namespace

int runCli(int argc, char** argv) {
    Options o;
    // parseArgs yields 0 for help and version and 2 for bad arguments; nullopt means a job is
    // ready.
    if (auto status = parseArgs(argc, argv, o)) return *status;
    JobSettings& job = o.job;

    JobRunner runner;
    g_runner = &runner;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);

    // The checks run in the job window's order, each with its message.
    const std::string givenOut = job.outputPath;
    // givenOut is copied before prepare, so the message names the output path as given even if
    // prepare changes job.outputPath.
    if (auto bad = runner.prepare(job)) {
        // Only a missing input names the dump, and only a bad extension names the output; other
        // checks name no file.
        const std::string file = bad->check == ValidationCheck::InputMissing   ? job.dumpPath
                                 : bad->check == ValidationCheck::BadExtension ? givenOut
                                                                               : "";
        say(withFile(bad->message, file));
        return 2;
    }

    // Kind check: the probe ends the parse with its verdict.
    const JobRunner::CheckResult check = runner.checkKind(job);
    switch (check.outcome) {
    case JobRunner::CheckResult::Outcome::Verdict:
        break;
    case JobRunner::CheckResult::Outcome::NoVerdict:
        say(noVerdictMessage(job.dumpPath));
        return 2;
    case JobRunner::CheckResult::Outcome::Stopped:
        return 130; // Ctrl-C before a verdict: nothing written
    case JobRunner::CheckResult::Outcome::Failed:
        say(check.failure.message);
        say("(while checking the kind of " + job.dumpPath + ")");
        sayHint(check.failure.hint);
        return 3;
    }
    // Compares the requested kind with the probe's verdict.
    VerdictDecision decision = decideVerdict(job.dumpKind, check.verdict);
    switch (decision.action) {
    case VerdictAction::Run:
        break;
    case VerdictAction::WrongKind:
        say(decision.message);
        say("(" + job.dumpPath + ")");
        return 2;
    case VerdictAction::AskUnknown:
        // --yes goes on without asking; on a terminal a Yes goes on; No gives 2 and Ctrl-C gives
        // 130; without a terminal the message explains why, and the status is 2.
        if (o.yes) break;
        if (isatty(STDIN_FILENO)) {
            if (askYes(decision.message)) break;
            if (g_interrupted) return 130; // Ctrl-C at the question: stopped, nothing written
        } else {
            say(decision.message + "\r\nNo: not asked without a terminal; --yes goes on with " +
                job.dumpPath);
        }
        return 2;
    case VerdictAction::Nothing:
        // Nothing gives status 2 without a message.
        return 2;
    }

    // The extraction run.
    ProgressLine progress(runner);
    // The \r and escape codes suit only a terminal, so a redirected standard error gets no
    // progress.
    if (!o.quiet && isatty(STDERR_FILENO)) progress.start();
    const JobRunner::ExtractionResult run = runner.extract(job, o.threads);
    // Stopped before the repair notes and the summary, so those never land on the progress line.
    progress.stop();
    // The first mends, with their place, go to standard error.
    if (job.repair) {
        if (auto foreign = runner.repairForeignEncoding())
            say("Not repaired: " + job.dumpPath + " declares the encoding " + *foreign +
                " and is read as declared");
        for (const std::string& line : runner.repairNotes())
            say("Repaired at " + line);
    }
    switch (run.outcome) {
    case JobRunner::ExtractionResult::Outcome::Done:
        printSummary(runner.summary());
        return 0;
    case JobRunner::ExtractionResult::Outcome::Stopped:
        // A stop still prints the summary, since the counted rows are written; 130 follows the
        // shell's 128 plus SIGINT convention.
        printSummary(runner.summary());
        return 130;
    case JobRunner::ExtractionResult::Outcome::Failed:
        say(run.failure.message);
        say("(while reading " + job.dumpPath + ")");
        sayHint(run.failure.hint);
        return 3;
    }
    // Reached only for an outcome outside the cases above.
    return 3;
}

} // namespace tallowby
