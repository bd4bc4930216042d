#pragma once
// The five remembered folders, kept in dir.dat in the program's folder:
// five CR LF lines, one folder each (ending with the path separator), in
// this order. Reading and writing ignore every failure.

#include <string>

namespace tallowby {

struct RememberedFolders {
    std::string projectLoadFolder; // the Load Project dialog
    std::string projectSaveFolder; // the Save Project dialog
    std::string dumpFolder;        // the job window's dump dialog
    std::string outputFolder;      // the job window's output dialog
    std::string viewerFolder;      // the viewer's load dialog and View Result
    bool operator==(const RememberedFolders&) const = default;
};

// programFolder + "/dir.dat" (no doubled separator).
std::string rememberedFoldersPath(const std::string& programFolder);

// Lines present set their folders; the others stay as they were.
void loadFolders(const std::string& path, RememberedFolders& folders);
void saveFolders(const std::string& path, const RememberedFolders& folders);

// The chosen path without its last n characters, n being the length of the
// file's name as the dialog reports it: the folder with its trailing separator.
std::string folderOfChoice(const std::string& fullPath, const std::string& fileTitle);

} // namespace tallowby
