#pragma once
// The relaunch line: the argument text with which a job is handed over to a
// fresh process. " /apdumhs" followed by items joined with " >dn> ":
//   1 file type index, 2 input, 3 output, 4 field list text, 5 filter
//   (untrimmed), 6 split text, 7-10 main window left, top, width, height
//   (twips), 11 window state, 12 Cur, 13 Cur2, 14 cfSplit, 15 elapsed
//   seconds, 16 SumFilter, 17 SumSplitFile, 18 reason.
// An item holding ">dn>" carries it as ">dn" U+001F ">", and a field cell
// holding ";" carries it as U+001F, so neither shifts the items or cells
// after it; lines without them read exactly as before.

#include <string>
#include <vector>

#include "Handlers.h"

namespace tallowby {

inline constexpr const char* kRelaunchMarker = "/apdumhs";
inline constexpr const char* kRelaunchSeparator = " >dn> ";

struct RelaunchData {
    int listIndex = 1;
    std::string txtIn, txtOut;
    FieldList fields;
    std::string txtFilter, txtSplit;
    double left = 0, top = 0, width = 0, height = 0, windowState = 0;
    double Cur = 0, Cur2 = 0, cfSplit = 0, elapsed = 0;
    std::string SumFilter, SumSplitFile;
    std::string reason;
    bool operator==(const RelaunchData&) const = default;
};

// The line as Canceling builds it, with the marker's leading blank.
std::string buildRelaunchLine(const RelaunchData& d);

// Reads an argument text (with or without the leading blank). Numbers are
// read by their leading number; missing items read as empty or 0. The field
// cells pair into rows: cells / 2 rounded half to even.
RelaunchData parseRelaunchLine(const std::string& line);

// The argument text begins with "/apdumhs" (after leading blanks).
bool isRelaunchLine(const std::string& argumentText);

} // namespace tallowby
