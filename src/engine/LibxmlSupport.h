#pragma once
// What every parse over libxml2 needs around the library's C frames: a
// guard that keeps exceptions from unwinding through them, the process-wide
// error channels pointed at the parse and put back afterwards, and the
// parser context owned like any other resource.

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <exception>
#include <memory>

namespace tallowby {

// Exceptions must never unwind through libxml2's C frames: the guard
// catches a callback's failure, stops the parser and keeps the failure for
// the caller of the push, which rethrows it once libxml2 has returned.
class CallbackGuard {
  public:
    template <class F> void run(xmlParserCtxtPtr ctxt, F&& f) noexcept {
        if (m_pending) return;
        try {
            f();
        } catch (...) {
            m_pending = std::current_exception();
            if (ctxt) xmlStopParser(ctxt);
        }
    }
    bool failed() const { return m_pending != nullptr; }
    const std::exception_ptr& failure() const { return m_pending; }
    void rethrowIfFailed() const {
        if (m_pending) std::rethrow_exception(m_pending);
    }

  private:
    std::exception_ptr m_pending;
};

// libxml2's error channels outside the parser context (its encoders and
// input buffers report there) are per thread and process-wide: while an
// object of this class lives they lead to the given context, and whatever
// was there before is put back when it goes, however the parse ends.
class LibraryErrorChannels {
  public:
    LibraryErrorChannels(void* context, xmlGenericErrorFunc text, xmlStructuredErrorFunc structured)
        : m_generic(xmlGenericError), m_genericContext(xmlGenericErrorContext),
          m_structured(xmlStructuredError), m_structuredContext(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(context, text);
        xmlSetStructuredErrorFunc(context, structured);
    }
    ~LibraryErrorChannels() {
        xmlSetGenericErrorFunc(m_genericContext, m_generic);
        xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
    }
    LibraryErrorChannels(const LibraryErrorChannels&) = delete;
    LibraryErrorChannels& operator=(const LibraryErrorChannels&) = delete;

  private:
    xmlGenericErrorFunc m_generic;
    void* m_genericContext;
    xmlStructuredErrorFunc m_structured;
    void* m_structuredContext;
};

// A parser context with the document node libxml2 may have hung from it
// (an internal DTD subset's entities live there).
struct ParserContextDeleter {
    void operator()(xmlParserCtxtPtr ctxt) const {
        if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
    }
};
using ParserContext = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;

} // namespace tallowby
