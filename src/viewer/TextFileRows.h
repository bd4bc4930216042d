#pragma once
// The rows of a TAB-separated text file, normally an extraction's output:
// one row per line, read through a LineIndex, with the column captions from
// the header file the extractor writes beside its output.

#include <optional>
#include <string>
#include <string_view>

#include "viewer/LineIndex.h"
#include "viewer/RowSource.h"

namespace tallowby {

// The header file of an output file: the path without its four-character
// extension, and without the five-digit counter of a split part, followed
// by ".dat" (links.txt and links00003.txt both give links.dat). Counts
// characters, not bytes. Empty for a path too short to have an extension.
std::string headerFileFor(const std::string& dataPath);

// The text before the first CR LF (all of it when there is none).
std::string_view beforeFirstCrLf(std::string_view text);

// The pieces between TAB characters; an empty text is one empty piece.
std::vector<std::string> splitAtTabs(std::string_view text);

// The first line of a file (the text before its first CR LF), at most
// maxBytes of it; nothing when the file cannot be read.
std::optional<std::string> firstLineOf(const std::string& path, std::size_t maxBytes);

class TextFileRows final : public RowSource {
  public:
    // Lines longer than this are shown cut: a page of 1000 rows must stay
    // small whatever the file holds (a file with LF line ends is one line).
    static constexpr std::size_t kLineBytesShown = 64 * 1024;

    // Reads the captions from the header file when there is one, then
    // indexes the file. Without a header file the captions are blank, as many
    // as line 1 has fields, and line 1 stays the first row. Throws
    // std::system_error when the file cannot be read; there are no rows then.
    void open(const std::string& path);
    void close();

    std::uint64_t rowCount() const override { return m_index.lineCount(); }
    const std::vector<std::string>& captions() const override { return m_captions; }
    std::vector<std::string> fields(std::uint64_t row) const override;

    bool hasHeader() const { return m_hasHeader; }
    // The index, for its progress callback and block size.
    LineIndex& index() { return m_index; }
    const LineIndex& index() const { return m_index; }

  private:
    // The row's text, without a final CR LF and cut at a whole character.
    std::string rowText(std::uint64_t row) const;

    LineIndex m_index;
    std::vector<std::string> m_captions;
    bool m_hasHeader = false;
};

} // namespace tallowby
