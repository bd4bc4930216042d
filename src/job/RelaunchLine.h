#pragma once
// The relaunch line: the argument text with which a job is handed over to a
// fresh process. " /apdumhs" followed by items joined with " >dn> ":
//   1 file type index, 2 input, 3 output, 4 field list text, 5 filter
//   (untrimmed), 6 split text, 7-10 main window left, top, width, height
//   (twips), 11 window state (0 normal, 1 minimized, 2 maximized), 12 rows
//   found, 13 records read, 14 files created, 15 elapsed seconds, 16 the
//   summary's filter text, 17 its split text ("Yes"/"No"), 18 the reason
//   ("stop" or the kind check's verdict),
//   19 "repair" when invalid characters are mended, 20 what the run mended
//   so far; both are written only for a job that mends, and a line without
//   them reads as repair off.
// An item holding ">dn>" carries it as ">dn" U+001F ">", and a field cell
// holding ";" carries it as U+001F, so neither shifts the items or cells
// after it; lines without them read exactly as before.

#include <string>
#include <vector>

#include "engine/DumpHandler.h"
#include "job/Job.h"

namespace tallowby {

inline constexpr const char* kRelaunchMarker = "/apdumhs";
inline constexpr const char* kRelaunchSeparator = " >dn> ";

// Where the main window was, in pixels; the line carries it in twips.
struct PixelRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

enum class WindowState { Normal, Minimized, Maximized };

struct RelaunchData {
    JobSettings job; // items 1 to 6, and 19
    PixelRect placement;
    WindowState windowState = WindowState::Normal;
    RunCounts counts;
    double elapsedSeconds = 0;
    std::string summaryFilter, summarySplitFile;
    std::string reason;
    std::string repaired; // the run's mends as the summary describes them
    bool operator==(const RelaunchData&) const = default;
};

// The line as the hand-over builds it, with the marker's leading blank.
// The placement becomes twips at the screen's logical DPI (pixels x 1440 /
// dpi, rounded); a DPI that is not positive counts as 96.
std::string buildRelaunchLine(const RelaunchData& d, double dpi);

// Reads an argument text (with or without the leading blank). Numbers are
// read by their leading number; missing items read as empty or 0. The field
// cells pair into rows: cells / 2 rounded half to even. The placement comes
// back in pixels at the screen's logical DPI, truncated.
RelaunchData parseRelaunchLine(const std::string& line, double dpi);

// The argument text begins with "/apdumhs" (after leading blanks).
bool isRelaunchLine(const std::string& argumentText);

} // namespace tallowby
