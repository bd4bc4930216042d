#pragma once
// Event-driven XML reader used for every kind check and extraction run.
//
// The handler interfaces follow the standard SAX ones: a content handler
// receives the document's events, an error handler its problems, each with
// a locator giving the line and column. Underneath is libxml2's SAX2 push
// parser fed through zlib, so gzipped dumps are read directly.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "InputRepair.h"

namespace tallowby {

class ChunkReader;

// The number parseFile fails with when the file does not exist.
inline constexpr std::int32_t kErrFileNotFound = static_cast<std::int32_t>(0x800C0006u);
// A file that exists but cannot be read, or a compressed stream that is damaged.
inline constexpr std::int32_t kErrReadFailed = static_cast<std::int32_t>(0x80004005u);
// The document is not well-formed (the fatal report carries the details).
inline constexpr std::int32_t kErrParse = static_cast<std::int32_t>(0xC00CE500u);

// Failure of a parse or of a callback: an error number and a description.
class SaxError : public std::runtime_error {
public:
    SaxError(std::int32_t number, const std::string& description)
        : std::runtime_error(description), m_number(number) {}
    std::int32_t number() const { return m_number; }
    std::string description() const { return what(); }

private:
    std::int32_t m_number;
};

class Locator {
public:
    virtual ~Locator() = default;
    virtual int lineNumber() const = 0;
    virtual int columnNumber() const = 0;
};

class Attributes {
public:
    virtual ~Attributes() = default;
    virtual int length() const = 0;
    // Value of the attribute at a position of the start tag; 0 is the first.
    // Throws SaxError when there is no attribute at that position.
    virtual std::string_view value(int index) const = 0;
};

// Element names arrive split: localName is the name without a prefix,
// prefix the prefix (empty when none); the qualified name is
// prefix ":" localName. Building it for every element would cost more than
// nobody ever reading it.
class ContentHandler {
public:
    virtual ~ContentHandler() = default;
    virtual void documentLocator(const Locator& locator) = 0;
    virtual void startDocument() = 0;
    virtual void startElement(std::string_view namespaceUri, std::string_view localName, std::string_view prefix,
                              const Attributes& attributes) = 0;
    virtual void characters(std::string_view text) = 0;
    virtual void endElement(std::string_view namespaceUri, std::string_view localName, std::string_view prefix) = 0;
    virtual void endDocument() = 0;
    virtual void startPrefixMapping(std::string_view /*prefix*/, std::string_view /*uri*/) {}
    virtual void endPrefixMapping(std::string_view /*prefix*/) {}
    virtual void ignorableWhitespace(std::string_view text) { characters(text); }
    virtual void processingInstruction(std::string_view /*target*/, std::string_view /*data*/) {}
    virtual void skippedEntity(std::string_view /*name*/) {}
};

class ErrorHandler {
public:
    virtual ~ErrorHandler() = default;
    virtual void error(const Locator& locator, const std::string& message, std::int32_t code) = 0;
    virtual void fatalError(const Locator& locator, const std::string& message, std::int32_t code) = 0;
    virtual void ignorableWarning(const Locator& locator, const std::string& message, std::int32_t code) = 0;
};

class SaxReader {
public:
    static constexpr std::size_t kDefaultChunk = 256 * 1024;

    SaxReader();
    ~SaxReader();
    SaxReader(const SaxReader&) = delete;
    SaxReader& operator=(const SaxReader&) = delete;

    void setContentHandler(ContentHandler* handler) { m_content = handler; }
    void setErrorHandler(ErrorHandler* handler) { m_errors = handler; }

    // Reads the whole document synchronously, calling the handlers back on
    // this thread. Throws SaxError: kErrFileNotFound before any callback for
    // a missing file, the parser's error after a fatal report, or the
    // failure a callback threw (rethrown as it was).
    void parseFile(const std::string& path);

    // Bytes of the file consumed so far (compressed bytes for .gz) and the
    // file's size: the progress display reads them between callbacks.
    std::uint64_t bytesRead() const { return m_bytesRead; }
    std::uint64_t totalBytes() const { return m_totalBytes; }
    // File bytes behind the place the parse has reached, which lags
    // bytesRead() by up to the read-ahead (the whole of a small dump). Exact
    // for a plain dump, scaled for a gzipped or mended one; updated as each
    // piece has been parsed. After a parse that failed: where it failed.
    std::uint64_t parsedBytes() const { return m_parsedBytes; }

    // Smaller chunks exercise text arriving in pieces; 0 means the default.
    void setChunkSize(std::size_t bytes) { m_chunk = bytes ? bytes : kDefaultChunk; }

    // Threads an extraction may parse on (1: the one-thread parse, which
    // the kind probe always uses). Blocks of the dump go to the threads; the
    // rows are the same either way. See ParallelParse.
    void setThreads(unsigned threads) { m_threads = threads ? threads : 1; }
    unsigned threads() const { return m_threads; }
    // The size of those blocks; small blocks exercise their boundaries.
    void setBlockSize(std::size_t bytes) { m_blockBytes = bytes; }
    // Why the last extraction went to one thread (empty when it did not).
    const std::string& oneThreadReason() const { return m_oneThreadReason; }
    // The default number of threads: the cores this process may run on.
    static unsigned defaultThreads();

    // Mends damaged input before the parser sees it (see InputRepair).
    void setRepair(bool on) { m_repairOn = on; }
    bool repairing() const { return m_repairOn; }
    // What the repair mended in the bytes parsed so far (during a parse, from
    // the thread that called parseFile), and after the parse its notes and
    // the encoding a document declared that kept it from being repaired.
    RepairCounts repairCounts() const;
    std::vector<RepairNote> repairNotes() const;
    std::optional<std::string> repairForeignEncoding() const;

    struct Impl;

private:
    ContentHandler* m_content = nullptr;
    ErrorHandler* m_errors = nullptr;
    std::size_t m_chunk = kDefaultChunk;
    std::uint64_t m_bytesRead = 0;
    std::uint64_t m_parsedBytes = 0;
    std::uint64_t m_totalBytes = 0;
    void parseOneThread(const std::string& path);

    bool m_repairOn = false;
    unsigned m_threads = 1;
    std::size_t m_blockBytes = 1u << 20;
    std::string m_oneThreadReason;
    std::optional<RepairCounts> m_parallelRepaired; // during a parse on several threads
    std::unique_ptr<InputRepair> m_repair;   // the last parse's
    const ChunkReader* m_input = nullptr;    // during a parse
};

} // namespace tallowby
