/*
 * Builds the summary's caption and value pairs from a RunSummary whose counts and time are
 * doubles; counts go through formatNumber and time through formatTotalTime.
 */
#include "Summary.h"

#include <cmath>
#include <cstdio>

#include "NumberText.h"

namespace tallowby {

std::string formatTotalTime(double seconds) {
    // nearbyint uses the current rounding mode, which is to-nearest-even.
    long long s = static_cast<long long>(std::nearbyint(seconds));
    // Negative durations show as all zeros.
    if (s < 0) s = 0;
    // For 59.5 seconds: s = 60, so h = 0, m = 1, r = 0.
    long long h = s / 3600, m = (s % 3600) / 60, r = (s % 3600) % 60;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%02lld hour  %02lld minute  %02lld seconds", h, m, r);
    return buf;
}

std::vector<std::pair<std::string, std::string>> summaryRows(const RunSummary& s) {
    // Always exactly ten rows, in this order.
    return {
        {"File Type", s.SumFileType},
        {"RDF File", s.SumRdfFile},
        {"Output", s.SumOutput},
        {"Filter", s.SumFilter},
        {"Split File", s.SumSplitFile},
        {"Created File", formatNumber(s.SumCreatedFile)},
        {"Total Record", formatNumber(s.SumTotalRecord)},
        {"Record Found", formatNumber(s.SumRecordFound)},
        {"Total Time", formatTotalTime(s.SumTotalTime)},
        {"Status", s.SumStatus},
    };
}

} // namespace tallowby
