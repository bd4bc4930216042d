#pragma once
// Project files: one job's settings as CR LF lines.
//   1  the file type index: " 1 " (blank for the sign, digits, blank), "-1 "
//   2  input file   3  output file
//   4  field list text: name;value;name;value... (row by row)
//   5  filter       6  split size
//   7  "repair" when invalid characters are mended; the line is left out
//      otherwise, so such a job's file is the six lines it always was.
// Lines after the sixth were always ignored by readers, so a seventh line
// does not keep an older reader from running the job. The format has no
// header; a file is recognised by being readable so.

#include <optional>
#include <string>

#include "job/Job.h"

namespace tallowby {

// The grid's cells row by row, joined by ";". A ";" inside a cell is
// carried as U+001F (a character no text box produces), so such a cell does
// not shift the others; lists without one are written exactly as before.
std::string fieldListText(const FieldList& fields);
// Splits at ";" into cells and pairs them into rows (an odd last cell
// becomes a row with an empty value).
FieldList parseFieldListText(const std::string& text);

// The file type as line 1 writes its index.
std::string fileTypeLine(DumpKind kind);

// Writes the record; false when the file could not be written completely,
// with the file and the system's reason in error.
bool writeProjectFile(const std::string& path, const JobSettings& job, std::string* error = nullptr);

inline constexpr const char* kUnknownFormat = "unknown file format!";
inline constexpr const char* kLoadProjectTitle = "Load Project";

// Reads a project file. Nothing when it cannot be read, has fewer than six
// lines, or line 1 is not a file type index (-1, 0 or 1): the caller shows
// "unknown file format!" and applies nothing.
std::optional<JobSettings> readProjectFile(const std::string& path);

// A relative path in a project is read against the project file's folder,
// not the folder the program happens to run in, so that a job and its files
// can move together. The result is absolute, since the project file's own
// path may be relative to the working folder. Absolute paths, Windows ones
// such as C:\dumps\x.u8 included, and empty texts stay as they are.
std::string resolveAgainstProject(const std::string& path, const std::string& projectFile);
// The dump and output paths of a job read from projectFile, resolved so.
void resolveProjectPaths(JobSettings& job, const std::string& projectFile);

} // namespace tallowby
