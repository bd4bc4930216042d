#pragma once
// Event-driven XML reader used for every kind check and extraction run.
//
// The handler interfaces follow the standard SAX ones: a content handler
// receives the document's events, an error handler its problems, each with
// a locator giving the line and column. Underneath is libxml2's SAX2 push
// parser fed through DumpFile, so gzipped dumps are read directly.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/InputRepair.h"

namespace tallowby {

class ChunkReader;

// What a parse or a run failed at; shown as text only where a front end
// reports it.
enum class ReadError {
    FileNotFound, // the file does not exist (before any callback)
    ReadFailed,   // it exists but cannot be read, or a compressed stream is damaged
    Parse,        // the document is not well-formed (the fatal report carries the details)
    WriteFailed,  // the output cannot be written
};

// How a parse ended without failing.
enum class ReadOutcome {
    Done,   // the document was read to its end
    Stopped // the run was asked to stop (RunControl) and ended early
};

// Failure of a parse or of a callback: what failed and a description.
class SaxError : public std::runtime_error {
  public:
    SaxError(ReadError error, const std::string& description)
        : std::runtime_error(description), m_error(error) {}
    ReadError error() const { return m_error; }
    std::string description() const { return what(); }

  private:
    ReadError m_error;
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
    // The local name of the attribute at a position (without its prefix).
    virtual std::string_view localName(int index) const = 0;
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
    virtual void startElement(std::string_view namespaceUri, std::string_view localName,
                              std::string_view prefix, const Attributes& attributes) = 0;
    virtual void characters(std::string_view text) = 0;
    virtual void endElement(std::string_view namespaceUri, std::string_view localName,
                            std::string_view prefix) = 0;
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

class RunControl;
struct ElementBinding;

class SaxReader {
  public:
    static constexpr std::size_t kDefaultChunk = 256 * 1024;

    SaxReader();
    ~SaxReader();
    SaxReader(const SaxReader&) = delete;
    SaxReader& operator=(const SaxReader&) = delete;

    void setContentHandler(ContentHandler* handler) {
        m_content = handler;
        m_binding = nullptr;
    }
    void setErrorHandler(ErrorHandler* handler) { m_errors = handler; }
    // The element callbacks made for the content handler's own class (see
    // SaxBinding.h); null, or a new content handler, binds them for any handler.
    void setElementBinding(const ElementBinding* binding) { m_binding = binding; }
    // Asked after every start and end of an element; on a stop the parse ends
    // there and parseFile returns ReadOutcome::Stopped.
    void setRunControl(RunControl* control) { m_control = control; }

    // Reads the document synchronously, calling the handlers back on this
    // thread. Throws SaxError: ReadError::FileNotFound before any callback
    // for a missing file, the parser's error after a fatal report, or the
    // failure a callback threw (rethrown as it was).
    ReadOutcome parseFile(const std::string& path);
    // The size of the file a parse would read; throws SaxError as parseFile
    // does for a file that is missing or cannot be read.
    static std::uint64_t fileSize(const std::string& path);

    // Bytes of the file consumed so far (compressed bytes for .gz) and the
    // file's size; any thread may read them while the parse goes on.
    std::uint64_t bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }
    std::uint64_t totalBytes() const { return m_totalBytes.load(std::memory_order_relaxed); }
    // File bytes behind the place the parse has reached, which lags
    // bytesRead() by up to the read-ahead (the whole of a small dump). Exact
    // for a plain dump, scaled for a gzipped or mended one; updated as each
    // piece has been parsed. After a parse that failed: where it failed.
    std::uint64_t parsedBytes() const { return m_parsedBytes.load(std::memory_order_relaxed); }

    // Smaller chunks exercise text arriving in pieces; 0 means the default.
    void setChunkSize(std::size_t bytes) { m_chunk = bytes ? bytes : kDefaultChunk; }

    // Mends damaged input before the parser sees it (see InputRepair).
    void setRepair(bool on) { m_repairOn = on; }
    bool repairing() const { return m_repairOn; }
    // What the repair mended in the bytes parsed so far (during a parse only
    // from the thread that called parseFile), and after the parse its notes
    // and the encoding a document declared that kept it from being repaired.
    RepairCounts repairCounts() const;
    std::vector<RepairNote> repairNotes() const;
    std::optional<std::string> repairForeignEncoding() const;

    struct Impl;

  private:
    ContentHandler* m_content = nullptr;
    ErrorHandler* m_errors = nullptr;
    const ElementBinding* m_binding = nullptr;
    RunControl* m_control = nullptr;
    std::size_t m_chunk = kDefaultChunk;
    std::atomic<std::uint64_t> m_bytesRead{0};
    std::atomic<std::uint64_t> m_totalBytes{0};
    std::atomic<std::uint64_t> m_parsedBytes{0};

    bool m_repairOn = false;
    std::unique_ptr<InputRepair> m_repair; // the last parse's
    const ChunkReader* m_input = nullptr;  // during a parse
    RepairCounts m_repairTaken;            // after it: what the repair mended in the bytes it took
    std::size_t m_repairNotesTaken = 0;    // and how many of its notes are of them
};

} // namespace tallowby
