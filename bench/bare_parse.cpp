// bare_parse: the floor for the converter's speed. Parses a dump with
// libxml2's SAX2 push parser and callbacks that do nothing, fed exactly the
// way the converter's reader feeds it (gzread in 256 KiB chunks, same
// options, same refusing entity loader), so the difference between this
// and tallowby-cli is the cost of our own work.
//
//   bare_parse FILE        (plain or gzip; prints start tags and bytes)
//
// Exit status: 0 on success, 1 on a parse error, 2 on bad usage or I/O error.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kChunk = 256 * 1024;

struct Counters {
    uint64_t start_tags = 0;
    bool fatal = false;
    char message[512] = {};
};

void on_start(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
              const xmlChar**) {
    // The one thing counted, so that the run can be checked against the file.
    auto* pctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ++static_cast<Counters*>(pctxt->_private)->start_tags;
}

void on_end(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

void on_chars(void*, const xmlChar*, int) {}

#if LIBXML_VERSION >= 21200
void on_error(void* user, const xmlError* err)
#else
void on_error(void* user, xmlErrorPtr err)
#endif
{
    // With serror set, libxml2 hands the parser context as user data.
    auto* pctxt = static_cast<xmlParserCtxtPtr>(user);
    auto* c = static_cast<Counters*>(pctxt->_private);
    if (err == nullptr || err->level != XML_ERR_FATAL) return;
    if (!c->fatal) {
        std::snprintf(c->message, sizeof c->message, "line %d: %s", err->line,
                      err->message != nullptr ? err->message : "(no message)");
        // libxml2 messages end in a newline; drop it.
        const size_t n = std::strlen(c->message);
        if (n > 0 && c->message[n - 1] == '\n') c->message[n - 1] = '\0';
    }
    c->fatal = true;
}

xmlParserInputPtr refuse_entity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_parse FILE\n");
        return 2;
    }
    const char* path = argv[1];
    const auto t0 = std::chrono::steady_clock::now();

    LIBXML_TEST_VERSION
    xmlSetExternalEntityLoader(refuse_entity);

    gzFile f = gzopen(path, "rb");
    if (f == nullptr) {
        std::perror(path);
        return 2;
    }
    gzbuffer(f, 256 * 1024);

    std::vector<char> buf(kChunk);
    uint64_t total = 0;
    int n = gzread(f, buf.data(), static_cast<unsigned>(buf.size()));
    if (n < 0) {
        int errnum = 0;
        std::fprintf(stderr, "bare_parse: %s: %s\n", path, gzerror(f, &errnum));
        gzclose(f);
        return 2;
    }
    total += static_cast<uint64_t>(n);

    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = on_start;
    sax.endElementNs = on_end;
    sax.characters = on_chars;
    sax.ignorableWhitespace = on_chars;
    sax.cdataBlock = on_chars;
    sax.serror = on_error;

    Counters counters;
    const int head = n < 4 ? n : 4;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, buf.data(), head, path);
    if (ctxt == nullptr) {
        std::fprintf(stderr, "bare_parse: cannot create parser context\n");
        gzclose(f);
        return 2;
    }
    ctxt->_private = &counters;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NOENT | XML_PARSE_NONET);

    bool io_error = false;
    int rc = 0;
    if (n > head) rc = xmlParseChunk(ctxt, buf.data() + head, n - head, 0);
    while (rc == 0 && !counters.fatal) {
        n = gzread(f, buf.data(), static_cast<unsigned>(buf.size()));
        if (n < 0) {
            int errnum = 0;
            std::fprintf(stderr, "bare_parse: %s: %s\n", path, gzerror(f, &errnum));
            io_error = true;
            break;
        }
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        rc = xmlParseChunk(ctxt, buf.data(), n, 0);
    }
    if (!io_error && rc == 0 && !counters.fatal) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
    const bool well_formed = ctxt->wellFormed != 0;

    if (ctxt->myDoc != nullptr) {
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    gzclose(f);
    xmlCleanupParser();

    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (io_error) return 2;
    if (rc != 0 || counters.fatal || !well_formed) {
        std::fprintf(stderr, "bare_parse: %s: parse error%s%s\n", path, counters.message[0] ? ": " : "",
                     counters.message);
        return 1;
    }
    std::printf("start_tags %llu bytes %llu seconds %.3f MiB/s %.1f\n",
                static_cast<unsigned long long>(counters.start_tags), static_cast<unsigned long long>(total),
                secs, secs > 0 ? static_cast<double>(total) / 1048576.0 / secs : 0.0);
    return 0;
}
