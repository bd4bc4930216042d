#pragma once
// The reader's three hot callbacks (start and end of an element, text),
// made for one handler class. Instantiated for a final class, the calls
// into the handler are direct and can be inlined; the reader itself binds
// them for ContentHandler, which serves any handler. Whoever knows the
// handler's class (ExtractionRunner for the extractors) binds them for it:
//     bindHandler(reader, extractor);

#include <cstdint>
#include <cstring>
#include <string_view>

#include <libxml/parser.h>

#include "engine/LibxmlAttributes.h"
#include "engine/LibxmlSupport.h"
#include "engine/RunControl.h"
#include "engine/SaxReader.h"

namespace tallowby {

// Element names, prefixes and namespace URIs come from the parser's
// dictionary: interned, unchanging and alive for the whole parse. Their
// lengths are remembered by address instead of measured at every tag.
class NameLengths {
  public:
    std::string_view operator()(const xmlChar* s) {
        if (!s) return {};
        Entry& e = m_entries[(reinterpret_cast<std::uintptr_t>(s) >> 3) & (kSize - 1)];
        if (e.name != s) {
            e.name = s;
            e.length = std::strlen(reinterpret_cast<const char*>(s));
        }
        return {reinterpret_cast<const char*>(s), e.length};
    }

  private:
    static constexpr std::size_t kSize = 64;
    struct Entry {
        const xmlChar* name = nullptr;
        std::size_t length = 0;
    };
    Entry m_entries[kSize];
};

// What the element callbacks need of a parse; the parser context's
// _private points here.
struct ElementEvents {
    xmlParserCtxtPtr ctxt = nullptr;
    ContentHandler* content = nullptr;
    RunControl* control = nullptr;
    NameLengths names;
    LibxmlAttributes attrs;
    CallbackGuard guard;
    bool stopped = false; // the run was asked to stop

    static ElementEvents* of(void* ctx) {
        return ctx ? static_cast<ElementEvents*>(static_cast<xmlParserCtxtPtr>(ctx)->_private) : nullptr;
    }
    template <class F> void guarded(F&& f) { guard.run(ctxt, std::forward<F>(f)); }
    // After every element event: one relaxed load while the run goes on.
    void checkStop() {
        if (control && !stopped && control->shouldStop()) {
            stopped = true;
            xmlStopParser(ctxt);
        }
    }
};

struct ElementBinding {
    startElementNsSAX2Func start;
    endElementNsSAX2Func end;
    charactersSAXFunc text;
};

template <class H> struct ElementCallbacks {
    static void onStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                        int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                        const xmlChar** attributes) {
        ElementEvents* ev = ElementEvents::of(ctx);
        if (H* h = static_cast<H*>(ev->content)) {
            ev->guarded([&] {
                for (int i = 0; i < nbNamespaces; ++i)
                    h->startPrefixMapping(ev->names(namespaces[2 * i]), ev->names(namespaces[2 * i + 1]));
                ev->attrs.reset(attributes, nbAttributes);
                h->startElement(ev->names(uri), ev->names(localname), ev->names(prefix), ev->attrs);
            });
        }
        ev->checkStop();
    }

    static void onEnd(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
        ElementEvents* ev = ElementEvents::of(ctx);
        if (H* h = static_cast<H*>(ev->content))
            ev->guarded([&] { h->endElement(ev->names(uri), ev->names(localname), ev->names(prefix)); });
        ev->checkStop();
    }

    static void onText(void* ctx, const xmlChar* ch, int len) {
        ElementEvents* ev = ElementEvents::of(ctx);
        if (H* h = static_cast<H*>(ev->content))
            ev->guarded([&] {
                h->characters(
                    std::string_view(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len)));
            });
    }

    static constexpr ElementBinding binding{&onStart, &onEnd, &onText};
};

// The handler for both content and errors, with the callbacks made for its class.
template <class H> void bindHandler(SaxReader& reader, H& handler) {
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    reader.setElementBinding(&ElementCallbacks<H>::binding);
}

} // namespace tallowby
