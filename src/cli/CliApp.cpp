#include "CliApp.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <time.h>
#include <unistd.h>

#include "BuildInfo.h"
#include "Job.h"
#include "KindProbe.h"
#include "ProjectFile.h"
#include "SaxReader.h"

namespace tallowby {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void onInterrupt(int) { g_interrupted = 1; }

struct CancelRequested {};

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Coarse clock for the per-element check: a few nanoseconds a read.
double coarseSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Messages from the job's texts use CR LF inside message boxes; a terminal wants LF.
std::string terminalText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

void say(const std::string& text) { std::cerr << terminalText(text) << std::endl; }
// The way forward under an error message, when there is one.
void sayHint(const std::string& hint) {
    if (!hint.empty()) say(hint);
}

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

struct Options {
    JobSettings job;
    bool haveJob = false;
    bool yes = false;
    bool quiet = false;
    bool repair = false;
    unsigned threads = SaxReader::defaultThreads();
};

FieldList parseFieldsOption(const std::string& list) {
    FieldList fields;
    std::size_t start = 0;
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
    std::string type, in, out, filter, split, fields, project;
    bool haveFields = false, haveIn = false, haveOut = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        bool inlineValue = false;
        if (a.rfind("--", 0) == 0) {
            std::size_t eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                inlineValue = true;
            }
        }
        auto next = [&]() -> std::optional<std::string> {
            if (inlineValue) return value;
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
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
            if (a == "--type") type = *v;
            else if (a == "--in") in = *v, haveIn = true;
            else if (a == "--out") out = *v, haveOut = true;
            else if (a == "--fields") fields = *v, haveFields = true;
            else if (a == "--filter") filter = *v;
            else split = *v;
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            std::cerr << "tallowby-cli: unknown option " << a << "\n" << kUsage;
            return 2;
        } else if (project.empty()) {
            project = a;
        } else {
            std::cerr << "tallowby-cli: more than one project file given\n" << kUsage;
            return 2;
        }
    }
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
    if (type.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    if (type == "structure") o.job.dumpKind = DumpKind::Structure;
    else if (type == "content") o.job.dumpKind = DumpKind::Content;
    else {
        std::cerr << "tallowby-cli: --type must be structure or content, not " << type << "\n";
        return 2;
    }
    o.job.dumpPath = in;
    o.job.outputPath = out;
    o.job.filter = filter;
    o.job.splitText = split;
    o.job.fields = haveFields ? parseFieldsOption(fields) : defaultFields(o.job.dumpKind);
    o.job.repair = o.repair;
    return std::nullopt;
}

// The command line's stand-in for the job window: progress on a terminal, Ctrl-C as
// STOP, and the probe's verdict ending the kind check.
class CliCallbacks final : public JobCallbacks {
public:
    bool progress = false;
    const SaxReader* reader = nullptr;
    const DumpHandler* handler = nullptr;
    double startTime = 0;
    std::string verdict;

    void refreshProgress() override {
        if (!progress || !handler) return;
        double now = monotonicSeconds();
        double elapsed = now - startTime;
        std::string line = "\rcurrent record:" + std::to_string(handler->recordsTotal()) + " found:" +
                           std::to_string(handler->recordsFound()) + " records";
        if (reader && reader->totalBytes() > 0) {
            double done = static_cast<double>(reader->bytesRead());
            double total = static_cast<double>(reader->totalBytes());
            char buf[128];
            std::snprintf(buf, sizeof buf, "  %5.1f%%", 100.0 * done / total);
            line += buf;
            if (elapsed > 0.5 && done > 0) {
                double rate = done / elapsed;
                long left = static_cast<long>((total - done) / rate + 0.5);
                std::snprintf(buf, sizeof buf, "  %.1f MB/s  %ld:%02ld:%02ld left", rate / 1e6, left / 3600,
                              (left % 3600) / 60, left % 60);
                line += buf;
            }
        }
        line += "\x1b[K";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        m_shown = true;
    }

    void pumpEvents() override {
        if (g_interrupted) throw CancelRequested{};
        if (!progress) return;
        double now = coarseSeconds();
        if (now - m_lastRefresh >= 0.25) {
            m_lastRefresh = now;
            refreshProgress();
        }
    }

    void onVerdict(const std::string& reason) override {
        verdict = reason;
        throw ParseStopped{};
    }

    void endProgress() {
        if (m_shown) std::fputs("\n", stderr);
        m_shown = false;
    }

private:
    double m_lastRefresh = 0;
    bool m_shown = false;
};

void printSummary(const RunSummary& s) {
    std::string out;
    for (const auto& [caption, value] : summaryRows(s)) out += caption + "\t" + value + "\n";
    std::cout << out << std::flush;
}

bool askYes(const std::string& question) {
    if (!isatty(STDIN_FILENO)) return false;
    std::cerr << terminalText(question) << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// A one-line message names its file after a colon; one of several lines
// gets the file on a line of its own, as the wrong-kind message does.
std::string withFile(const std::string& message, const std::string& path) {
    if (path.empty()) return message;
    if (message.find('\n') != std::string::npos) return message + "\r\n(" + path + ")";
    return message + ": " + path;
}

} // namespace

int runCli(int argc, char** argv) {
    Options o;
    if (auto status = parseArgs(argc, argv, o)) return *status;
    JobSettings& job = o.job;

    struct sigaction sa{};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);

    // The checks run in the job window's order, each with its message.
    const std::string givenOut = job.outputPath;
    if (auto bad = validateJob(job)) {
        const std::string file = bad->check == ValidationCheck::InputMissing   ? job.dumpPath
                                : bad->check == ValidationCheck::BadExtension ? givenOut
                                                                               : "";
        say(withFile(bad->message, file));
        return 2;
    }

    makeOutputWritable(job.outputPath);

    CliCallbacks callbacks;
    callbacks.progress = !o.quiet && isatty(STDERR_FILENO);
    SaxReader reader;
    // The kind check reads the head of a damaged dump mended as well.
    reader.setRepair(job.repair);

    // Kind check: the probe ends the parse with its verdict.
    {
        double start = monotonicSeconds();
        KindProbe probe;
        probe.setCallbacks(&callbacks);
        reader.setContentHandler(&probe);
        reader.setErrorHandler(&probe);
        try {
            reader.parseFile(job.dumpPath);
        } catch (const ParseStopped&) {
        } catch (const SaxError& e) {
            say(runErrorMessage(&probe, e.number(), e.description(), monotonicSeconds() - start));
            say("(while checking the kind of " + job.dumpPath + ")");
            sayHint(failureHint(&probe, job.repair));
            return 3;
        } catch (const std::exception& e) {
            say(runErrorMessage(&probe, 0, e.what(), monotonicSeconds() - start));
            say("(while checking the kind of " + job.dumpPath + ")");
            return 3;
        }
    }
    if (callbacks.verdict.empty()) {
        say(noVerdictMessage(job.dumpPath));
        return 2;
    }
    VerdictDecision decision = decideVerdict(job.dumpKind, callbacks.verdict);
    switch (decision.action) {
    case VerdictAction::Run: break;
    case VerdictAction::WrongKind:
        say(decision.message);
        say("(" + job.dumpPath + ")");
        return 2;
    case VerdictAction::AskUnknown:
        if (o.yes) break;
        if (isatty(STDIN_FILENO)) {
            if (askYes(decision.message)) break;
            if (g_interrupted) return 130; // Ctrl-C at the question: stopped, nothing written
        } else {
            say(decision.message + "\r\nNo: not asked without a terminal; --yes goes on with " + job.dumpPath);
        }
        return 2;
    case VerdictAction::Nothing: return 2;
    }

    // The extraction run.
    reader.setThreads(o.threads);
    RunSummary summary;
    std::unique_ptr<Extractor> handler = makeExtractor(job, summary);
    double start = monotonicSeconds();
    callbacks.startTime = start;
    callbacks.reader = &reader;
    callbacks.handler = handler.get();
    handler->setCallbacks(&callbacks);
    reader.setContentHandler(handler.get());
    reader.setErrorHandler(handler.get());
    auto fillCounters = [&] {
        summary.filesCreated = handler->filesCreated();
        summary.recordsTotal = handler->recordsTotal();
        summary.recordsFound = handler->recordsFound();
        summary.totalSeconds = monotonicSeconds() - start;
        summary.repaired = repairSummary(reader.repairCounts(), reader.repairForeignEncoding());
    };
    // The first mends, with their place, go to standard error.
    auto reportRepairs = [&] {
        if (!job.repair) return;
        if (auto foreign = reader.repairForeignEncoding())
            say("Not repaired: " + job.dumpPath + " declares the encoding " + *foreign + " and is read as declared");
        for (const std::string& line : repairNoteLines(reader.repairNotes())) say("Repaired at " + line);
    };
    try {
        reader.parseFile(job.dumpPath);
    } catch (const CancelRequested&) {
        handler->finish();
        fillCounters();
        callbacks.refreshProgress();
        callbacks.endProgress();
        reportRepairs();
        summary.status = RunStatus::Canceled;
        printSummary(summary);
        return 130;
    } catch (const SaxError& e) {
        callbacks.endProgress();
        reportRepairs();
        say(runErrorMessage(handler.get(), e.number(), e.description(), monotonicSeconds() - start));
        say("(while reading " + job.dumpPath + ")");
        sayHint(failureHint(handler.get(), job.repair));
        return 3;
    } catch (const std::exception& e) {
        callbacks.endProgress();
        say(runErrorMessage(handler.get(), 0, e.what(), monotonicSeconds() - start));
        say("(while reading " + job.dumpPath + ")");
        return 3;
    }
    fillCounters();
    callbacks.refreshProgress();
    callbacks.endProgress();
    reportRepairs();
    summary.status = RunStatus::Done;
    printSummary(summary);
    return 0;
}

} // namespace tallowby
