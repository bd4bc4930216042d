#include "engine/InputRepair.h"

#include "engine/DocumentStart.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallowby {

namespace {

using Context = InputRepair::Context;
constexpr std::size_t kContextCount = 10;

// A reference is judged within this many bytes from its "&"; one that runs
// on longer (a name or a run of digits of any length is well-formed) is
// left to the parser as it stands.
constexpr std::size_t kLongestReference = 256;
// The XML declaration must end within this many bytes; a document whose
// declaration runs on longer is passed on untouched, since its encoding
// cannot be told.
constexpr std::size_t kDeclarationWindow = 64 * 1024;

// The bytes the scan must stop at, per context (in the order of Context);
// every other byte passes unchanged. Controls and bytes with the high bit
// stop it everywhere.
constexpr std::string_view kContextStops[kContextCount] = {
    "&<",    // Text
    "\"'>",  // Tag
    "\"&",   // DoubleQuoted
    "'&",    // SingleQuoted
    "-",     // Comment
    "]",     // CData
    "?",     // Instruction
    "\"'[>", // Declaration
    "<]",    // Subset
    "\"'>",  // SubsetDeclaration
};
static_assert(static_cast<std::size_t>(Context::SubsetDeclaration) == kContextCount - 1);

struct StopTables {
    std::array<std::array<bool, 256>, kContextCount> stop{};
    StopTables() {
        for (std::size_t c = 0; c < kContextCount; ++c) {
            for (int b = 0; b < 256; ++b)
                stop[c][b] = b >= 0x80 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r');
            for (char b : kContextStops[c])
                stop[c][static_cast<unsigned char>(b)] = true;
        }
    }
};
const StopTables kStops;

// A clean dump is nearly all bytes the scan passes over, so it looks at 16
// at a time where the processor can: a control (other than TAB, LF, CR), a
// byte with the high bit, or one of the context's own stop characters ends
// the run. The tables above finish the last bytes.
#if defined(__SSE2__)
struct StopVectors {
    // Each context's characters, repeated to fill five slots.
    __m128i chars[kContextCount][5];
    StopVectors() {
        for (std::size_t c = 0; c < kContextCount; ++c) {
            const std::string_view bytes = kContextStops[c];
            for (std::size_t i = 0; i < 5; ++i)
                chars[c][i] = _mm_set1_epi8(bytes[i < bytes.size() ? i : 0]);
        }
    }
};
const StopVectors kStopVectors;
#endif

const char* skipToStop(const char* p, const char* end, Context context) {
#if defined(__SSE2__)
    const __m128i* chars = kStopVectors.chars[static_cast<std::size_t>(context)];
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed, so bytes with the high bit count as below 0x20 too.
        const __m128i low = _mm_cmplt_epi8(v, space);
        const __m128i allowed =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
        __m128i hit = _mm_andnot_si128(allowed, low);
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, chars[0]), _mm_cmpeq_epi8(v, chars[1])));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, chars[2]), _mm_cmpeq_epi8(v, chars[3])));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, chars[4]));
        if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    const auto& stop = kStops.stop[static_cast<std::size_t>(context)];
    while (p < end && !stop[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// Line feeds in [from, to).
std::uint64_t countLineFeeds(const char* from, const char* to) {
    std::uint64_t n = 0;
#if defined(__SSE2__)
    // Each lane counts its line feeds down from 0 (a match is -1) for up to
    // 255 blocks of 16, then the lanes are summed.
    const __m128i lf = _mm_set1_epi8('\n');
    while (to - from >= 16) {
        __m128i lanes = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && to - from >= 16; ++blocks, from += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            lanes = _mm_add_epi8(lanes, _mm_cmpeq_epi8(v, lf));
        }
        const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), lanes), _mm_setzero_si128());
        n += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    return n + static_cast<std::uint64_t>(std::count(from, to, '\n'));
}

// Windows-1252's characters for 0x80-0x9F; the five it leaves undefined
// keep their Latin-1 (C1 control) code points.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendWindows1252(std::string& out, unsigned char b) {
    appendUtf8(out, b >= 0xA0 || b < 0x80 ? char32_t(b) : kWindows1252High[b - 0x80]);
}

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// What the bytes at p hold.
enum class Sequence { Valid, Forbidden, Invalid, Incomplete };

// A multi-byte UTF-8 sequence starting at p (whose first byte is >= 0x80);
// length receives its length when it is valid or forbidden.
Sequence classifySequence(const unsigned char* p, const unsigned char* end, std::size_t& length) {
    const unsigned char lead = p[0];
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;     // the range of the second byte
    if (lead < 0xC2) return Sequence::Invalid; // a stray continuation, or an overlong lead
    if (lead < 0xE0) {
        need = 2;
    } else if (lead < 0xF0) {
        need = 3;
        if (lead == 0xE0) low = 0xA0; // overlong below
    } else if (lead < 0xF5) {
        need = 4;
        if (lead == 0xF0) low = 0x90;  // overlong below
        if (lead == 0xF4) high = 0x8F; // beyond U+10FFFF above
    } else {
        return Sequence::Invalid;
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (p + i >= end) return Sequence::Incomplete;
        const unsigned char b = p[i];
        if (i == 1 ? (b < low || b > high) : !isContinuation(b)) return Sequence::Invalid;
    }
    length = need;
    if (lead == 0xED && p[1] >= 0xA0) return Sequence::Forbidden; // a surrogate
    if (lead == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))
        return Sequence::Forbidden; // U+FFFE, U+FFFF
    return Sequence::Valid;
}

bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isNameStart(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == ':' || b >= 0x80;
}
bool isNameChar(unsigned char b) {
    return isNameStart(b) || (b >= '0' && b <= '9') || b == '-' || b == '.';
}

int hexValue(unsigned char b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

bool startsWith(const char* p, const char* end, std::string_view what) {
    return static_cast<std::size_t>(end - p) >= what.size() && std::memcmp(p, what.data(), what.size()) == 0;
}
// The bytes there so far agree with the start of what (more may be needed).
bool mayStartWith(const char* p, const char* end, std::string_view what) {
    std::size_t n = std::min(static_cast<std::size_t>(end - p), what.size());
    return n == 0 || std::memcmp(p, what.data(), n) == 0;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::string describeRepairs(const RepairCounts& c) {
    std::string text;
    auto add = [&](std::uint64_t n, const char* one, const char* many) {
        if (!n) return;
        if (!text.empty()) text += ", ";
        text += std::to_string(n) + (n == 1 ? one : many);
    };
    add(c.bytesReread, " byte re-read as Windows-1252", " bytes re-read as Windows-1252");
    add(c.controlsDropped, " control character dropped", " control characters dropped");
    add(c.referencesDropped, " reference to a control character dropped",
        " references to control characters dropped");
    add(c.ampersandsEscaped, " \"&\" escaped", " \"&\" escaped");
    return text;
}

bool InputRepair::decideEncoding(std::string_view head, bool last) {
    if (head.size() < 4 && !last) return false;
    auto foreign = [&](const char* name) {
        m_passThrough = true;
        m_foreignEncoding = name;
    };
    if (const char* other = byteEncodingName(sniffDocumentStart(head).encoding)) {
        foreign(other);
        m_decided = true;
        return true;
    }
    std::string_view doc = head;
    if (doc.substr(0, 3) == "\xEF\xBB\xBF") doc.remove_prefix(3);
    if (!mayStartWith(doc.data(), doc.data() + doc.size(), "<?xml")) {
        m_decided = true;
        return true;
    }
    // The declaration's end, searched for only in the bytes not searched
    // yet, so that a start fed a byte at a time costs no more than at once.
    const std::size_t from = m_declarationSeen > 0 ? m_declarationSeen - 1 : 0;
    std::size_t end = doc.substr(0, kDeclarationWindow).find("?>", from);
    if (end == std::string_view::npos) {
        m_declarationSeen = std::min(doc.size(), kDeclarationWindow);
        if (doc.size() < kDeclarationWindow && !last) return false;
        // Too long to be read, or cut off by the end: the parser judges it.
        m_decided = true;
        m_passThrough = doc.size() >= kDeclarationWindow;
        return true;
    }
    m_decided = true;
    const std::string_view decl = doc.substr(0, end);
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t key = decl.find("encoding");
    if (key == std::string_view::npos) return true;
    std::size_t i = key + 8;
    while (i < decl.size() && isBlank(decl[i]))
        ++i;
    if (i >= decl.size() || decl[i] != '=') return true;
    ++i;
    while (i < decl.size() && isBlank(decl[i]))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return true;
    const std::size_t close = decl.find(decl[i], i + 1);
    if (close == std::string_view::npos) return true;
    const std::string name(decl.substr(i + 1, close - i - 1));
    const std::string l = lower(name);
    if (l != "utf-8" && l != "utf8") foreign(name.c_str());
    return true;
}

void InputRepair::countLinesTo(const char* buf, const char* at) {
    const std::uint64_t target = m_offset + static_cast<std::uint64_t>(at - buf);
    if (target <= m_countedTo) return;
    const char* from = buf + (m_countedTo - m_offset);
    const std::uint64_t lineFeeds = countLineFeeds(from, at);
    const char* lineStart = from;
    if (lineFeeds) {
        m_line += lineFeeds;
        m_column = 0;
        const void* lastLf = memrchr(from, '\n', static_cast<std::size_t>(at - from));
        lineStart = static_cast<const char*>(lastLf) + 1;
    }
    // Characters as the mended text will hold them: a sequence is one, and
    // so is each byte that is not part of one.
    const auto* c = reinterpret_cast<const unsigned char*>(lineStart);
    const auto* stop = reinterpret_cast<const unsigned char*>(at);
    while (c < stop) {
        std::size_t length = 1;
        if (*c >= 0x80) {
            Sequence kind = classifySequence(c, stop, length);
            if (kind != Sequence::Valid && kind != Sequence::Forbidden) length = 1;
        }
        c += length;
        ++m_column;
    }
    m_countedTo = target;
}

void InputRepair::note(const char* buf, const char* at, const char* what) {
    if (m_notes.size() >= kNotesKept) return;
    countLinesTo(buf, at);
    m_notes.push_back({m_line, m_column + 1, what});
}

InputRepair InputRepair::continuingText() {
    InputRepair repair;
    repair.m_decided = true;
    return repair;
}

std::string_view InputRepair::repair(std::string_view input, std::string& scratch, bool last) {
    scratch.clear();
    const char* buf = input.data();
    std::size_t size = input.size();
    if (!m_decided) {
        // The start gathers in the carry until the encoding is told; the
        // first piece alone, when it is enough, is not copied.
        if (!m_carry.empty()) m_carry.append(input);
        const std::string_view head = m_carry.empty() ? input : std::string_view(m_carry);
        if (!decideEncoding(head, last)) {
            if (m_carry.empty()) m_carry.assign(input);
            return {};
        }
        if (!m_carry.empty()) {
            m_joined.swap(m_carry);
            m_carry.clear();
            buf = m_joined.data();
            size = m_joined.size();
        }
    } else if (!m_carry.empty()) {
        m_joined.assign(m_carry);
        m_joined.append(input);
        m_carry.clear();
        buf = m_joined.data();
        size = m_joined.size();
    }
    if (m_passThrough) {
        m_offset += size;
        return {buf, size};
    }
    bool changed = false;
    const std::size_t done = scan(buf, size, last, scratch, changed);
    if (m_notes.size() < kNotesKept) countLinesTo(buf, buf + done);
    if (done < size) m_carry.assign(buf + done, size - done);
    m_offset += done;
    if (!changed) return {buf, done};
    return scratch;
}

// Where a scan of one buffer stands: everything before run has gone out as
// it was (once something was mended, out holds it), p is the next byte.
struct InputRepair::Scan {
    const char* const buf;
    const char* const end;
    const bool last;
    std::string& out;
    bool& changed;
    const char* p;
    const char* run;

    // The bytes before upTo go out as they are; the mended text follows.
    void mend(const char* upTo) {
        if (!changed) {
            changed = true;
            out.reserve(static_cast<std::size_t>(end - buf) + 64);
        }
        out.append(run, static_cast<std::size_t>(upTo - run));
    }
    // p stops before a sequence or construct that needs bytes not yet here:
    // what is before it is done.
    std::size_t handledUpToHere() {
        if (changed) out.append(run, static_cast<std::size_t>(p - run));
        return static_cast<std::size_t>(p - buf);
    }
};

std::size_t InputRepair::scan(const char* buf, std::size_t size, bool last, std::string& out, bool& changed) {
    Scan s{buf, buf + size, last, out, changed, buf, buf};
    while (s.p < s.end) {
        s.p = skipToStop(s.p, s.end, m_context);
        if (s.p == s.end) break;
        const unsigned char c = static_cast<unsigned char>(*s.p);
        Step step = c >= 0x80 || c < 0x20 ? mendCharacter(s, c) : followMarkup(s, c);
        if (step == Step::Reference) step = takeReference(s);
        if (step == Step::Wait) return s.handledUpToHere();
    }
    if (changed) out.append(s.run, static_cast<std::size_t>(s.end - s.run));
    return size;
}

// A byte with the high bit (the start of a sequence, or a byte that is not
// UTF-8) or a control character.
InputRepair::Step InputRepair::mendCharacter(Scan& s, unsigned char c) {
    if (c >= 0x80) {
        std::size_t length = 0;
        switch (classifySequence(reinterpret_cast<const unsigned char*>(s.p),
                                 reinterpret_cast<const unsigned char*>(s.end), length)) {
        case Sequence::Valid:
            s.p += length;
            return Step::Next;
        case Sequence::Incomplete:
            if (!s.last) return Step::Wait;
            [[fallthrough]];
        case Sequence::Invalid:
            s.mend(s.p);
            appendWindows1252(s.out, c);
            ++m_counts.bytesReread;
            note(s.buf, s.p, "byte re-read as Windows-1252");
            s.run = ++s.p;
            return Step::Next;
        case Sequence::Forbidden:
            s.mend(s.p);
            ++m_counts.controlsDropped;
            note(s.buf, s.p, "forbidden character dropped");
            s.p += length;
            s.run = s.p;
            return Step::Next;
        }
    }
    s.mend(s.p);
    ++m_counts.controlsDropped;
    note(s.buf, s.p, "control character dropped");
    s.run = ++s.p;
    return Step::Next;
}

// The markup context: where tags, quoted values, comments, CDATA sections,
// processing instructions and declarations begin and end. An "&" in text or
// in a quoted value is a reference to look at.
InputRepair::Step InputRepair::followMarkup(Scan& s, unsigned char c) {
    const char*& p = s.p;
    const char* const end = s.end;
    switch (m_context) {
    case Context::Text:
        if (c != '<') return Step::Reference;
        if (end - p < 2 && !s.last) return Step::Wait;
        if (p + 1 < end && p[1] == '!') {
            if (startsWith(p, end, "<!--")) {
                m_context = Context::Comment;
                p += 4;
            } else if (startsWith(p, end, "<![CDATA[")) {
                m_context = Context::CData;
                p += 9;
            } else if (!s.last && (mayStartWith(p, end, "<!--") || mayStartWith(p, end, "<![CDATA["))) {
                return Step::Wait;
            } else {
                m_context = Context::Declaration;
                m_declarationQuote = 0;
                p += 2;
            }
        } else if (p + 1 < end && p[1] == '?') {
            m_context = Context::Instruction;
            p += 2;
        } else {
            m_context = Context::Tag;
            ++p;
        }
        return Step::Next;
    case Context::Tag:
        m_context = c == '"' ? Context::DoubleQuoted : c == '\'' ? Context::SingleQuoted : Context::Text;
        ++p;
        return Step::Next;
    case Context::DoubleQuoted:
    case Context::SingleQuoted:
        if (c == '&') return Step::Reference;
        m_context = Context::Tag;
        ++p;
        return Step::Next;
    case Context::Comment:
    case Context::CData:
    case Context::Instruction: {
        const std::string_view close = m_context == Context::Comment ? "-->"
                                       : m_context == Context::CData ? "]]>"
                                                                     : "?>";
        if (startsWith(p, end, close)) {
            m_context = m_context == Context::CData ? Context::Text : outerContext();
            p += close.size();
        } else if (!s.last && mayStartWith(p, end, close)) {
            return Step::Wait;
        } else {
            ++p;
        }
        return Step::Next;
    }
    case Context::Declaration:
    case Context::SubsetDeclaration:
        // Literals may hold any of the markup characters; outside them "["
        // opens the DOCTYPE's internal subset and ">" ends the declaration.
        if (m_declarationQuote) {
            if (c == static_cast<unsigned char>(m_declarationQuote)) m_declarationQuote = 0;
        } else if (c == '"' || c == '\'') {
            m_declarationQuote = static_cast<char>(c);
        } else if (c == '[' && m_context == Context::Declaration) {
            m_context = Context::Subset;
            m_inSubset = true;
        } else if (c == '>') {
            m_context = m_context == Context::Declaration ? Context::Text : Context::Subset;
        }
        ++p;
        return Step::Next;
    case Context::Subset:
        // Between the subset's declarations: comments and processing
        // instructions (whose text may hold quotes and brackets), markup
        // declarations, and the "]" that closes it.
        if (c == ']') {
            m_context = Context::Declaration;
            m_inSubset = false;
            ++p;
        } else if (startsWith(p, end, "<!--")) {
            m_context = Context::Comment;
            p += 4;
        } else if (startsWith(p, end, "<?")) {
            m_context = Context::Instruction;
            p += 2;
        } else if (!s.last && (mayStartWith(p, end, "<!--") || mayStartWith(p, end, "<?"))) {
            return Step::Wait;
        } else {
            m_context = Context::SubsetDeclaration;
            m_declarationQuote = 0;
            ++p;
        }
        return Step::Next;
    }
    return Step::Next;
}

// An "&" in text or an attribute value: a reference, or a bare "&".
InputRepair::Step InputRepair::takeReference(Scan& s) {
    const char* const p = s.p;
    const char* q = p + 1;
    // The reference is judged within kLongestReference bytes; a name or a
    // run of digits that goes on past them is left to the parser as it is.
    const bool bounded = s.end - p > static_cast<std::ptrdiff_t>(kLongestReference);
    const char* const limit = bounded ? p + kLongestReference : s.end;
    enum { Keep, Drop, Escape, More } verdict = Escape;
    // Ran into the limit: past the bound the parser judges it; at the end
    // of the input so far the rest is awaited; at the end of the document
    // the "&" is bare.
    const auto atLimit = [&] { return bounded ? Keep : s.last ? Escape : More; };
    if (q == limit) {
        verdict = atLimit();
    } else if (*q == '#') {
        ++q;
        const bool hex = q < limit && *q == 'x';
        if (hex) ++q;
        const char* digits = q;
        std::uint64_t value = 0;
        while (q < limit) {
            int d = hex ? hexValue(static_cast<unsigned char>(*q)) : (*q >= '0' && *q <= '9' ? *q - '0' : -1);
            if (d < 0) break;
            value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<unsigned>(d), 0x110000);
            ++q;
        }
        if (q == limit)
            verdict = atLimit();
        else if (q > digits && *q == ';')
            verdict = isXmlChar(static_cast<std::uint32_t>(value)) ? Keep : Drop;
    } else if (isNameStart(static_cast<unsigned char>(*q))) {
        while (q < limit && isNameChar(static_cast<unsigned char>(*q)))
            ++q;
        if (q == limit)
            verdict = atLimit();
        else if (*q == ';')
            verdict = Keep;
    }
    switch (verdict) {
    case More:
        return Step::Wait;
    case Keep:
        // Only the "&" is passed: the name's bytes are scanned as any
        // others, so one that is not UTF-8 is still mended.
        s.p = p + 1;
        break;
    case Drop:
        s.mend(p);
        ++m_counts.referencesDropped;
        note(s.buf, p, "reference to a control character dropped");
        s.p = q + 1;
        s.run = s.p;
        break;
    case Escape:
        s.mend(p);
        s.out += "&amp;";
        ++m_counts.ampersandsEscaped;
        note(s.buf, p, "\"&\" escaped");
        s.run = s.p = p + 1;
        break;
    }
    return Step::Next;
}

} // namespace tallowby
