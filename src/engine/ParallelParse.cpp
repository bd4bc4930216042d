#include "engine/ParallelParse.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/BlockRows.h"
#include "engine/DocumentStart.h"
#include "engine/DumpFile.h"
#include "engine/Extractor.h"
#include "engine/LibxmlAttributes.h"
#include "engine/LibxmlSupport.h"
#include "engine/RecordParser.h"
#include "engine/RunControl.h"

namespace tallowby {

namespace {

// Bytes read from the file at a time.
constexpr std::size_t kReadBytes = 256u << 10;
// The start of the document must be read within this many bytes.
constexpr std::size_t kPrologLimit = 1u << 20;
// A block that finds no place to end within this many bytes gives up.
constexpr std::size_t kLongestBlock = 64u << 20;

// Bytes of a block, read into place without being set to zero first (a
// std::string would clear every byte it grows by before the read fills it).
class Buffer {
  public:
    const char* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::string_view view() const { return {m_data.get(), m_size}; }
    void clear() { truncate(0); }
    // Room for n more bytes at the end; returns where they go (added() counts them).
    char* grow(std::size_t n) {
        if (m_size + n > m_capacity) {
            const std::size_t capacity = std::max(m_capacity * 2, m_size + n);
            std::unique_ptr<char[]> bigger(new char[capacity]);
            if (m_size) std::memcpy(bigger.get(), m_data.get(), m_size);
            m_data = std::move(bigger);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void added(std::size_t n) { truncate(m_size + n); }
    void append(std::string_view bytes) {
        if (bytes.empty()) return;
        std::memcpy(grow(bytes.size()), bytes.data(), bytes.size());
        added(bytes.size());
    }
    void truncate(std::size_t size) { m_size = size; }

  private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// A block of the document, what its parse recorded and the rows it makes.
// Blocks are used again once written, keeping their memory: a dump of any
// size runs in the memory of the few blocks in flight.
struct Block {
    std::uint64_t index = 0;
    // What the worker parses: [root start tag] body [root end tag].
    Buffer bytes;
    std::size_t bodyOffset = 0;
    std::string_view body;       // the block's part of the document, in bytes
    bool prefixed = false;       // parsed behind a copy of the root start tag
    bool closed = false;         // parsed before an end tag of the root
    std::uint64_t fileStart = 0; // a plain dump's block: its place in the file, read by the worker
    std::uint64_t fileEnd = 0;
    std::uint64_t fileOffset = 0; // file bytes behind the block (compressed bytes for .gz)
    // With repair: what mending the block took (nothing when it parsed as
    // it was), its first mends, and its line feeds (where later blocks'
    // mends are in the document).
    RepairCounts repaired;
    std::vector<RepairNote> notes;
    std::uint64_t lineFeeds = 0;
    bool parsed = false;
    bool failed = false;
    std::string failure;
    BlockOps ops;
    BlockSummary summaries[2]; // by the filter's verdict the block starts under
    // Rows made on a worker, once the records before the block are known.
    bool scheduled = false;
    bool formatted = false;
    RowStart start;
    const BlockSummary* summary = nullptr; // the one that holds for start
    std::string rows;
    std::vector<std::uint32_t> rowEnds;
    std::vector<RowCell> cells; // or the rows' values, for a database

    // Ends the bytes after the body: the root's end tag, when closed.
    void finishBytes(std::string_view closing) {
        const std::size_t bodySize = bytes.size() - bodyOffset;
        if (closed) bytes.append(closing);
        body = bytes.view().substr(bodyOffset, bodySize);
    }

    void reset() {
        index = 0;
        bytes.clear();
        bodyOffset = 0;
        body = {};
        prefixed = false;
        closed = false;
        fileStart = 0;
        fileEnd = 0;
        fileOffset = 0;
        repaired = {};
        notes.clear();
        lineFeeds = 0;
        parsed = false;
        failed = false;
        failure.clear();
        ops.clear();
        scheduled = false;
        formatted = false;
        summary = nullptr;
        rows.clear();
        rowEnds.clear();
        cells.clear();
    }
};

// ---- the start of the document -----------------------------------------------------

struct Prolog {
    bool complete = false;   // more bytes cannot change the answer
    std::string unsafe;      // why the document goes to one thread
    std::size_t rootEnd = 0; // just past the root start tag
    std::string rootTag;
    std::string rootName;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Reads the XML declaration, comments and processing instructions up to the
// root element's start tag. atEnd: the head is the whole document.
Prolog readProlog(std::string_view head, bool atEnd) {
    Prolog p;
    auto unsafe = [&](std::string why) {
        p.complete = true;
        p.unsafe = std::move(why);
        return p;
    };
    auto needMore = [&]() {
        if (atEnd || head.size() >= kPrologLimit)
            return unsafe("the start of the document could not be read");
        return p;
    };
    if (head.size() < 4 && !atEnd) return p;
    std::size_t i = 0;
    if (head.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    if (const DocumentStart start = sniffDocumentStart(head);
        start.encoding != ByteEncoding::Utf8 || start.codeUnit != 1)
        return unsafe("the document is not UTF-8");
    if (head.substr(i, 5) == "<?xml" && head.size() > i + 5 && isSpace(head[i + 5])) {
        std::size_t end = head.find("?>", i);
        if (end == std::string_view::npos) return needMore();
        std::string_view decl = head.substr(i, end - i);
        std::size_t key = decl.find("encoding");
        if (key != std::string_view::npos) {
            std::size_t q = decl.find_first_of("\"'", key);
            std::size_t close = q == std::string_view::npos ? q : decl.find(decl[q], q + 1);
            if (close == std::string_view::npos) return unsafe("the XML declaration could not be read");
            std::string name = lowered(decl.substr(q + 1, close - q - 1));
            if (name != "utf-8" && name != "utf8") return unsafe("the document declares another encoding");
        }
        i = end + 2;
    }
    while (true) {
        while (i < head.size() && isSpace(head[i]))
            ++i;
        if (i + 9 > head.size()) return needMore();
        std::string_view rest = head.substr(i);
        if (rest.substr(0, 4) == "<!--") {
            std::size_t end = head.find("-->", i + 4);
            if (end == std::string_view::npos) return needMore();
            i = end + 3;
        } else if (rest.substr(0, 2) == "<?") {
            std::size_t end = head.find("?>", i + 2);
            if (end == std::string_view::npos) return needMore();
            i = end + 2;
        } else if (rest.substr(0, 2) == "<!") {
            return unsafe("the document has a DOCTYPE");
        } else if (rest[0] == '<') {
            break;
        } else {
            return unsafe("the document does not begin with an element");
        }
    }
    // The root start tag: up to the ">" outside quotes.
    const std::size_t start = i;
    char quote = 0;
    std::size_t j = i + 1;
    for (; j < head.size(); ++j) {
        char c = head[j];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    if (j >= head.size()) return needMore();
    if (head[j - 1] == '/') return unsafe("the root element is empty");
    std::size_t nameEnd = start + 1;
    while (nameEnd < j && !isSpace(head[nameEnd]) && head[nameEnd] != '/')
        ++nameEnd;
    // The synthetic end of the root at the end of every block must mean
    // nothing to the record parser: the dumps' own root, RDF, is known to.
    std::string_view rootName = head.substr(start + 1, nameEnd - start - 1);
    if (std::size_t colon = rootName.find(':'); colon != std::string_view::npos)
        rootName.remove_prefix(colon + 1);
    if (rootName != "RDF") return unsafe("the root element is not RDF");
    p.complete = true;
    p.rootEnd = j + 1;
    p.rootTag = std::string(head.substr(start, j + 1 - start));
    p.rootName = std::string(head.substr(start + 1, nameEnd - start - 1));
    return p;
}

// A place to cut at or after from: the start of a line that holds, after
// blanks, the start tag of a top-level record. npos when there is none
// before the last few bytes.
std::size_t findCut(std::string_view bytes, std::size_t from) {
    static constexpr std::string_view kRecords[] = {"<Topic", "<ExternalPage"};
    const std::size_t limit = bytes.size() > 16 ? bytes.size() - 16 : 0;
    std::size_t at = from;
    while (at < limit) {
        const char* lt = static_cast<const char*>(std::memchr(bytes.data() + at, '<', limit - at));
        if (!lt) return std::string::npos;
        at = static_cast<std::size_t>(lt - bytes.data());
        for (std::string_view name : kRecords) {
            if (bytes.compare(at, name.size(), name) != 0) continue;
            const char next = bytes[at + name.size()];
            if (!isSpace(next) && next != '>' && next != '/') continue;
            std::size_t back = at;
            while (back > 0 && (bytes[back - 1] == ' ' || bytes[back - 1] == '\t' || bytes[back - 1] == '\r'))
                --back;
            if (back > 0 && bytes[back - 1] == '\n') return back;
        }
        ++at;
    }
    return std::string::npos;
}

// ---- a worker's parse of one block ---------------------------------------------------

template <RecordKind Kind> struct BlockParser {
    BlockParser(BlockOps& ops, const std::optional<std::string>& filter)
        : recorder(ops), parser(recorder, filter) {}

    OpRecorder recorder;
    RecordParser<OpRecorder, Kind> parser;
    LibxmlAttributes attrs;
    xmlParserCtxtPtr ctxt = nullptr;
    CallbackGuard guard;
    int depth = 0;
    bool failed = false;
    std::string failure;

    void fail(const std::string& why) {
        if (!failed) {
            failed = true;
            failure = why;
        }
        if (ctxt) xmlStopParser(ctxt);
    }

    // The parser's callbacks are handed the parser context, as libxml2's own
    // handlers that stay in place (entity lookups, say) expect; this block's
    // parser hangs from it.
    static BlockParser* of(void* ctx) {
        return ctx ? static_cast<BlockParser*>(static_cast<xmlParserCtxtPtr>(ctx)->_private) : nullptr;
    }

    // Called from libxml2's C frames: what the record parser throws (out of
    // memory, say) stops the parser and fails the block instead.
    // The parser interns element names in its dictionary and hands out the
    // interned copy: the elements the record parser acts on are told apart
    // by comparing pointers, without reading a name.
    struct InternedTag {
        const xmlChar* name;
        Tag tag;
    };
    static constexpr std::pair<const char*, Tag> kTagNames[] = {{"Topic", Tag::Topic},
                                                                {"catid", Tag::Catid},
                                                                {"tag", Tag::IdTag},
                                                                {"Title", Tag::Title},
                                                                {"Description", Tag::Description},
                                                                {"ExternalPage", Tag::ExternalPage}};
    InternedTag interned[std::size(kTagNames)] = {};
    const xmlChar* recordEnd = nullptr; // the name whose end tag ends a record

    void internNames() {
        for (std::size_t i = 0; i < std::size(kTagNames); ++i)
            interned[i] = {xmlDictLookup(ctxt->dict, BAD_CAST kTagNames[i].first, -1), kTagNames[i].second};
        recordEnd =
            xmlDictLookup(ctxt->dict, BAD_CAST(Kind == RecordKind::Category ? "Topic" : "ExternalPage"), -1);
    }
    Tag tagOf(const xmlChar* localname) const {
        for (const InternedTag& t : interned)
            if (t.name == localname) return t.tag;
        return Tag::Other;
    }

    static void onStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                        const xmlChar**, int nbAttributes, int, const xmlChar** attributes) {
        BlockParser* b = of(ctx);
        b->guard.run(b->ctxt, [&] {
            ++b->depth;
            b->attrs.reset(attributes, nbAttributes);
            b->parser.startElement(b->tagOf(localname), b->attrs);
        });
    }
    static void onEnd(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*) {
        BlockParser* b = of(ctx);
        b->guard.run(b->ctxt, [&] {
            b->parser.endElement(b->tagOf(localname));
            if (localname == b->recordEnd) b->recorder.endRecord();
            --b->depth;
        });
    }
    static void onText(void* ctx, const xmlChar* ch, int len) {
        BlockParser* b = of(ctx);
        std::string_view text(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
        b->guard.run(b->ctxt, [&] {
            if (b->depth <= 1) {
                // Text between top-level records would join the text of the
                // record before it; the one-thread parse takes such documents.
                for (char c : text)
                    if (!isSpace(c)) return b->fail("text between top-level records");
                return;
            }
            b->parser.characters(text);
        });
    }
    static void onError(void* ctx, xmlErrorPtr err) {
        if (BlockParser* b = of(ctx))
            b->guard.run(b->ctxt, [&] { b->fail(err && err->message ? err->message : "an error"); });
    }
    static void onSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        if (BlockParser* b = of(ctx)) b->guard.run(b->ctxt, [&] { b->fail("a DOCTYPE"); });
    }
    // The thread's library channels are handed this block's parser itself.
    static void onLibraryError(void* self, xmlErrorPtr err) noexcept {
        try {
            static_cast<BlockParser*>(self)->fail(err && err->message ? err->message : "an error");
        } catch (...) {
            static_cast<BlockParser*>(self)->failed = true;
        }
    }
    static void onLibraryText(void* self, const char*, ...) noexcept {
        try {
            static_cast<BlockParser*>(self)->fail("libxml2 reported a problem");
        } catch (...) {
            static_cast<BlockParser*>(self)->failed = true;
        }
    }

    // Parses the document, which is in memory whole: the parser pulls it in
    // small pieces (the push parser would copy the whole of it into its own
    // buffer first and look ahead for the end of every tag, a third more
    // work for the same events).
    void parse(std::string_view document) {
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        xmlSAXVersion(&sax, 2);
        sax.startDocument = nullptr;
        sax.endDocument = nullptr;
        sax.setDocumentLocator = nullptr;
        sax.startElementNs = &onStart;
        sax.endElementNs = &onEnd;
        sax.characters = &onText;
        sax.ignorableWhitespace = &onText;
        sax.cdataBlock = &onText;
        sax.processingInstruction = nullptr;
        sax.comment = nullptr;
        sax.internalSubset = &onSubset;
        sax.externalSubset = &onSubset;
        sax.serror = &onError;
        sax.error = nullptr;
        sax.warning = nullptr;
        sax.fatalError = nullptr;
        // This thread's library channels lead here too: nothing reaches the
        // terminal, and whatever the library says fails the block.
        LibraryErrorChannels channels(this, &onLibraryText, &onLibraryError);
        std::string_view source = document;
        auto read = [](void* context, char* into, int len) -> int {
            auto* from = static_cast<std::string_view*>(context);
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), from->size());
            std::memcpy(into, from->data(), n);
            from->remove_prefix(n);
            return static_cast<int>(n);
        };
        ParserContext context(
            xmlCreateIOParserCtxt(&sax, nullptr, read, nullptr, &source, XML_CHAR_ENCODING_NONE));
        if (!context) return fail("out of memory");
        ctxt = context.get();
        ctxt->_private = this;
        if (!ctxt->dict) return fail("out of memory");
        internNames();
        xmlCtxtUseOptions(ctxt, XML_PARSE_NOENT | XML_PARSE_NONET);
        xmlParseDocument(ctxt);
        if (guard.failed()) {
            try {
                guard.rethrowIfFailed();
            } catch (const std::exception& e) {
                fail(e.what());
            } catch (...) {
                fail("a callback failed");
            }
        }
        if (!ctxt->wellFormed) fail("the block is not well-formed");
        // This parser takes a NUL byte for the end of its input: NULs after
        // the root's end tag end the document quietly, where the parser fed
        // the file in pieces reports "Extra content at the end of the
        // document". Bytes left unparsed fail the block, so the one-thread
        // parse takes it and reports them as it always does.
        else if (!source.empty() || ctxt->input->cur < ctxt->input->end)
            fail("the parse ended before the block's bytes did");
        ctxt = nullptr;
    }
};

// Line feeds in bytes, 16 at a time where the processor can.
std::uint64_t countLineFeeds(std::string_view bytes) {
    std::uint64_t n = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        n += static_cast<std::uint64_t>(
            __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))));
    }
#endif
    for (; p < end; ++p)
        n += *p == '\n';
    return n;
}

// Reads count bytes at offset into the caller's memory; throws when the
// file cannot be read or ends early.
void readAt(int fd, char* into, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t n = ::pread(fd, into, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("the file cannot be read");
        into += n;
        count -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

// A worker's parse of a block. countLines: count the block's line feeds
// (with repair, for a gzipped dump, whose earlier bytes cannot be read again).
void parseBlock(Block& block, RecordKind kind, const std::optional<std::string>& filter, bool repair,
                bool countLines, int plainFile, std::string_view rootTag, std::string_view closing) {
    if (block.fileEnd > block.fileStart) {
        // A plain dump's block: read here, on the worker, into the block's own memory.
        try {
            if (block.prefixed) block.bytes.append(rootTag);
            block.bodyOffset = block.bytes.size();
            const std::size_t size = static_cast<std::size_t>(block.fileEnd - block.fileStart);
            readAt(plainFile, block.bytes.grow(size), size, block.fileStart);
            block.bytes.added(size);
            block.finishBytes(closing);
        } catch (const std::exception& e) {
            block.failed = true;
            block.failure = e.what();
            return;
        }
    }
    auto parse = [&](std::string_view document) {
        block.ops.clear();
        auto run = [&](auto& parser) {
            parser.parse(document);
            block.failed = parser.failed;
            block.failure = parser.failure;
        };
        if (kind == RecordKind::Category) {
            BlockParser<RecordKind::Category> p(block.ops, filter);
            run(p);
        } else {
            BlockParser<RecordKind::Link> p(block.ops, filter);
            run(p);
        }
    };
    parse(block.bytes.view());
    if (repair) {
        if (countLines) block.lineFeeds = countLineFeeds(block.body);
        // A block that parses as it is needs no mending: the repair leaves
        // every well-formed document as it is. Only a block that fails is
        // mended (the first from the start of the document, the others from
        // text between records, where they were cut) and parsed again.
        if (block.failed) {
            InputRepair mend = block.index == 0 ? InputRepair() : InputRepair::continuingText();
            std::string scratch;
            const std::string_view mended = mend.repair(block.body, scratch, true);
            if (mend.counts().any()) {
                block.repaired = mend.counts();
                block.notes = mend.notes();
                std::string document;
                document.reserve(block.bytes.size() + mended.size());
                document.append(block.bytes.view().substr(0, block.bodyOffset));
                document.append(mended);
                if (block.closed) document.append(closing);
                parse(document);
            }
        }
    }
    if (block.failed) return;
    const bool filtering = filter.has_value();
    block.summaries[0] = summarize(block.ops, filtering, false);
    if (filtering) block.summaries[1] = summarize(block.ops, true, true);
}

// A plain (not gzipped) dump: the splitter reads only a little around each
// place it cuts, and each worker reads its own block (pread), so no thread
// copies the whole file and the kernel's copying is shared by the workers.
class PlainDump {
  public:
    // Opens the file; open() is false when it cannot be opened, is not a
    // regular file, or is gzipped (inflated by the splitter instead).
    explicit PlainDump(const std::string& path) {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) return;
        struct stat st {};
        unsigned char magic[2] = {0, 0};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            (::pread(m_fd, magic, 2, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b)) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_size = static_cast<std::uint64_t>(st.st_size);
    }
    ~PlainDump() {
        if (m_fd >= 0) ::close(m_fd);
    }
    PlainDump(const PlainDump&) = delete;
    PlainDump& operator=(const PlainDump&) = delete;

    bool open() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    std::uint64_t size() const { return m_size; }
    // Up to count bytes from offset (fewer at the end of the file).
    std::string read(std::uint64_t offset, std::size_t count) const {
        std::string out;
        if (offset >= m_size) return out;
        out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - offset)));
        readAt(m_fd, out.data(), out.size(), offset);
        return out;
    }
    // Line feeds in [from, to) of the file.
    std::uint64_t countLineFeeds(std::uint64_t from, std::uint64_t to) const {
        std::uint64_t n = 0;
        for (std::uint64_t at = from; at < to; at += kReadBytes)
            n += tallowby::countLineFeeds(
                read(at, static_cast<std::size_t>(std::min<std::uint64_t>(kReadBytes, to - at))));
        return n;
    }

  private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

} // namespace

// ---- the threads -----------------------------------------------------------------------

struct ParallelParse::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Block>> toParse;  // cut, waiting for a worker
    std::deque<std::shared_ptr<Block>> toFormat; // its start known, waiting for a worker to make its rows
    std::deque<std::shared_ptr<Block>> inOrder;  // every block not yet written
    std::vector<std::shared_ptr<Block>> spare;   // written, kept for the next cut
    bool stop = false;
    bool splitterDone = false;
    std::string splitterFailure; // the splitter gave up (a cut it cannot find, a read that fails)
    std::string prologUnsafe;    // the document goes to one thread from the start
    std::size_t maxInFlight = 4;
    // Set by the splitter before its first block.
    std::string rootTag; // the root start tag, in front of every block after the first
    std::string closing; // the root's end tag, after every block but the last
    // Set by the thread that writes, before the first rows are made.
    RowLayout layout;
    bool keepRowEnds = false; // the output is split: it needs each row's end
    bool cellRows = false;    // the output takes rows as their values (a database), not as text
};

ParallelParse::ParallelParse(Extractor& extractor, std::string path, Options options, Progress progress)
    : m_extractor(extractor), m_path(std::move(path)), m_options(options), m_progress(std::move(progress)) {}

ParallelParse::~ParallelParse() = default;

namespace {

// Cuts the document into blocks and hands them to the workers: a plain
// dump as places in the file, a gzipped one as what the inflater makes of it.
void splitDocument(ParallelParse::Shared& shared, const std::string& path, std::size_t blockBytes,
                   bool repair, const PlainDump& plain) {
    auto finishWith = [&](std::string failure, std::string unsafe) {
        std::lock_guard lock(shared.mutex);
        shared.splitterFailure = std::move(failure);
        shared.prologUnsafe = std::move(unsafe);
        shared.splitterDone = true;
        shared.changed.notify_all();
    };
    // A block to fill: one already written when there is one.
    auto freshBlock = [&]() {
        std::shared_ptr<Block> block;
        {
            std::lock_guard lock(shared.mutex);
            if (!shared.spare.empty()) {
                block = std::move(shared.spare.back());
                shared.spare.pop_back();
            }
        }
        if (!block) block = std::make_shared<Block>();
        block->reset();
        return block;
    };
    auto emit = [&](std::shared_ptr<Block> block) -> bool {
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.stop || shared.inOrder.size() < shared.maxInFlight; });
        if (shared.stop) return false;
        shared.toParse.push_back(block);
        shared.inOrder.push_back(block);
        shared.changed.notify_all();
        return true;
    };
    auto stopping = [&] {
        std::lock_guard lock(shared.mutex);
        return shared.stop;
    };
    // The start of the document decides whether it can be cut at all. The
    // blocks are mended on their own, each from text between records: a
    // start that needs mending is left to the one-thread run.
    auto takeProlog = [&](const Prolog& prolog, std::string_view head) {
        if (!prolog.unsafe.empty()) {
            finishWith("", prolog.unsafe);
            return false;
        }
        if (repair) {
            InputRepair check;
            std::string scratch;
            check.repair(head.substr(0, prolog.rootEnd), scratch, false);
            if (check.counts().any() || check.foreignEncoding()) {
                finishWith("", "the start of the document needs mending");
                return false;
            }
        }
        std::lock_guard lock(shared.mutex);
        shared.rootTag = prolog.rootTag;
        shared.closing = "</" + prolog.rootName + ">";
        return true;
    };
    auto tooLong = [&] {
        finishWith("no place to cut the document within " + std::to_string(kLongestBlock >> 20) + " MB", "");
    };

    if (plain.open()) {
        try {
            const std::uint64_t size = plain.size();
            const std::string head = plain.read(0, kPrologLimit);
            const Prolog prolog = readProlog(head, size <= kPrologLimit);
            if (!takeProlog(prolog, head)) return;
            std::uint64_t index = 0;
            std::uint64_t start = 0;
            // The search for a cut reads the file in windows that overlap
            // by a little, so that a record start is seen whole, with what
            // comes before it on its line.
            constexpr std::size_t kWindow = 64u << 10;
            constexpr std::size_t kOverlap = 256;
            while (!stopping()) {
                auto block = freshBlock();
                block->index = index++;
                block->prefixed = start > 0;
                std::uint64_t cut = size;
                std::uint64_t from =
                    start + std::max<std::uint64_t>(blockBytes, start == 0 ? prolog.rootEnd : 0);
                while (from < size) {
                    const std::uint64_t windowStart = from - std::min<std::uint64_t>(from - start, kOverlap);
                    const std::string window = plain.read(windowStart, kWindow);
                    const std::size_t at = findCut(window, static_cast<std::size_t>(from - windowStart));
                    if (at != std::string::npos) {
                        cut = windowStart + at;
                        break;
                    }
                    if (windowStart + window.size() >= size) break; // the rest is the last block
                    from = windowStart + window.size() - kOverlap;
                    if (from - start > kLongestBlock) return tooLong();
                }
                block->fileStart = start;
                block->fileEnd = cut;
                block->fileOffset = cut;
                block->closed = cut < size;
                if (!emit(block)) return finishWith("", "");
                if (cut >= size) break;
                start = cut;
            }
            return finishWith("", "");
        } catch (const std::exception& e) {
            return finishWith(e.what(), "");
        }
    }

    std::unique_ptr<DumpFile> file;
    try {
        // Reads of kReadBytes go straight into the block, with no copy on the way.
        file = std::make_unique<DumpFile>(path, kReadBytes / 2);
    } catch (const std::exception&) {
        return finishWith("", "the file cannot be opened here");
    }

    bool atEnd = false;
    std::uint64_t fileOffset = 0;
    // Appends the next piece of the document, read straight into the
    // block; false at its end.
    auto readPiece = [&](Buffer& into) -> bool {
        if (atEnd) return false;
        const std::size_t got = file->read(into.grow(kReadBytes), kReadBytes);
        fileOffset = file->fileOffset();
        into.added(got);
        if (got == 0) atEnd = true;
        return !atEnd;
    };

    try {
        auto block = freshBlock();
        Prolog prolog;
        while (true) {
            bool more = readPiece(block->bytes);
            prolog = readProlog(block->bytes.view(), !more);
            if (prolog.complete) break;
        }
        if (!takeProlog(prolog, block->bytes.view())) return;
        const std::string closing = "</" + prolog.rootName + ">";

        std::uint64_t index = 0;
        std::size_t searchFrom = prolog.rootEnd;
        while (!stopping()) {
            std::size_t cut = std::string::npos;
            const std::size_t bodyOffset = block->bodyOffset;
            while (true) {
                if (block->bytes.size() >= bodyOffset + blockBytes) {
                    cut = findCut(block->bytes.view(), std::max(searchFrom, bodyOffset + blockBytes));
                    if (cut != std::string::npos) break;
                    if (block->bytes.size() > bodyOffset + kLongestBlock) return tooLong();
                }
                if (!readPiece(block->bytes)) break;
            }
            block->index = index++;
            block->fileOffset = fileOffset;
            if (cut == std::string::npos) {
                block->finishBytes(closing);
                emit(block);
                break;
            }
            auto next = freshBlock();
            next->prefixed = true;
            next->bytes.append(prolog.rootTag);
            next->bodyOffset = next->bytes.size();
            next->bytes.append(block->bytes.view().substr(cut));
            block->bytes.truncate(cut);
            block->closed = true;
            block->finishBytes(closing);
            if (!emit(block)) return finishWith("", "");
            block = std::move(next);
            searchFrom = block->bodyOffset;
        }
        finishWith("", "");
    } catch (const std::exception& e) {
        finishWith(e.what(), "");
    }
}

// A worker: makes the rows of blocks whose start is known (first, so that
// the blocks in flight get written), and parses the blocks cut.
void work(ParallelParse::Shared& shared, RecordKind kind, const std::optional<std::string>& filter,
          bool repair, const PlainDump& plain) {
    while (true) {
        std::shared_ptr<Block> block;
        bool format = false;
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(
                lock, [&] { return shared.stop || !shared.toParse.empty() || !shared.toFormat.empty(); });
            if (shared.stop) return;
            if (!shared.toFormat.empty()) {
                block = shared.toFormat.front();
                shared.toFormat.pop_front();
                format = true;
            } else {
                block = shared.toParse.front();
                shared.toParse.pop_front();
            }
        }
        if (format) {
            if (shared.cellRows)
                formatCells(block->ops, shared.layout, block->start, block->cells);
            else
                formatRows(block->ops, shared.layout, block->start, block->rows,
                           shared.keepRowEnds ? &block->rowEnds : nullptr);
        } else {
            parseBlock(*block, kind, filter, repair, !plain.open(), plain.descriptor(), shared.rootTag,
                       shared.closing);
        }
        std::lock_guard lock(shared.mutex);
        (format ? block->formatted : block->parsed) = true;
        shared.changed.notify_all();
    }
}

} // namespace

ParallelParse::Outcome ParallelParse::run() {
    Shared shared;
    shared.maxInFlight = m_options.workers + 2;
    const RecordKind kind = m_extractor.recordKind();
    const std::optional<std::string> filter = m_extractor.settings().filter;
    const PlainDump plain(m_path);
    m_repaired = {};
    m_repairNotes.clear();
    std::uint64_t lineFeeds = 0; // in the blocks written so far (in a plain file: up to linesCountedTo)
    std::uint64_t linesCountedTo = 0;

    std::vector<std::thread> threads;
    // Whatever ends this call, the threads stop before it returns.
    struct Joiner {
        Shared& shared;
        std::vector<std::thread>& threads;
        ~Joiner() {
            {
                std::lock_guard lock(shared.mutex);
                shared.stop = true;
            }
            shared.changed.notify_all();
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    } joiner{shared, threads};

    threads.emplace_back(splitDocument, std::ref(shared), std::cref(m_path), m_options.blockBytes,
                         m_options.repair, std::cref(plain));
    // Named, so that a profiler or a debugger tells the threads apart.
    pthread_setname_np(threads.back().native_handle(), "tallowby-split");
    for (unsigned w = 0; w < std::max(1u, m_options.workers); ++w) {
        threads.emplace_back(work, std::ref(shared), kind, std::cref(filter), m_options.repair,
                             std::cref(plain));
        pthread_setname_np(threads.back().native_handle(), "tallowby-parse");
    }

    RowWriter& writer = m_extractor.writer();
    bool started = false;
    bool formatOnWorkers = false;
    bool cellRows = false;     // made on the workers as values, not text
    RowStart ahead;            // the writer's state after the blocks scheduled so far
    std::size_t scheduled = 0; // blocks at the front of inOrder whose rows are being made
    bool failedAhead = false;  // a block failed: nothing after it is scheduled
    auto start = [&] {
        started = true;
        m_extractor.startDocument();
        cellRows = !writer.takesFormattedRows() && writer.takesCellRows();
        formatOnWorkers = writer.takesFormattedRows() || cellRows;
        if (!formatOnWorkers) return;
        ahead.values = writer.values();
        ahead.recordsFound = writer.counts().recordsFound;
        ahead.categoryMatches = writer.categoryMatches();
        std::lock_guard lock(shared.mutex);
        shared.layout = writer.layout();
        shared.keepRowEnds = m_extractor.settings().splitRows.has_value();
        shared.cellRows = cellRows;
    };

    while (true) {
        std::shared_ptr<Block> block;
        {
            std::unique_lock lock(shared.mutex);
            auto schedulable = [&] {
                return !failedAhead && scheduled < shared.inOrder.size() && shared.inOrder[scheduled]->parsed;
            };
            shared.changed.wait(lock, [&] {
                if (shared.inOrder.empty()) return shared.splitterDone;
                Block& front = *shared.inOrder.front();
                if (!front.parsed) return false;
                if (front.failed || !started || !formatOnWorkers) return true;
                return front.formatted || schedulable();
            });
            if (shared.inOrder.empty()) {
                if (!shared.prologUnsafe.empty() && !started) {
                    m_reason = shared.prologUnsafe;
                    return Outcome::FromTheStart;
                }
                if (!shared.splitterFailure.empty()) {
                    m_reason = shared.splitterFailure;
                    break;
                }
                // Every block is written: the document has ended.
                lock.unlock();
                m_extractor.endDocument();
                return Outcome::Done;
            }
            Block& front = *shared.inOrder.front();
            if (front.failed) {
                m_reason = front.failure;
                break;
            }
            if (started && formatOnWorkers && !front.formatted) {
                // Schedule every block whose start is now known.
                while (schedulable()) {
                    Block& next = *shared.inOrder[scheduled];
                    if (next.failed) {
                        failedAhead = true;
                        break;
                    }
                    next.start = ahead;
                    next.summary = &next.summaries[shared.layout.filtering && ahead.categoryMatches ? 1 : 0];
                    advanceStart(ahead, shared.layout, next.ops, *next.summary);
                    next.scheduled = true;
                    shared.toFormat.push_back(shared.inOrder[scheduled]);
                    ++scheduled;
                }
                shared.changed.notify_all();
                continue;
            }
            block = shared.inOrder.front();
            shared.inOrder.pop_front();
            if (scheduled) --scheduled;
            shared.changed.notify_all();
        }
        if (!started) {
            start();
            if (formatOnWorkers) {
                // The first block goes back to be scheduled like the rest.
                std::lock_guard lock(shared.mutex);
                shared.inOrder.push_front(std::move(block));
                continue;
            }
        }
        bool stopped = false;
        if (formatOnWorkers) {
            applySummary(writer, block->ops, *block->summary);
            if (cellRows)
                writer.writeCellRows(block->cells);
            else
                writer.writeFormattedRows(block->rows, block->rowEnds);
            stopped = m_options.control && m_options.control->shouldStop();
        } else {
            stopped = !replayBlock(block->ops, writer, m_options.control);
        }
        if (m_options.repair) {
            // The block's mends, counted for the whole document, and their
            // places in it (a block begins at the start of a line).
            m_repaired.bytesReread += block->repaired.bytesReread;
            m_repaired.controlsDropped += block->repaired.controlsDropped;
            m_repaired.referencesDropped += block->repaired.referencesDropped;
            m_repaired.ampersandsEscaped += block->repaired.ampersandsEscaped;
            if (!block->notes.empty() && m_repairNotes.size() < InputRepair::kNotesKept && plain.open()) {
                // The lines before the block, counted only now that a mend
                // needs its place (a clean dump is never counted).
                lineFeeds += plain.countLineFeeds(linesCountedTo, block->fileStart);
                linesCountedTo = block->fileStart;
            }
            for (RepairNote note : block->notes) {
                if (m_repairNotes.size() >= InputRepair::kNotesKept) break;
                note.line += lineFeeds;
                m_repairNotes.push_back(std::move(note));
            }
            if (!plain.open()) lineFeeds += block->lineFeeds;
        }
        if (m_progress) m_progress(block->fileOffset, m_repaired);
        if (stopped) return Outcome::Stopped;
        std::lock_guard lock(shared.mutex);
        shared.spare.push_back(std::move(block));
    }
    // A block that failed, or a splitter that gave up: the one-thread parse
    // takes over, keeping the rows written so far.
    if (!started) return Outcome::FromTheStart;
    m_rowsWritten = m_extractor.recordsFound();
    return Outcome::ResumeOneThread;
}

} // namespace tallowby
