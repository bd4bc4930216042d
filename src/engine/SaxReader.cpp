#include "engine/SaxReader.h"

#include "engine/ChunkReader.h"
#include "engine/DocumentStart.h"
#include "engine/LibxmlSupport.h"
#include "engine/SaxBinding.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace tallowby {

namespace {

xmlParserInputPtr refuseExternalEntity(const char* url, const char* id, xmlParserCtxtPtr ctxt);

void installLoaderOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

std::string_view sv(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

class LiveLocator final : public Locator {
  public:
    explicit LiveLocator(xmlParserCtxtPtr ctxt) : m_ctxt(ctxt) {}
    int lineNumber() const override { return xmlSAX2GetLineNumber(m_ctxt); }
    int columnNumber() const override { return xmlSAX2GetColumnNumber(m_ctxt); }

  private:
    xmlParserCtxtPtr m_ctxt;
};

class FixedLocator final : public Locator {
  public:
    FixedLocator(int line, int column) : m_line(line), m_column(column) {}
    int lineNumber() const override { return m_line; }
    int columnNumber() const override { return m_column; }

  private:
    int m_line, m_column;
};

std::string osReason(int err) {
    return std::strerror(err);
}

// Where a push of a document in a one-byte encoding (UTF-8, say) may end:
// after three ASCII bytes. libxml2 takes a byte it cannot read within the
// last three it holds for a character cut short by the end of the push, and
// then fails with an error of its own instead of naming the byte: what
// follows the last three ASCII bytes waits for the next push. A longer run
// without them than this goes as it is.
constexpr std::size_t kLongestNonAsciiRun = 64u << 10;
std::size_t byteCodedPushEnd(std::string_view bytes) {
    auto ascii = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]) < 0x80; };
    const std::size_t floor = bytes.size() > kLongestNonAsciiRun ? bytes.size() - kLongestNonAsciiRun : 0;
    for (std::size_t end = bytes.size(); end >= floor + 3; --end)
        if (ascii(end - 1) && ascii(end - 2) && ascii(end - 3)) return end;
    return floor > 0 ? bytes.size() : 0;
}

} // namespace

struct SaxReader::Impl : ElementEvents {
    SaxReader* reader;
    std::string refused; // an external file the document asked for
    bool fatal = false;
    bool documentStarted = false;
    // Where the parser stood when it was stopped: halting it empties its
    // input, so the place is taken before.
    std::optional<std::uint64_t> stoppedAt;
    std::string fatalMessage;

    // What libxml2 said outside the parser context (its encoding converters
    // and input buffers report through the process-wide error channels),
    // collected while one chunk is fed and turned into a report afterwards.
    struct LibraryNote {
        xmlErrorLevel level;
        int code;
        std::string message;
    };
    std::vector<LibraryNote> notes;
    std::string genericText; // unfinished line of the plain-text channel

    // Null until the reader has attached itself to the context; libxml2
    // could report before that only if it was fed before attaching.
    static Impl* of(void* ctx) { return static_cast<Impl*>(ElementEvents::of(ctx)); }

    static std::string trimmed(const char* text) {
        std::string msg = text ? text : "";
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' '))
            msg.pop_back();
        return msg;
    }

    // Bytes of the document the parser has moved past.
    std::uint64_t position() const {
        const xmlParserInputPtr in = ctxt ? ctxt->input : nullptr;
        return in ? static_cast<std::uint64_t>(in->consumed) + static_cast<std::uint64_t>(in->cur - in->base)
                  : 0;
    }
    void stop() {
        if (!stoppedAt) stoppedAt = position();
        xmlStopParser(ctxt);
    }

    // Where the parser stands now, for reports that come without a position.
    int currentLine() const { return ctxt && ctxt->input ? ctxt->input->line : 0; }
    int currentColumn() const { return ctxt && ctxt->input ? ctxt->input->col : 0; }

    void reportFatal(int line, int column, const std::string& message, int code) {
        if (fatal) return;
        fatal = true;
        fatalMessage = message + " (" + std::to_string(line) + "," + std::to_string(column) + ")";
        // Report only the first fatal error: it is the cause, the rest is noise.
        stop();
        ErrorHandler* h = reader->m_errors;
        if (!h) return;
        guarded([&] {
            FixedLocator loc(line, column);
            h->fatalError(loc, message, code);
        });
    }

    void reportWarning(int line, int column, const std::string& message, int code) {
        ErrorHandler* h = reader->m_errors;
        if (!h) return;
        guarded([&] {
            FixedLocator loc(line, column);
            h->ignorableWarning(loc, message, code);
        });
    }

    // These two are called from libxml2's C frames: nothing may escape them.
    static void onLibraryError(void* ctx, xmlErrorPtr err) noexcept {
        auto* im = static_cast<Impl*>(ctx);
        if (!im || !err || im->notes.size() >= kMaxNotes) return;
        try {
            im->notes.push_back({err->level, err->code, trimmed(err->message)});
        } catch (...) {
            im->notes.clear(); // out of memory: the halted parser is still reported
        }
    }

    static void onLibraryText(void* ctx, const char* format, ...) noexcept {
        auto* im = static_cast<Impl*>(ctx);
        if (!im || !format) return;
        char buf[512];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        if (n <= 0) return;
        try {
            // The plain channel may deliver one line in several calls.
            im->genericText.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
            for (std::size_t eol; (eol = im->genericText.find('\n')) != std::string::npos;) {
                std::string line = trimmed(im->genericText.substr(0, eol).c_str());
                im->genericText.erase(0, eol + 1);
                if (!line.empty() && im->notes.size() < kMaxNotes)
                    im->notes.push_back({XML_ERR_ERROR, 0, line});
            }
        } catch (...) {
            im->genericText.clear();
        }
    }

    // After each push: what libxml2 said on its own channels becomes part of
    // this parse's report, and a parser that stopped without reporting a
    // fatal error (libxml2 2.9 halts on a chunk its encoder cannot convert
    // and only returns -1) is reported as one, so that a halted parse can
    // never pass for a finished document.
    void afterPush(int result, bool terminated) {
        if (!genericText.empty()) {
            std::string rest = std::move(genericText);
            genericText.clear();
            onLibraryText(this, "%s\n", rest.c_str());
        }
        std::string joined;
        int code = 0;
        bool failed = false;
        for (const LibraryNote& note : notes) {
            if (note.level == XML_ERR_WARNING) {
                reportWarning(currentLine(), currentColumn(), note.message, note.code);
                continue;
            }
            failed = true;
            if (!code) code = note.code;
            if (joined.find(note.message) != std::string::npos) continue;
            if (!joined.empty()) joined += "; ";
            joined += note.message;
        }
        notes.clear();
        // A parse stopped on purpose, or by a callback's failure, is no halt.
        if (guard.failed() || stopped || fatal || !refused.empty()) return;
        // A non-zero result alone also follows a reported non-fatal error
        // (the document is then not well-formed), which is no halt.
        bool halted = ctxt->disableSAX || (!terminated && ctxt->instate == XML_PARSER_EOF) ||
                      (result != 0 && ctxt->wellFormed);
        if (!failed && !halted) return;
        if (joined.empty()) joined = "The XML parser stopped without reporting why";
        if (!code) code = result != 0 ? result : XML_ERR_INTERNAL_ERROR;
        reportFatal(currentLine(), currentColumn(), joined, code);
    }

    static constexpr std::size_t kMaxNotes = 16;

    static void onLocator(void* ctx, xmlSAXLocatorPtr) {
        Impl* im = of(ctx);
        if (!im || !im->reader->m_content) return;
        im->guarded([&] {
            LiveLocator loc(im->ctxt);
            im->reader->m_content->documentLocator(loc);
        });
    }

    static void onStartDocument(void* ctx) {
        // The default handler builds the document node that an internal DTD
        // subset's entity declarations are stored in; no tree is built.
        xmlSAX2StartDocument(ctx);
        Impl* im = of(ctx);
        if (!im) return;
        im->documentStarted = true;
        if (im->reader->m_content) im->guarded([&] { im->reader->m_content->startDocument(); });
    }

    // libxml2 ends a document it never started when the input holds nothing
    // it can read (a NUL first byte, say); the handler hears of an end only
    // after the start.
    static void onEndDocument(void* ctx) {
        Impl* im = of(ctx);
        if (im && im->documentStarted && im->reader->m_content)
            im->guarded([&] { im->reader->m_content->endDocument(); });
    }

    static void onProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
        Impl* im = of(ctx);
        if (im && im->reader->m_content)
            im->guarded([&] { im->reader->m_content->processingInstruction(sv(target), sv(data)); });
    }

    void refuse(const char* what) {
        if (refused.empty()) refused = what && *what ? what : "(unnamed)";
        stop();
    }

    static void onExternalSubset(void* ctx, const xmlChar*, const xmlChar* publicId,
                                 const xmlChar* systemId) {
        Impl* im = of(ctx);
        if (im && (systemId || publicId))
            im->refuse(reinterpret_cast<const char*>(systemId ? systemId : publicId));
    }

    static void onError(void* ctx, xmlErrorPtr err) {
        Impl* im = of(ctx);
        if (!err || !im) return;
        std::string msg = trimmed(err->message);
        if (err->level == XML_ERR_FATAL) {
            im->reportFatal(err->line, err->int2, msg.empty() ? "unknown error" : msg, err->code);
            return;
        }
        if (msg.empty()) msg = "unknown error";
        ErrorHandler* h = im->reader->m_errors;
        if (!h) return;
        im->guarded([&] {
            FixedLocator loc(err->line, err->int2);
            if (err->level == XML_ERR_WARNING)
                h->ignorableWarning(loc, msg, err->code);
            else
                h->error(loc, msg, err->code);
        });
    }
};

namespace {
// Dumps are read from one local file only: a document that asks for another
// file (an external DTD or entity) is refused rather than quietly read
// without it, and nothing is ever fetched. libxml2's loader is process-wide;
// a nested entity parser carries the outer one's _private, which is how the
// refusal reaches the parse it belongs to.
xmlParserInputPtr refuseExternalEntity(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    if (ctxt && ctxt->_private)
        static_cast<SaxReader::Impl*>(static_cast<ElementEvents*>(ctxt->_private))->refuse(url ? url : id);
    return nullptr;
}
} // namespace

SaxReader::SaxReader() {
    installLoaderOnce();
}
SaxReader::~SaxReader() = default;

RepairCounts SaxReader::repairCounts() const {
    if (m_input) return m_input->repairCounts();
    return m_repairTaken;
}

std::vector<RepairNote> SaxReader::repairNotes() const {
    if (!m_repair || m_input) return {};
    // The notes of the bytes the parse took: the repair works ahead of it,
    // so a parse that fails has not taken all it mended.
    const std::vector<RepairNote>& all = m_repair->notes();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(m_repairNotesTaken, all.size()))};
}

std::optional<std::string> SaxReader::repairForeignEncoding() const {
    return m_repair && !m_input ? m_repair->foreignEncoding() : std::nullopt;
}

std::uint64_t SaxReader::fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR || path.empty())
            throw SaxError(ReadError::FileNotFound, "The system cannot locate the object specified.");
        throw SaxError(ReadError::ReadFailed, "Cannot open " + path + ": " + osReason(err));
    }
    if (S_ISDIR(st.st_mode))
        throw SaxError(ReadError::ReadFailed, "Cannot read " + path + ": it is a folder");
    return static_cast<std::uint64_t>(st.st_size);
}

ReadOutcome SaxReader::parseFile(const std::string& path) {
    m_bytesRead = 0;
    m_parsedBytes = 0;
    m_totalBytes = 0;
    m_totalBytes = fileSize(path);

    m_repair.reset();
    if (m_repairOn) m_repair = std::make_unique<InputRepair>();
    ChunkReader input(path, m_chunk, m_repair.get());
    m_input = &input;
    m_repairTaken = {};
    m_repairNotesTaken = 0;
    // Once the parse ends, what the repair mended in the bytes it took is
    // kept: not what it mended ahead of a parse that failed.
    struct Forget {
        SaxReader& reader;
        ~Forget() {
            reader.m_repairTaken = reader.m_input->repairCounts();
            reader.m_repairNotesTaken = reader.m_input->repairNotesTaken();
            reader.m_input = nullptr;
        }
    } forget{*this};
    std::uint64_t given = 0; // document bytes behind the chunks taken
    auto readChunk = [&]() {
        std::string_view chunk = input.next();
        m_bytesRead = input.offset();
        given += chunk.size();
        return chunk;
    };

    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.setDocumentLocator = &Impl::onLocator;
    sax.startDocument = &Impl::onStartDocument;
    sax.endDocument = &Impl::onEndDocument;
    const ElementBinding& elements = m_binding ? *m_binding : ElementCallbacks<ContentHandler>::binding;
    sax.startElementNs = elements.start;
    sax.endElementNs = elements.end;
    sax.characters = elements.text;
    sax.ignorableWhitespace = elements.text;
    sax.cdataBlock = elements.text;
    sax.processingInstruction = &Impl::onProcessingInstruction;
    sax.comment = nullptr;
    sax.externalSubset = &Impl::onExternalSubset;
    sax.serror = &Impl::onError;
    sax.error = nullptr;
    sax.warning = nullptr;
    sax.fatalError = nullptr;

    Impl im;
    im.reader = this;
    im.content = m_content;
    im.control = m_control;
    // The context is created empty and the reader attached to it before the
    // first byte is fed: libxml2 may report (an unsupported byte order, say)
    // as soon as it sees the first bytes, and every report must find us.
    ParserContext context(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, path.c_str()));
    if (!context) throw SaxError(ReadError::ReadFailed, "Out of memory creating the XML parser");
    im.ctxt = context.get();
    im.ctxt->_private = static_cast<ElementEvents*>(&im);
    // Entities are replaced so that text and attribute values arrive decoded
    // (&amp; as &); libxml2's amplification limits stay on (no XML_PARSE_HUGE).
    xmlCtxtUseOptions(im.ctxt, XML_PARSE_NOENT | XML_PARSE_NONET);

    LibraryErrorChannels channels(&im, &Impl::onLibraryText, &Impl::onLibraryError);
    auto stopped = [&] { return im.guard.failed() || im.stopped || im.fatal || !im.refused.empty(); };
    // The place the parse has reached, in file bytes: the same as document
    // bytes for a plain dump; scaled by what the file gave for a gzipped or
    // mended one.
    auto noteParsed = [&] {
        const std::uint64_t at = im.stoppedAt ? *im.stoppedAt : im.position();
        const std::uint64_t read = m_bytesRead;
        const std::uint64_t file =
            given == read || given == 0
                ? at
                : static_cast<std::uint64_t>(static_cast<double>(at) * static_cast<double>(read) /
                                             static_cast<double>(given));
        m_parsedBytes = std::min(file, read);
    };
    auto feed = [&](std::string_view bytes, bool last) {
        int result = xmlParseChunk(im.ctxt, bytes.data(), static_cast<int>(bytes.size()), last ? 1 : 0);
        im.afterPush(result, last);
        noteParsed();
    };
    auto parsedUpTo = [&] { return im.position(); };
    auto push = [&](std::string_view bytes, bool last) {
        if (!last) return feed(bytes, false);
        // Before the end is declared, the parser is let go on while it
        // moves: inside a CDATA section it takes at most a few hundred
        // bytes a call, and the end would otherwise cut it short where the
        // last chunk happened to fall (the report of a document that ends
        // in an open section would then depend on the chunks).
        if (!bytes.empty()) feed(bytes, false);
        while (!stopped()) {
            const std::uint64_t before = parsedUpTo();
            feed({}, false);
            if (parsedUpTo() == before) break;
        }
        if (!stopped()) feed({}, true);
    };
    // libxml2 tells the encoding from the first four bytes it is given, and
    // its push parser takes a UTF-16 or UCS-4 document only in whole code
    // units: the pushes of such a document hold whole units, the rest held
    // back. Until the parser is past the start of the document (the XML
    // declaration, when there is one) the bytes go one code unit at a time:
    // a declared encoding then takes over exactly where the declaration
    // ends, and every byte after it is converted as it arrives, so that a
    // byte the encoding cannot take is reported the same way however the
    // document was cut into chunks.
    constexpr std::size_t kStartBytes = 4096; // a declaration longer than this goes in one piece
    std::size_t startBytes = 0;
    auto pushUnits = [&](std::string_view bytes, std::size_t unit, bool last) {
        std::size_t at = 0;
        while (!stopped() && im.ctxt->instate == XML_PARSER_START && startBytes < kStartBytes &&
               at + unit <= bytes.size()) {
            push(bytes.substr(at, unit), false);
            at += unit;
            startBytes += unit;
        }
        if (!stopped() && (at < bytes.size() || last)) push(bytes.substr(at), last);
    };
    std::string held;
    std::size_t unit = 0; // bytes per code unit, once the first four are known
    while (!stopped()) {
        std::string_view chunk = readChunk();
        const bool last = chunk.empty();
        if (unit == 1 && held.empty() && im.ctxt->instate != XML_PARSER_START) {
            const std::size_t end = last ? 0 : byteCodedPushEnd(chunk);
            if (end > 0 || last) push(chunk.substr(0, end), last);
            held.assign(chunk.substr(end));
        } else {
            held.append(chunk);
            if (unit == 0 && (held.size() >= 4 || last)) unit = sniffDocumentStart(held).codeUnit;
            if (unit != 0) {
                std::size_t whole = last ? held.size() : held.size() - held.size() % unit;
                if (unit == 1 && !last) whole = byteCodedPushEnd(std::string_view(held).substr(0, whole));
                pushUnits(std::string_view(held).substr(0, whole), unit, last);
                held.erase(0, whole);
            }
        }
        if (last) break;
    }

    im.guard.rethrowIfFailed();
    if (!im.refused.empty())
        throw SaxError(ReadError::Parse, "The document asks for the external file " + im.refused +
                                             "; dumps are read without loading other files");
    if (im.fatal) throw SaxError(ReadError::Parse, im.fatalMessage);
    if (im.stopped) return ReadOutcome::Stopped;
    if (!im.ctxt->wellFormed) throw SaxError(ReadError::Parse, "The document is not well-formed");
    return ReadOutcome::Done;
}

} // namespace tallowby
