#pragma once
// Event-driven XML reader used for every kind check and extraction run.
//
// The handler interfaces keep the operation names the rest of the program
// was designed around (startElement, characters, getValue, parseURL...), so
// the handlers read like their design. Underneath is libxml2's SAX2 push
// parser fed through zlib, so gzipped dumps are read directly.

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tallowby {

// The number parseURL fails with when the file does not exist.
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
    std::int32_t Number() const { return m_number; }
    std::string Description() const { return what(); }

private:
    std::int32_t m_number;
};

class IVBSAXLocator {
public:
    virtual ~IVBSAXLocator() = default;
    virtual int lineNumber() const = 0;
    virtual int columnNumber() const = 0;
};

class IVBSAXAttributes {
public:
    virtual ~IVBSAXAttributes() = default;
    virtual int getLength() const = 0;
    // Value of the attribute at a position of the start tag; 0 is the first.
    // Throws SaxError when there is no attribute at that position.
    virtual std::string_view getValue(int index) const = 0;
};

// Element names arrive split: strLocalName is the name without a prefix,
// strPrefix the prefix (empty when none); the qualified name is
// prefix ":" localName. Building it for every element would cost more than
// nobody ever reading it.
class IVBSAXContentHandler {
public:
    virtual ~IVBSAXContentHandler() = default;
    virtual void documentLocator(const IVBSAXLocator& locator) = 0;
    virtual void startDocument() = 0;
    virtual void startElement(std::string_view strNamespaceURI, std::string_view strLocalName,
                              std::string_view strPrefix, const IVBSAXAttributes& oAttributes) = 0;
    virtual void characters(std::string_view strChars) = 0;
    virtual void endElement(std::string_view strNamespaceURI, std::string_view strLocalName,
                            std::string_view strPrefix) = 0;
    virtual void endDocument() = 0;
    virtual void startPrefixMapping(std::string_view, std::string_view) {}
    virtual void endPrefixMapping(std::string_view) {}
    virtual void ignorableWhitespace(std::string_view strChars) { characters(strChars); }
    virtual void processingInstruction(std::string_view, std::string_view) {}
    virtual void skippedEntity(std::string_view) {}
};

class IVBSAXErrorHandler {
public:
    virtual ~IVBSAXErrorHandler() = default;
    virtual void error(const IVBSAXLocator& oLocator, const std::string& strErrorMessage,
                       std::int32_t nErrorCode) = 0;
    virtual void fatalError(const IVBSAXLocator& oLocator, const std::string& strErrorMessage,
                            std::int32_t nErrorCode) = 0;
    virtual void ignorableWarning(const IVBSAXLocator& oLocator, const std::string& strErrorMessage,
                                  std::int32_t nErrorCode) = 0;
};

class SaxReader {
public:
    static constexpr std::size_t kDefaultChunk = 256 * 1024;

    SaxReader();
    ~SaxReader();
    SaxReader(const SaxReader&) = delete;
    SaxReader& operator=(const SaxReader&) = delete;

    // Accepted for compatibility with saved jobs; the document's own
    // declaration decides the encoding (the dumps are UTF-8).
    void putProperty(std::string_view name, std::string_view value);
    void putref_contentHandler(IVBSAXContentHandler* handler) { m_content = handler; }
    void putref_errorHandler(IVBSAXErrorHandler* handler) { m_errors = handler; }

    // Reads the whole document synchronously, calling the handlers back on
    // this thread. Throws SaxError: kErrFileNotFound before any callback for
    // a missing file, the parser's error after a fatal report, or the
    // failure a callback threw (rethrown as it was).
    void parseURL(const std::string& path);

    // Bytes of the file consumed so far (compressed bytes for .gz) and the
    // file's size: the progress display reads them between callbacks.
    std::uint64_t bytesRead() const { return m_bytesRead; }
    std::uint64_t totalBytes() const { return m_totalBytes; }

    // Smaller chunks exercise text arriving in pieces; 0 means the default.
    void setChunkSize(std::size_t bytes) { m_chunk = bytes ? bytes : kDefaultChunk; }

    struct Impl;

private:
    IVBSAXContentHandler* m_content = nullptr;
    IVBSAXErrorHandler* m_errors = nullptr;
    std::size_t m_chunk = kDefaultChunk;
    std::uint64_t m_bytesRead = 0;
    std::uint64_t m_totalBytes = 0;
};

} // namespace tallowby
