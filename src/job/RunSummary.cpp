/*
 * Turns a finished run's values into the summary's caption and value pairs, with counts as decimal
 * text, time as hours, minutes and seconds, and the output through maskedUri.
 */
#include "job/RunSummary.h"

#include <cmath>
#include <cstdio>

#include "engine/PostgresUri.h"

namespace tallowby {

std::string formatTotalTime(double seconds) {
    // nearbyint uses the current rounding mode, which is to-nearest-even.
    long long s = static_cast<long long>(std::nearbyint(seconds));
    // A negative duration shows as all zeros.
    if (s < 0) s = 0;
    // For 3725.5 seconds: s = 3726, h = 1, m = 126 / 60 = 2, r = 6.
    long long h = s / 3600, m = (s % 3600) / 60, r = (s % 3600) % 60;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%02lld hour  %02lld minute  %02lld seconds", h, m, r);
    return buf;
}

std::string runStatusText(RunStatus status) {
    switch (status) {
    case RunStatus::Done:
        return "Done";
    case RunStatus::Canceled:
        return "Canceled";
    }
    // Only a value outside both enumerators reaches here, giving an empty cell.
    return "";
}

std::vector<std::pair<std::string, std::string>> summaryRows(const RunSummary& s) {
    std::vector<std::pair<std::string, std::string>> rows{
        {"File Type", s.fileType},
        {"RDF File", s.dumpPath},
        {"Output", maskedUri(s.outputPath)}, // a password typed in a URI never shows
        {"Filter", s.filter},
        {"Split File", s.splitFile},
        {"Created File", std::to_string(s.filesCreated)},
        {"Total Record", std::to_string(s.recordsTotal)},
        {"Record Found", std::to_string(s.recordsFound)},
        {"Total Time", formatTotalTime(s.totalSeconds)},
        {"Status", runStatusText(s.status)},
    };
    // The Repaired row comes after Status, only when repaired holds text.
    if (!s.repaired.empty()) rows.emplace_back("Repaired", s.repaired);
    return rows;
}

} // namespace tallowby
