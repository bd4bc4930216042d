#pragma once
// Mends the damage old dumps carry before the XML parser sees it, so that a
// damaged dump can be read to its end:
//   - bytes that are not valid UTF-8 are read as Windows-1252 (which covers
//     Latin-1) and written as UTF-8;
//   - characters XML forbids (C0 controls other than TAB, LF and CR;
//     U+FFFE, U+FFFF; surrogates written as UTF-8) are dropped;
//   - character references to such characters (&#1;) are dropped;
//   - an "&" that does not begin a well-formed entity or character
//     reference becomes "&amp;" (in text and attribute values; comments,
//     CDATA sections, processing instructions and the DOCTYPE with its
//     internal subset keep theirs).
// Anything else (a truncated file, broken markup) is left for the parser to
// report. A document that declares an encoding other than UTF-8, or is
// UTF-16 or UCS-4, is passed on untouched: the parser reads it as declared.
//
// A document the parser reads without an error comes out byte for byte as
// it went in: where the repair cannot tell within its bounds (a reference
// longer than any sensible name, an XML declaration of many kilobytes), it
// leaves the bytes to the parser rather than mend them.
//
// The input arrives in chunks of any size; a sequence cut by a chunk
// boundary waits for the rest. Clean input costs one scan and no copy.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallowby {

struct RepairCounts {
    std::uint64_t bytesReread = 0;       // bytes read as Windows-1252
    std::uint64_t controlsDropped = 0;   // forbidden characters dropped
    std::uint64_t referencesDropped = 0; // references to forbidden characters dropped
    std::uint64_t ampersandsEscaped = 0; // bare "&" written as "&amp;"
    bool any() const { return bytesReread || controlsDropped || referencesDropped || ampersandsEscaped; }
    bool operator==(const RepairCounts&) const = default;
};

// One mend, where it was in the input: line and column from 1, the column
// counted in characters.
struct RepairNote {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string what;
    bool operator==(const RepairNote&) const = default;
};

// "12 bytes re-read as Windows-1252, 3 control characters dropped, 2 "&"
// escaped": the kinds that occurred, in this order.
std::string describeRepairs(const RepairCounts& counts);

class InputRepair {
  public:
    // How many mends are noted with their place.
    static constexpr std::size_t kNotesKept = 10;

    // A repair for a piece cut out of a document whose start (prolog and
    // root start tag) was already read and found to be UTF-8: it begins in
    // text between elements, with nothing held back, and counts places from
    // line 1, column 1 at the piece's first byte. The parse on several
    // threads mends each block this way, on the block's own thread.
    static InputRepair continuingText();

    // Repairs the next piece of input. The result is valid until the next
    // call: the input itself when nothing in it needed mending, otherwise
    // the mended text in scratch. A sequence cut off at the end of the piece
    // is held back and comes out with the next piece; last says that no
    // more input follows, so what is held is judged as it stands.
    std::string_view repair(std::string_view input, std::string& scratch, bool last = false);

    const RepairCounts& counts() const { return m_counts; }
    const std::vector<RepairNote>& notes() const { return m_notes; }
    // The encoding the document declares when it is not UTF-8 ("windows-1250",
    // "UTF-16"): such a document is passed on unrepaired.
    const std::optional<std::string>& foreignEncoding() const { return m_foreignEncoding; }

    enum class Context : std::uint8_t {
        Text,
        Tag,
        DoubleQuoted,
        SingleQuoted,
        Comment,
        CData,
        Instruction,
        Declaration,       // a DOCTYPE outside its internal subset
        Subset,            // a DOCTYPE's internal subset, between declarations
        SubsetDeclaration, // a markup declaration in the internal subset
    };

  private:
    // Processes buf; returns how many bytes were handled (the rest waits).
    std::size_t scan(const char* buf, std::size_t size, bool last, std::string& out, bool& changed);
    // The steps of a scan, each at the byte it stopped at: whether to go
    // on, to look at a reference there, or to wait for more input.
    struct Scan;
    enum class Step { Next, Reference, Wait };
    Step mendCharacter(Scan& s, unsigned char c);
    Step followMarkup(Scan& s, unsigned char c);
    Step takeReference(Scan& s);
    // Decides, from the first bytes, whether the document is ours to repair.
    // False when more bytes are needed to tell.
    bool decideEncoding(std::string_view head, bool last);
    // Where a comment or processing instruction returns to when it ends.
    Context outerContext() const { return m_inSubset ? Context::Subset : Context::Text; }
    void note(const char* buf, const char* at, const char* what);
    void countLinesTo(const char* buf, const char* at);

    bool m_decided = false;
    bool m_passThrough = false;
    std::optional<std::string> m_foreignEncoding;
    Context m_context = Context::Text;
    bool m_inSubset = false;           // inside a DOCTYPE's internal subset
    char m_declarationQuote = 0;       // the quote a declaration's literal is in
    std::size_t m_declarationSeen = 0; // bytes of the start searched for the declaration's end
    std::string m_carry;               // input held back from the last call
    std::string m_joined;              // the held-back input and the new piece, together
    std::uint64_t m_offset = 0;        // input bytes before the buffer being scanned
    RepairCounts m_counts;
    std::vector<RepairNote> m_notes;
    // Place tracking, only while notes are still being taken.
    std::uint64_t m_countedTo = 0; // input offset up to which lines are counted
    std::uint64_t m_line = 1;
    std::uint64_t m_column = 0; // characters since the last line feed, up to m_countedTo
};

} // namespace tallowby
