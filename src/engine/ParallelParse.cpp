#include "engine/ParallelParse.h"

#include <pthread.h>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <zlib.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/DocumentStart.h"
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

// ---- what a worker records ---------------------------------------------------------

enum class OpKind : std::uint8_t { Number, ElementText, AttributeText, CategoryPath, RecordEnd };

struct Op {
    OpKind kind;
    std::uint8_t role;
    bool matches; // CategoryPath: the filter selects it
    std::uint32_t length;
    std::uint64_t offset; // into the block's text
    double number;
};

// What a block's records set, in order, and the text they set it to.
struct BlockOps {
    std::vector<Op> ops;
    std::string text;
};

// The sink a worker's RecordParser tells: everything is kept for the
// replay, element text too, since only the replay knows whether the filter
// selects the category it belongs to.
class OpRecorder {
  public:
    explicit OpRecorder(BlockOps& out) : m_out(out) {}
    bool takesText() const { return true; }
    void setNumber(Role r, double v) {
        m_out.ops.push_back({OpKind::Number, std::uint8_t(r), false, 0, 0, v});
    }
    void takeText(Role r, std::string& text) { add(OpKind::ElementText, r, text, false); }
    void setText(Role r, std::string_view text) { add(OpKind::AttributeText, r, text, false); }
    void setCategoryPath(std::string_view path, bool matches) {
        add(OpKind::CategoryPath, CategoryPath, path, matches);
    }
    void endRecord() { m_out.ops.push_back({OpKind::RecordEnd, 0, false, 0, 0, 0}); }

  private:
    void add(OpKind kind, Role r, std::string_view text, bool matches) {
        m_out.ops.push_back({kind, std::uint8_t(r), matches, static_cast<std::uint32_t>(text.size()),
                             static_cast<std::uint64_t>(m_out.text.size()), 0});
        m_out.text.append(text);
    }
    BlockOps& m_out;
};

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

// A block of the document and what its parse recorded. Blocks are used
// again once replayed, keeping their memory: a dump of any size runs in
// the memory of the few blocks in flight.
struct Block {
    std::uint64_t index = 0;
    Buffer bytes;                 // what the worker's parser reads
    std::uint64_t fileOffset = 0; // file bytes read when the block was cut
    RepairCounts repaired;        // the repair's counts when the block was cut
    bool parsed = false;
    bool failed = false;
    std::string failure;
    BlockOps ops;

    void reset() {
        index = 0;
        bytes.clear();
        fileOffset = 0;
        repaired = {};
        parsed = false;
        failed = false;
        failure.clear();
        ops.ops.clear();
        ops.text.clear();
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
    static std::string_view name(const xmlChar* s) {
        return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
    }

    // Called from libxml2's C frames: what the record parser throws (out of
    // memory, say) stops the parser and fails the block instead.
    static void onStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                        const xmlChar**, int nbAttributes, int, const xmlChar** attributes) {
        BlockParser* b = of(ctx);
        b->guard.run(b->ctxt, [&] {
            ++b->depth;
            b->attrs.reset(attributes, nbAttributes);
            b->parser.startElement(name(localname), b->attrs);
        });
    }
    static void onEnd(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*) {
        BlockParser* b = of(ctx);
        b->guard.run(b->ctxt, [&] {
            const std::string_view local = name(localname);
            b->parser.endElement(local);
            if (endsRecord(Kind, local)) b->recorder.endRecord();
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

    void parse(const Buffer& bytes) {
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
        // The block is in memory whole, so the parser pulls it in small
        // pieces: the push parser would copy the whole block into its own
        // buffer first and look ahead for the end of every tag, a third more
        // work for the same events.
        struct Source {
            const char* at;
            const char* end;
        } source{bytes.data(), bytes.data() + bytes.size()};
        auto read = [](void* context, char* into, int len) -> int {
            auto* src = static_cast<Source*>(context);
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), src->end - src->at);
            if (n) std::memcpy(into, src->at, n);
            src->at += n;
            return static_cast<int>(n);
        };
        ParserContext context(
            xmlCreateIOParserCtxt(&sax, nullptr, read, nullptr, &source, XML_CHAR_ENCODING_NONE));
        if (!context) return fail("out of memory");
        ctxt = context.get();
        ctxt->_private = this;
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
        ctxt = nullptr;
    }
};

void parseBlock(Block& block, RecordKind kind, const std::optional<std::string>& filter) {
    auto run = [&](auto& parser) {
        parser.parse(block.bytes);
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
}

} // namespace

// ---- the threads -----------------------------------------------------------------------

struct ParallelParse::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Block>> toParse; // cut, waiting for a worker
    std::deque<std::shared_ptr<Block>> inOrder; // every block not yet replayed
    std::vector<std::shared_ptr<Block>> spare;  // replayed, kept for the next cut
    bool stop = false;
    bool splitterDone = false;
    std::string splitterFailure; // the splitter gave up (a cut it cannot find, a read that fails)
    std::string prologUnsafe;    // the document goes to one thread from the start
    std::size_t maxInFlight = 4;
};

ParallelParse::ParallelParse(Extractor& extractor, std::string path, Options options, Progress progress)
    : m_extractor(extractor), m_path(std::move(path)), m_options(options), m_progress(std::move(progress)) {}

ParallelParse::~ParallelParse() = default;

namespace {

// Cuts the document into blocks and hands them to the workers.
void splitDocument(ParallelParse::Shared& shared, const std::string& path, std::size_t blockBytes,
                   InputRepair* repair) {
    auto finishWith = [&](std::string failure, std::string unsafe) {
        std::lock_guard lock(shared.mutex);
        shared.splitterFailure = std::move(failure);
        shared.prologUnsafe = std::move(unsafe);
        shared.splitterDone = true;
        shared.changed.notify_all();
    };
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return finishWith("", "the file cannot be opened here");
    // zlib reads straight into the caller's memory when asked for at least
    // twice its own buffer; a bigger buffer would add a copy of every byte.
    gzbuffer(file, static_cast<unsigned>(kReadBytes / 2));
    struct Closer {
        gzFile f;
        ~Closer() { gzclose_r(f); }
    } closer{file};

    std::vector<char> piece(repair ? kReadBytes : 0);
    std::string mended;
    bool atEnd = false;
    std::uint64_t fileOffset = 0;
    // Appends the next piece of the document; false at its end. Without
    // repair the bytes are read straight into the block.
    auto readPiece = [&](Buffer& into) -> bool {
        if (atEnd) return false;
        char* target = repair ? piece.data() : into.grow(kReadBytes);
        int n = gzread(file, target, static_cast<unsigned>(kReadBytes));
        int errnum = Z_OK;
        gzerror(file, &errnum);
        if (n < 0 || (errnum != Z_OK && errnum != Z_BUF_ERROR) || (n == 0 && errnum == Z_BUF_ERROR))
            throw std::runtime_error("the file cannot be read");
        long off = gzoffset(file);
        fileOffset = off >= 0 ? static_cast<std::uint64_t>(off) : fileOffset;
        const std::size_t got = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (n <= 0) atEnd = true;
        if (!repair) {
            into.added(got);
            return !atEnd;
        }
        std::string_view bytes = repair->repair(std::string_view(piece.data(), got), mended, atEnd);
        into.append(bytes);
        return !atEnd || !bytes.empty();
    };
    // A block to fill: one already replayed when there is one.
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
        block->fileOffset = fileOffset;
        if (repair) block->repaired = repair->counts();
        shared.toParse.push_back(block);
        shared.inOrder.push_back(block);
        shared.changed.notify_all();
        return true;
    };
    auto stopping = [&] {
        std::lock_guard lock(shared.mutex);
        return shared.stop;
    };

    try {
        auto block = freshBlock();
        // The start of the document decides whether it can be cut at all.
        Prolog prolog;
        while (true) {
            bool more = readPiece(block->bytes);
            prolog = readProlog(block->bytes.view(), !more);
            if (prolog.complete) break;
        }
        if (!prolog.unsafe.empty()) return finishWith("", prolog.unsafe);
        const std::string closing = "</" + prolog.rootName + ">";

        std::uint64_t index = 0;
        std::size_t prefix = 0; // the root start tag copied in front
        std::size_t searchFrom = prolog.rootEnd;
        while (!stopping()) {
            std::size_t cut = std::string::npos;
            while (true) {
                if (block->bytes.size() >= prefix + blockBytes) {
                    cut = findCut(block->bytes.view(), std::max(searchFrom, prefix + blockBytes));
                    if (cut != std::string::npos) break;
                    if (block->bytes.size() > prefix + kLongestBlock)
                        return finishWith("no place to cut the document within " +
                                              std::to_string(kLongestBlock >> 20) + " MB",
                                          "");
                }
                if (!readPiece(block->bytes)) break;
            }
            block->index = index++;
            if (cut == std::string::npos) {
                // The rest of the document, with its own end.
                emit(block);
                break;
            }
            auto next = freshBlock();
            next->bytes.append(prolog.rootTag);
            next->bytes.append(block->bytes.view().substr(cut));
            block->bytes.truncate(cut);
            block->bytes.append(closing);
            if (!emit(block)) return finishWith("", "");
            block = std::move(next);
            prefix = prolog.rootTag.size();
            searchFrom = prefix;
        }
        finishWith("", "");
    } catch (const std::exception& e) {
        finishWith(e.what(), "");
    }
}

void parseBlocks(ParallelParse::Shared& shared, RecordKind kind, const std::optional<std::string>& filter) {
    while (true) {
        std::shared_ptr<Block> block;
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(
                lock, [&] { return shared.stop || !shared.toParse.empty() || shared.splitterDone; });
            if (shared.stop) return;
            if (shared.toParse.empty()) return; // the splitter is done and every block taken
            block = shared.toParse.front();
            shared.toParse.pop_front();
        }
        parseBlock(*block, kind, filter);
        std::lock_guard lock(shared.mutex);
        block->parsed = true;
        shared.changed.notify_all();
    }
}

// Replays a block's records into the writer, in order; false when the
// control asked to stop (the records before that are all written).
bool replay(const BlockOps& block, RowWriter& writer, RunControl* control) {
    for (const Op& op : block.ops) {
        const std::string_view text(block.text.data() + op.offset, op.length);
        switch (op.kind) {
        case OpKind::Number:
            if (writer.takesText()) writer.setNumber(Role(op.role), op.number);
            break;
        case OpKind::ElementText:
            if (writer.takesText()) writer.setText(Role(op.role), text);
            break;
        case OpKind::AttributeText:
            writer.setText(Role(op.role), text);
            break;
        case OpKind::CategoryPath:
            writer.setCategoryPath(text, op.matches);
            break;
        case OpKind::RecordEnd:
            writer.endRecord();
            // Asked once the record is written, as the one-thread parse asks
            // after the end tag that writes it.
            if (control && control->shouldStop()) return false;
            break;
        }
    }
    return true;
}

} // namespace

ParallelParse::Outcome ParallelParse::run() {
    Shared shared;
    shared.maxInFlight = m_options.workers + 2;
    const RecordKind kind = m_extractor.recordKind();
    const std::optional<std::string> filter = m_extractor.settings().filter;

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
                         m_options.repair);
    // Named, so that a profiler or a debugger tells the threads apart.
    pthread_setname_np(threads.back().native_handle(), "tallowby-split");
    for (unsigned w = 0; w < std::max(1u, m_options.workers); ++w) {
        threads.emplace_back(parseBlocks, std::ref(shared), kind, std::cref(filter));
        pthread_setname_np(threads.back().native_handle(), "tallowby-parse");
    }

    RowWriter& writer = m_extractor.writer();
    bool started = false;
    while (true) {
        std::shared_ptr<Block> block;
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(lock, [&] {
                return (!shared.inOrder.empty() && shared.inOrder.front()->parsed) ||
                       (shared.inOrder.empty() && shared.splitterDone);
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
                // Every block is replayed: the document has ended.
                m_extractor.endDocument();
                return Outcome::Done;
            }
            block = shared.inOrder.front();
            shared.inOrder.pop_front();
            shared.changed.notify_all();
        }
        if (block->failed) {
            m_reason = block->failure;
            break;
        }
        if (!started) {
            started = true;
            m_extractor.startDocument();
        }
        const bool stopped = !replay(block->ops, writer, m_options.control);
        if (m_progress) m_progress(block->fileOffset, block->repaired);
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
