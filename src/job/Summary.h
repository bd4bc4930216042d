#pragma once
// The values a run leaves behind and the ten rows the summary shows.

#include <string>
#include <utility>
#include <vector>

namespace tallowby {

struct RunSummary {
    std::string SumFileType;
    std::string SumRdfFile;
    std::string SumOutput;
    std::string SumFilter;
    std::string SumSplitFile;
    double SumCreatedFile = 0;
    double SumTotalRecord = 0;
    double SumRecordFound = 0;
    double SumTotalTime = 0;
    std::string SumStatus;
};

// "01 hour  02 minute  05 seconds": whole seconds, halves to even.
std::string formatTotalTime(double seconds);

// (caption, value) in the order the summary shows them.
std::vector<std::pair<std::string, std::string>> summaryRows(const RunSummary& s);

} // namespace tallowby
