#include "job/RelaunchLine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/NumberText.h"
#include "engine/PostgresUri.h"
#include "job/ProjectFile.h"

namespace tallowby {

namespace {

constexpr char kUnitSeparator = '\x1F';
constexpr std::size_t kItemCount = 20;
constexpr const char* kRepairItem = "repair";

// Length of a ">dn" U+001F* ">" run starting at pos (0 when there is none),
// with the number of U+001F characters in it.
std::size_t markRunAt(std::string_view s, std::size_t pos, std::size_t& fillers) {
    if (s.compare(pos, 3, ">dn") != 0) return 0;
    std::size_t i = pos + 3;
    while (i < s.size() && s[i] == kUnitSeparator)
        ++i;
    if (i >= s.size() || s[i] != '>') return 0;
    fillers = i - (pos + 3);
    return i + 1 - pos;
}

// Rewrites every ">dn" U+001F^k ">" run with k + delta fillers. Writing adds
// one, so ">dn>" becomes ">dn" U+001F ">" and no item can hold the separator;
// reading takes one away. Counting the fillers instead of only swapping
// ">dn>" keeps a field cell ">dn;>" (whose ";" the field list already carries
// as U+001F) apart from a cell ">dn>". The run's closing ">" is left to start
// the next run, as in ">dn>dn>".
std::string shiftMarks(std::string_view s, bool escape) {
    std::string out;
    out.reserve(s.size() + 4);
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t fillers = 0;
        std::size_t run = s[i] == '>' ? markRunAt(s, i, fillers) : 0;
        if (run == 0 || (!escape && fillers == 0)) {
            out += s[i++];
            continue;
        }
        out += ">dn";
        out.append(escape ? fillers + 1 : fillers - 1, kUnitSeparator);
        i += run - 1;
    }
    return out;
}

int toListIndex(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::nearbyint(v);
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Twips per pixel at a screen's logical DPI.
double twipsPerPixel(double dpi) {
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

std::string twipsText(int pixels, double tpp) {
    return formatNumber(std::round(pixels * tpp));
}

// Twips read back as pixels, toward zero, within the range of a coordinate.
int toPixels(double twips, double tpp) {
    const double v = std::trunc(twips / tpp);
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(
        std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The state item as a number: its whole part says which (anything else is normal).
WindowState toWindowState(double v) {
    const double whole = std::trunc(v);
    if (whole == 1) return WindowState::Minimized;
    if (whole == 2) return WindowState::Maximized;
    return WindowState::Normal;
}

int windowStateNumber(WindowState state) {
    switch (state) {
    case WindowState::Minimized:
        return 1;
    case WindowState::Maximized:
        return 2;
    case WindowState::Normal:
        break;
    }
    return 0;
}

// A count read back: whole and not negative, whatever the text held.
std::uint64_t toCount(double v) {
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// The grid is rebuilt with (cells / 2) rows rounded half to even: an odd
// count whose rounded-up half is odd loses its last cell instead of gaining
// an empty value (1 cell gives no row, 5 give two, but 3 give two).
FieldList fieldsFromItem(const std::string& text) {
    FieldList fields = parseFieldListText(text);
    if (text.empty()) return fields;
    std::size_t cells = 1;
    for (char c : text)
        if (c == ';') ++cells;
    if (cells % 2 == 1 && fields.size() % 2 == 1) fields.pop_back();
    return fields;
}

} // namespace

std::string buildRelaunchLine(const RelaunchData& d, double dpi) {
    const double tpp = twipsPerPixel(dpi);
    const std::string items[kItemCount] = {
        formatNumber(dumpKindIndex(d.job.dumpKind)),
        d.job.dumpPath,
        maskedUri(d.job.outputPath), // the line is a process's arguments, which anyone may list
        fieldListText(d.job.fields),
        d.job.filter,
        d.job.splitText,
        twipsText(d.placement.left, tpp),
        twipsText(d.placement.top, tpp),
        twipsText(d.placement.width, tpp),
        twipsText(d.placement.height, tpp),
        formatNumber(windowStateNumber(d.windowState)),
        std::to_string(d.counts.recordsFound),
        std::to_string(d.counts.recordsTotal),
        std::to_string(d.counts.filesCreated),
        formatNumber(d.elapsedSeconds),
        d.summaryFilter,
        d.summarySplitFile,
        d.reason,
        d.job.repair ? kRepairItem : "",
        d.repaired,
    };
    std::string line = " ";
    line += kRelaunchMarker;
    // Without repair the line is the eighteen items it always was.
    const std::size_t count = d.job.repair || !d.repaired.empty() ? kItemCount : kItemCount - 2;
    for (std::size_t i = 0; i < count; ++i) {
        line += kRelaunchSeparator;
        line += shiftMarks(items[i], true);
    }
    return line;
}

RelaunchData parseRelaunchLine(const std::string& line, double dpi) {
    const double tpp = twipsPerPixel(dpi);
    const std::string_view separator = kRelaunchSeparator;
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        std::size_t at = line.find(separator, start);
        items.push_back(shiftMarks(
            std::string_view(line).substr(start, at == std::string::npos ? std::string::npos : at - start),
            false));
        if (at == std::string::npos) break;
        start = at + separator.size();
    }
    items.resize(std::max(items.size(), kItemCount + 1));

    auto num = [&](std::size_t k) { return parseLeadingNumber(items[k]); };
    RelaunchData d;
    d.job.dumpKind = dumpKindFromIndex(toListIndex(num(1)));
    d.job.dumpPath = items[2];
    d.job.outputPath = items[3];
    d.job.fields = fieldsFromItem(items[4]);
    d.job.filter = items[5];
    d.job.splitText = items[6];
    d.placement = {toPixels(num(7), tpp), toPixels(num(8), tpp), toPixels(num(9), tpp),
                   toPixels(num(10), tpp)};
    d.windowState = toWindowState(num(11));
    d.counts.recordsFound = toCount(num(12));
    d.counts.recordsTotal = toCount(num(13));
    d.counts.filesCreated = toCount(num(14));
    d.elapsedSeconds = num(15);
    d.summaryFilter = items[16];
    d.summarySplitFile = items[17];
    d.reason = items[18];
    d.job.repair = items[19] == kRepairItem;
    d.repaired = items[20];
    return d;
}

bool isRelaunchLine(const std::string& argumentText) {
    std::size_t first = argumentText.find_first_not_of(' ');
    return first != std::string::npos &&
           argumentText.compare(first, std::string_view(kRelaunchMarker).size(), kRelaunchMarker) == 0;
}

} // namespace tallowby
