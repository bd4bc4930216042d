/*
 * Reads a document's first four bytes to judge its encoding and how many bytes a code unit takes.
 * Four-byte patterns are tested before two-byte ones, so a UCS-4 byte-order mark is not taken for
 * UTF-16.
 */
#include "engine/DocumentStart.h"

namespace tallowby {

DocumentStart sniffDocumentStart(std::string_view head) {
    // A byte not there matches no byte.
    auto at = [&](std::size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u; };
    const unsigned b0 = at(0), b1 = at(1), b2 = at(2), b3 = at(3);

    ByteEncoding encoding = ByteEncoding::Utf8;
    if ((b0 == 0 && b1 == 0 && b2 == 0xFE && b3 == 0xFF) ||
        (b0 == 0xFF && b1 == 0xFE && b2 == 0 && b3 == 0) || (b0 == 0 && b1 == 0 && b2 == 0 && b3 == '<') ||
        (b0 == '<' && b1 == 0 && b2 == 0 && b3 == 0) || (b0 == 0 && b1 == 0 && b2 == '<' && b3 == 0) ||
        (b0 == 0 && b1 == '<' && b2 == 0 && b3 == 0))
        encoding = ByteEncoding::Ucs4;
    else if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE) || (b0 == 0 && b1 == '<') ||
             (b0 == '<' && b1 == 0))
        encoding = ByteEncoding::Utf16;
    else if (b0 == 0x4C && b1 == 0x6F && b2 == 0xA7 && b3 == 0x94)
        encoding = ByteEncoding::Ebcdic;

    std::size_t unit = 1;
    // Unit 4 also covers starts not judged UCS-4, such as two leading zero bytes, since pushing
    // whole units of 4 cannot split them.
    if ((b0 == 0 && b1 == 0) || (b2 == 0 && b3 == 0 && (b0 == '<' || (b0 == 0xFF && b1 == 0xFE))) ||
        (b0 == 0 && b2 == 0 && b3 == 0))
        unit = 4;
    else if (encoding == ByteEncoding::Utf16)
        unit = 2;
    return {encoding, unit};
}

const char* byteEncodingName(ByteEncoding encoding) {
    switch (encoding) {
    case ByteEncoding::Utf8:
        return nullptr;
    case ByteEncoding::Utf16:
        return "UTF-16";
    case ByteEncoding::Ucs4:
        return "UCS-4";
    case ByteEncoding::Ebcdic:
        return "EBCDIC";
    }
    return nullptr;
}

} // namespace tallowby
