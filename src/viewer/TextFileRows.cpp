/*
 * Reads a TAB-separated text file as rows. Each line becomes a row through LineIndex and is split
 * at TABs; captions come from a separate header file when one exists beside the data file. The
 * free helpers work on raw UTF-8 bytes: they derive the header path, cut text at the first CR LF
 * and trim a multi-byte character left incomplete by a byte limit. open() must run before
 * fields(); close() and a failed open() leave no rows.
 */
#include "viewer/TextFileRows.h"

#include <filesystem>
#include <fstream>

namespace tallowby {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool isContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Drops a multi-byte character cut short at the end of the text.
void dropCutCharacter(std::string& text) {
    // Steps back over at most four trailing continuation bytes to reach the lead byte. The lead's
    // sequence length says whether the character is complete: text ending E2 82 has back = 1 and
    // length 3 > 2, so both bytes are erased. Text made only of continuation bytes is left
    // unchanged.
    std::size_t i = text.size();
    std::size_t back = 0;
    while (i > 0 && back < 4 && isContinuationByte(static_cast<unsigned char>(text[i - 1])))
        --i, ++back;
    if (i == 0) return;
    const auto lead = static_cast<unsigned char>(text[i - 1]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > back + 1) text.erase(i - 1);
}

} // namespace

std::string headerFileFor(const std::string& dataPath) {
    // Byte offsets of the path's characters, so that the rule counts
    // characters in paths with non-ASCII names.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < dataPath.size(); ++i)
        if (!isContinuationByte(static_cast<unsigned char>(dataPath[i]))) starts.push_back(i);
    // Example "links00003.txt": 14 characters, so baseEnd is the start of the last four.
    // Characters 5..9 are all digits, so baseEnd moves to 5 and the result is "links.dat". The
    // last four characters are removed whatever they are.
    const std::size_t characters = starts.size();
    if (characters < 4) return {};
    std::size_t baseEnd = starts[characters - 4];
    if (characters >= 9) {
        bool counter = true;
        for (std::size_t c = characters - 9; c < characters - 4 && counter; ++c) {
            const char ch = dataPath[starts[c]];
            counter = ch >= '0' && ch <= '9';
        }
        if (counter) baseEnd = starts[characters - 9];
    }
    return dataPath.substr(0, baseEnd) + ".dat";
}

std::string_view beforeFirstCrLf(std::string_view text) {
    const std::size_t crlf = text.find("\r\n");
    return crlf == std::string_view::npos ? text : text.substr(0, crlf);
}

std::vector<std::string> splitAtTabs(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        if (tab == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, tab - start));
        start = tab + 1;
    }
}

std::optional<std::string> firstLineOf(const std::string& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more, so that a CR LF straddling the limit is still found.
    std::string text(maxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    // gcount gives the bytes actually read, which is fewer at end of file.
    text.resize(static_cast<std::size_t>(in.gcount()));
    text.resize(beforeFirstCrLf(text).size());
    // Still longer than maxBytes only when no CR LF was found within maxBytes + 1 bytes.
    if (text.size() > maxBytes) {
        text.resize(maxBytes);
        dropCutCharacter(text);
    }
    return text;
}

void TextFileRows::open(const std::string& path) {
    // Closes first, so a failed open never leaves the previous file's captions or rows behind.
    close();
    const std::string header = headerFileFor(path);
    std::error_code error;
    if (!header.empty() && std::filesystem::is_regular_file(header, error)) {
        if (auto line = firstLineOf(header, kLineBytesShown)) {
            m_captions = splitAtTabs(*line);
            m_hasHeader = true;
        }
    }
    try {
        m_index.readFile(path);
        if (!m_hasHeader) m_captions.assign(splitAtTabs(rowText(1)).size(), std::string());
    } catch (...) {
        m_index.clear();
        // Without a header the grid keeps one blank column; header captions stay as read.
        if (!m_hasHeader) m_captions = {std::string()};
        throw;
    }
}

void TextFileRows::close() {
    m_index.clear();
    m_captions.clear();
    m_hasHeader = false;
}

std::string TextFileRows::rowText(std::uint64_t row) const {
    std::string text = m_index.linesText(row, 1, kLineBytesShown);
    // Only the file's last line can still carry its CR LF.
    if (row == m_index.lineCount()) text.resize(beforeFirstCrLf(text).size());
    // A line exactly kLineBytesShown long may have been cut. dropCutCharacter only removes an
    // incomplete trailing character, so a whole line of that length loses nothing.
    if (text.size() == kLineBytesShown) dropCutCharacter(text);
    return text;
}

std::vector<std::string> TextFileRows::fields(std::uint64_t row) const {
    if (row < 1 || row > rowCount()) return {};
    return splitAtTabs(rowText(row));
}

} // namespace tallowby
