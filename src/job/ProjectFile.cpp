#include "job/ProjectFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/OutputFile.h"
#include "engine/PostgresUri.h"

namespace tallowby {

namespace {
constexpr char kEscapedSemicolon = '\x1F';
constexpr const char* kRepairLine = "repair";

// The separator stands in for ";" so that splitting at ";" in parseFieldListText cannot cut a
// cell; that function maps it back.
std::string escapeCell(const std::string& cell) {
    std::string s = cell;
    std::replace(s.begin(), s.end(), ';', kEscapedSemicolon);
    return s;
}
} // namespace

// Rows {a,1} and {b,2} give "a;1;b;2"; an empty list gives "", which reads back as no rows.
std::string fieldListText(const FieldList& fields) {
    std::string text;
    for (std::size_t r = 0; r < fields.size(); ++r) {
        if (r) text += ';';
        text += escapeCell(fields[r].name);
        text += ';';
        text += escapeCell(fields[r].defaultValue);
    }
    return text;
}

FieldList parseFieldListText(const std::string& text) {
    std::vector<std::string> cells;
    // Empty text yields no cells at all, not one empty cell, so the grid stays empty.
    if (!text.empty()) {
        std::size_t start = 0;
        while (true) {
            std::size_t semi = text.find(';', start);
            std::string cell =
                text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            std::replace(cell.begin(), cell.end(), kEscapedSemicolon, ';');
            cells.push_back(std::move(cell));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
    }
    FieldList fields;
    // An odd last cell pairs with an empty value: "a;1;b" gives rows {a,1} and {b,""}.
    for (std::size_t i = 0; i < cells.size(); i += 2)
        fields.push_back({cells[i], i + 1 < cells.size() ? cells[i + 1] : std::string()});
    return fields;
}

std::string fileTypeLine(DumpKind kind) {
    const int index = dumpKindIndex(kind);
    // The sign takes the first column: 1 gives " 1 ", -1 gives "-1 ", 0 gives " 0 ".
    std::string line(1, index < 0 ? '-' : ' ');
    line += std::to_string(index < 0 ? -index : index);
    line += ' ';
    return line;
}

bool writeProjectFile(const std::string& path, const JobSettings& job, std::string* error) {
    std::string content;
    // A password typed in a PostgreSQL URI is for the run, never for a file
    // that others may read: libpq's own sources supply it again.
    for (const std::string& line :
         {fileTypeLine(job.dumpKind), job.dumpPath, uriWithoutPassword(job.outputPath),
          fieldListText(job.fields), job.filter, job.splitText}) {
        content += line;
        content += "\r\n";
    }
    // Left out when repair is off, so such a file keeps exactly six lines.
    if (job.repair) content += std::string(kRepairLine) + "\r\n";
    try {
        writeWholeFile(path, content);
        return true;
    } catch (const std::exception& e) {
        // The failure's text goes to the caller only when it asked for it; either way the result
        // is false.
        if (error) *error = e.what();
        return false;
    }
}

std::optional<JobSettings> readProjectFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    // A line ends at CR LF, or at a lone LF for files edited elsewhere.
    while (lines.size() < 7 && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // A sixth line without a final line ending still counts, since getline returns it at end of
    // file.
    if (in.bad() || lines.size() < 6) return std::nullopt;

    std::string_view first = lines[0];
    while (!first.empty() && (first.front() == ' ' || first.front() == '\t'))
        first.remove_prefix(1);
    while (!first.empty() && (first.back() == ' ' || first.back() == '\t'))
        first.remove_suffix(1);
    // A blank first line leaves index 0.
    int index = 0;
    if (!first.empty()) {
        if (first.front() == '+') first.remove_prefix(1);
        auto res = std::from_chars(first.data(), first.data() + first.size(), index);
        // The whole trimmed text must be the number: "1x" or "1.0" is rejected, not read as 1.
        if (res.ec != std::errc() || res.ptr != first.data() + first.size()) return std::nullopt;
    }
    if (index < -1 || index > 1) return std::nullopt;

    JobSettings job;
    job.dumpKind = dumpKindFromIndex(index);
    job.dumpPath = lines[1];
    job.outputPath = lines[2];
    job.fields = parseFieldListText(lines[3]);
    job.filter = lines[4];
    job.splitText = lines[5];
    // Only an exact "repair" switches it on; the CR has already been stripped.
    job.repair = lines.size() > 6 && lines[6] == kRepairLine;
    return job;
}

namespace {
// std::filesystem on POSIX does not see "C:\x" or "\\host\share" as absolute, so these forms are
// checked by hand.
bool isWindowsAbsolute(const std::string& path) {
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return drive || path.rfind("\\\\", 0) == 0;
}
} // namespace

std::string resolveAgainstProject(const std::string& path, const std::string& projectFile) {
    namespace fs = std::filesystem;
    if (path.empty() || isWindowsAbsolute(path) || isPostgresUri(path)) return path;
    const fs::path given(path);
    if (given.is_absolute()) return path;
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(projectFile), ec).parent_path();
    // When the folder cannot be found, the path is returned as given, not half resolved.
    if (ec) return path;
    // "../d.xml" with the project file "/a/b/p.prj" gives "/a/d.xml".
    return (folder / given).lexically_normal().string();
}

void resolveProjectPaths(JobSettings& job, const std::string& projectFile) {
    job.dumpPath = resolveAgainstProject(job.dumpPath, projectFile);
    job.outputPath = resolveAgainstProject(job.outputPath, projectFile);
}

} // namespace tallowby
