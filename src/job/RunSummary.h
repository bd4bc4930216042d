#pragma once
// The values a run leaves behind and the ten rows the summary shows.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tallowby {

// How a run ended: through to the end of its dump, or stopped by the user.
enum class RunStatus { Done, Canceled };

// The status as the summary shows it: "Done" or "Canceled".
std::string runStatusText(RunStatus status);

struct RunSummary {
    std::string fileType; // the dump kind as the job window lists it
    std::string dumpPath;
    std::string outputPath; // data file 1, or the database as given (summaryRows masks a password)
    std::string filter;     // the trimmed filter, or "No"
    std::string splitFile;  // "Yes" or "No"
    std::uint64_t filesCreated = 0;
    std::uint64_t recordsTotal = 0;
    std::uint64_t recordsFound = 0;
    double totalSeconds = 0;
    RunStatus status = RunStatus::Done;
    // What the run mended in the dump ("12 bytes re-read as Windows-1252,
    // ..."), or why it mended nothing although asked to; empty otherwise,
    // and then the summary has no row for it.
    std::string repaired;
    // The first mends with their place ("line 46, column 30: ...").
    std::vector<std::string> repairNotes;
};

// "01 hour  02 minute  05 seconds": whole seconds, halves to even.
std::string formatTotalTime(double seconds);

// (caption, value) in the order the summary shows them.
std::vector<std::pair<std::string, std::string>> summaryRows(const RunSummary& s);

} // namespace tallowby
