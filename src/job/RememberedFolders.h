#pragma once
// The five remembered folders, kept in dir.dat in the program's folder:
// five CR LF lines, one folder each (ending with the path separator), in
// this order. Reading and writing ignore every failure.

#include <string>

namespace tallowby {

struct RememberedFolders {
    std::string ProjectLoadFolder;
    std::string ProjectSaveFolder;
    std::string DumpFolder;
    std::string OutputFolder;
    std::string ViewerFolder;
    bool operator==(const RememberedFolders&) const = default;
};

// programFolder + "/dir.dat" (no doubled separator).
std::string rememberedFoldersPath(const std::string& programFolder);

// Lines present set their folders; the others stay as they were.
void ReadRememberedFolders(const std::string& path, RememberedFolders& folders);
void WriteRememberedFolders(const std::string& path, const RememberedFolders& folders);

// The chosen path without its last n characters, n being the length of the
// file's name as the dialog reports it: the folder with its trailing separator.
std::string folderOfChoice(const std::string& fullPath, const std::string& fileTitle);

} // namespace tallowby
