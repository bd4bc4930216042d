// viewer_bench: how fast the viewer's line index scans an output file, what
// a page of rows costs at the start of the file and deep inside it, and how
// much memory the index holds.
//
//   viewer_bench --make FILE --lines N [--seed S]
//   viewer_bench FILE [--page-line L] [--page-rows R] [--reps K]
//
// --make writes an output-like file (the six content fields, TAB-separated,
// CR LF line ends) of exactly N lines. The measuring form prints one line:
//
//   viewer: index 2.41 GB/s, first page 3.1 ms, page at line 10000000 3.0 ms,
//           index memory 80.1 MB for 10000000 lines
//
// (on one line; GB and MB are 10^9 and 10^6 bytes), details on standard
// error, and exits with 1 when a goal is missed: an index of at least
// 1 GB/s, a page deep in the file costing about what the first page costs,
// and about 8 bytes of index per line with nothing else growing with the file.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/TextFileRows.h"

using namespace tallowby;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident and peak resident memory of this process, in bytes.
std::uint64_t statusValue(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0)
            return std::strtoull(line.c_str() + keyLength, nullptr, 10) * 1024;
    return 0;
}

// A small deterministic generator, so that the same arguments give the same file.
class Random {
  public:
    explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

  private:
    std::uint64_t m_state;
};

const char* const kWords[] = {"art",     "music",   "science", "history", "games",   "travel", "school",
                              "guide",   "club",    "gallery", "society", "online",  "local",  "reviews",
                              "news",    "archive", "project", "studio",  "records", "family", "software",
                              "library", "museum",  "theatre", "garden",  "health",  "sports", "regional"};
const char* const kTop[] = {"Arts",     "Business",   "Computers", "Games",        "Health",
                            "Home",     "Recreation", "Reference", "Regional",     "Science",
                            "Shopping", "Society",    "Sports",    "World/Deutsch"};

int make(const std::string& path, std::uint64_t lines, std::uint64_t seed) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::perror(path.c_str());
        return 2;
    }
    std::vector<char> buffer(8u << 20);
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    Random random(seed);
    std::string row, category;
    std::uint64_t categoryId = 1000;
    auto words = [&](std::size_t count, char separator) {
        for (std::size_t w = 0; w < count; ++w) {
            if (w) row += separator;
            row += kWords[random.below(std::size(kWords))];
        }
    };
    for (std::uint64_t n = 1; n <= lines; ++n) {
        // About twenty links per category, as in the real dumps.
        if (n == 1 || random.below(20) == 0) {
            categoryId += 1 + random.below(50);
            category = std::string("Top/") + kTop[random.below(std::size(kTop))];
            for (std::size_t depth = 1 + random.below(4); depth > 0; --depth) {
                std::string part = kWords[random.below(std::size(kWords))];
                part[0] = static_cast<char>(part[0] - 'a' + 'A');
                category += "/" + part;
            }
        }
        row.clear();
        row += std::to_string(n);
        row += '\t';
        row += std::to_string(categoryId);
        row += '\t';
        row += category;
        row += '\t';
        words(2 + random.below(3), ' ');
        row += "\thttp://www.";
        words(1 + random.below(2), '-');
        row += ".example/";
        row += '\t';
        words(6 + random.below(12), ' ');
        row += ".\r\n";
        if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) {
            std::perror(path.c_str());
            std::fclose(out);
            return 2;
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(path.c_str());
        return 2;
    }
    return 0;
}

// Best time of reps for reading rows first .. first + count - 1 and
// splitting them into fields, as the viewer's page does.
double pageSeconds(const TextFileRows& rows, std::uint64_t first, int count, int reps,
                   std::size_t& fieldsSeen) {
    double best = 1e9;
    for (int rep = 0; rep < reps; ++rep) {
        fieldsSeen = 0;
        const Clock::time_point start = Clock::now();
        for (int r = 0; r < count; ++r)
            fieldsSeen += rows.fields(first + static_cast<std::uint64_t>(r)).size();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

int measure(const std::string& path, std::uint64_t pageLine, int pageRows, int reps) {
    const std::uint64_t rssBefore = statusValue("VmRSS:");
    const std::uint64_t peakBefore = statusValue("VmHWM:");

    // The first scan also measures memory: what the index holds, and the
    // peak while it grew.
    TextFileRows rows;
    Clock::time_point start = Clock::now();
    try {
        rows.open(path);
    } catch (const std::exception& e) {
        std::cerr << "viewer_bench: " << e.what() << "\n";
        return 2;
    }
    double indexSeconds = secondsSince(start);
    const std::uint64_t rssGrowth = statusValue("VmRSS:") - rssBefore;
    const std::uint64_t peakGrowth = statusValue("VmHWM:") - std::max(peakBefore, rssBefore);
    const std::uint64_t lines = rows.rowCount();
    const std::uint64_t length = rows.index().fileLength();
    const std::size_t indexBytes = rows.index().indexMemory();
    for (int rep = 1; rep < reps; ++rep) {
        TextFileRows again;
        start = Clock::now();
        again.open(path);
        indexSeconds = std::min(indexSeconds, secondsSince(start));
    }
    if (lines < pageLine + static_cast<std::uint64_t>(pageRows) - 1) {
        std::cerr << "viewer_bench: the file has " << lines << " lines; a page at line " << pageLine
                  << " needs " << pageLine + static_cast<std::uint64_t>(pageRows) - 1 << "\n";
        return 2;
    }

    std::size_t firstFields = 0, deepFields = 0;
    const double firstPage = pageSeconds(rows, 1, pageRows, reps * 3, firstFields);
    const double deepPage = pageSeconds(rows, pageLine, pageRows, reps * 3, deepFields);

    const double gbPerSecond = static_cast<double>(length) / indexSeconds / 1e9;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "viewer: index %.2f GB/s, first page %.1f ms, page at line %llu %.1f ms, index memory %.1f MB for "
        "%llu lines",
        gbPerSecond, firstPage * 1e3, static_cast<unsigned long long>(pageLine), deepPage * 1e3,
        static_cast<double>(indexBytes) / 1e6, static_cast<unsigned long long>(lines));
    std::cout << line << std::endl;

    const double bytesPerLine = static_cast<double>(indexBytes) / static_cast<double>(lines);
    const double pageRatio = deepPage / firstPage;
    const double slack = 16e6; // allocator and page-cache noise, one read block
    std::fprintf(
        stderr,
        "  file %llu bytes, %llu lines; index best of %d scans %.3f s; pages of %d rows, best of %d, "
        "%zu and %zu fields\n"
        "  index %.2f bytes/line; resident memory grew %.1f MB, its peak %.1f MB\n",
        static_cast<unsigned long long>(length), static_cast<unsigned long long>(lines), reps, indexSeconds,
        pageRows, reps * 3, firstFields, deepFields, bytesPerLine, static_cast<double>(rssGrowth) / 1e6,
        static_cast<double>(peakGrowth) / 1e6);

    bool met = true;
    auto goal = [&met](const char* what, bool ok, const std::string& figure) {
        std::fprintf(stderr, "  %-44s %-14s %s\n", what, figure.c_str(), ok ? "PASS" : "FAIL");
        met = met && ok;
    };
    auto fixed = [](double v, int digits) {
        std::ostringstream s;
        s.precision(digits);
        s << std::fixed << v;
        return s.str();
    };
    goal("index speed >= 1 GB/s", gbPerSecond >= 1.0, fixed(gbPerSecond, 2));
    goal("deep page / first page <= 1.5", pageRatio <= 1.5, fixed(pageRatio, 2));
    goal("index bytes per line <= 8.5", bytesPerLine <= 8.5, fixed(bytesPerLine, 2));
    goal("peak memory growth <= index + 16 MB",
         static_cast<double>(peakGrowth) <= static_cast<double>(indexBytes) + slack,
         fixed(static_cast<double>(peakGrowth) / 1e6, 1) + " MB");
    return met ? 0 : 1;
}

int usage() {
    std::cerr << "usage: viewer_bench --make FILE --lines N [--seed S]\n"
                 "       viewer_bench FILE [--page-line L] [--page-rows R] [--reps K]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string makePath, path;
    std::uint64_t lines = 0, seed = 1, pageLine = 10000000;
    int pageRows = 1000, reps = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--make" && (v = value()))
            makePath = v;
        else if (a == "--lines" && (v = value()))
            lines = std::strtoull(v, nullptr, 10);
        else if (a == "--seed" && (v = value()))
            seed = std::strtoull(v, nullptr, 10);
        else if (a == "--page-line" && (v = value()))
            pageLine = std::strtoull(v, nullptr, 10);
        else if (a == "--page-rows" && (v = value()))
            pageRows = std::atoi(v);
        else if (a == "--reps" && (v = value()))
            reps = std::atoi(v);
        else if (!a.empty() && a[0] != '-' && path.empty())
            path = a;
        else
            return usage();
    }
    if (!makePath.empty()) return lines > 0 ? make(makePath, lines, seed) : usage();
    if (path.empty() || pageLine < 1 || pageRows < 1 || reps < 1) return usage();
    return measure(path, pageLine, pageRows, reps);
}
