#pragma once
// What a document's first four bytes (or fewer, when that is all there is)
// tell of its encoding, before any declaration is read: the reader pushes
// bytes to the parser in whole code units, the repair leaves documents in
// other encodings alone, and the parse on several threads takes only UTF-8.

#include <cstddef>
#include <string_view>

namespace tallowby {

enum class ByteEncoding {
    Utf8,   // or any other encoding of one byte a character (the declaration says)
    Utf16,  // a byte-order mark, or "<" beside a zero byte
    Ucs4,   // "<" among three zero bytes, or a four-byte byte-order mark
    Ebcdic, // "<?xm" in EBCDIC
};

struct DocumentStart {
    ByteEncoding encoding;
    // The bytes a push to the parser must keep together: 4 where the start
    // may be UCS-4 in any byte order (also starts the parser would read as
    // UTF-8 and reject, which whole units of 4 cannot hurt), 2 for UTF-16,
    // 1 otherwise.
    std::size_t codeUnit;
};

DocumentStart sniffDocumentStart(std::string_view head);

// The name the repair reports for an encoding it leaves alone ("UTF-16");
// null for UTF-8.
const char* byteEncodingName(ByteEncoding encoding);

} // namespace tallowby
