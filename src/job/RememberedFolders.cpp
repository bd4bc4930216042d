#include "job/RememberedFolders.h"

#include <exception>
#include <fstream>

namespace tallowby {

namespace {

// The folders in the order dir.dat keeps them.
template <typename Folders, typename Fn> void forEachFolder(Folders& f, Fn fn) {
    fn(f.projectLoadFolder);
    fn(f.projectSaveFolder);
    fn(f.dumpFolder);
    fn(f.outputFolder);
    fn(f.viewerFolder);
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string rememberedFoldersPath(const std::string& programFolder) {
    if (!programFolder.empty() && programFolder.back() == '/') return programFolder + "dir.dat";
    return programFolder + "/dir.dat";
}

void loadFolders(const std::string& path, RememberedFolders& folders) {
    // The folders are only a convenience for the file dialogs: a missing or
    // damaged dir.dat must never keep the program from starting.
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return;
        // Each line is a folder as it stands; a "," belongs to the folder.
        forEachFolder(folders, [&](std::string& folder) {
            std::string line;
            if (!in || !std::getline(in, line)) return;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            folder = std::move(line);
        });
    } catch (const std::exception&) {
    }
}

void saveFolders(const std::string& path, const RememberedFolders& folders) {
    // Written as the program ends; a read-only program folder just means the
    // folders are not remembered next time.
    try {
        std::string content;
        forEachFolder(folders, [&](const std::string& folder) {
            content += folder;
            content += "\r\n";
        });
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    } catch (const std::exception&) {
    }
}

std::string folderOfChoice(const std::string& fullPath, const std::string& fileTitle) {
    // The title's length counts characters, so walk back over whole UTF-8
    // sequences rather than bytes.
    std::size_t characters = 0;
    for (char c : fileTitle)
        if (!isContinuationByte(c)) ++characters;
    std::size_t end = fullPath.size();
    for (; characters > 0; --characters) {
        if (end == 0) return "";
        --end;
        while (end > 0 && isContinuationByte(fullPath[end]))
            --end;
    }
    return fullPath.substr(0, end);
}

} // namespace tallowby
