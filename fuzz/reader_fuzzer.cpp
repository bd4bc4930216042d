// The reader and a handler alone: every event the reader delivers, read
// whole and read in small pieces, with repair on or off. Whether the run
// ends or fails must not depend on how the input was cut, nor, for a run
// that ends, the event log (element starts and ends with their first
// attribute, the text between them joined, the reports); the elements must
// nest, and a failure comes with a message.
//
// The first byte chooses the piece size and repair.
#include <string>

#include "FuzzSupport.h"
#include "engine/SaxReader.h"

using namespace tallowby;
using namespace tallowby::fuzz;

namespace {

class EventLog final : public ContentHandler, public ErrorHandler {
  public:
    std::string log;
    int depth = 0;
    int documents = 0;
    int ends = 0;

    void documentLocator(const Locator&) override {}
    void startDocument() override {
        ++documents;
        log += "<doc>";
    }
    void startElement(std::string_view, std::string_view localName, std::string_view prefix,
                      const Attributes& attributes) override {
        flushText();
        ++depth;
        log += '<';
        log.append(prefix);
        log += ':';
        log.append(localName);
        if (attributes.length() > 0) {
            log += ' ';
            log.append(attributes.value(0));
        }
        log += '>';
    }
    void characters(std::string_view text) override { m_text.append(text); }
    void endElement(std::string_view, std::string_view localName, std::string_view) override {
        flushText();
        FUZZ_CHECK("reader", depth > 0, "an element ended that never started");
        --depth;
        log += "</";
        log.append(localName);
        log += '>';
    }
    void endDocument() override {
        flushText();
        ++ends;
        log += "</doc>";
    }
    void error(const Locator& l, const std::string& m, std::int32_t c) override { report("E", l, m, c); }
    void fatalError(const Locator& l, const std::string& m, std::int32_t c) override { report("F", l, m, c); }
    void ignorableWarning(const Locator& l, const std::string& m, std::int32_t c) override {
        report("W", l, m, c);
    }

  private:
    void flushText() {
        if (!m_text.empty()) log += "[" + m_text + "]";
        m_text.clear();
    }
    void report(const char* tag, const Locator& l, const std::string& m, std::int32_t c) {
        flushText();
        log += std::string("{") + tag + std::to_string(c) + " " + std::to_string(l.lineNumber()) + ":" +
               std::to_string(l.columnNumber()) + " " + m + "}";
    }
    std::string m_text;
};

struct Read {
    std::string log;
    std::string failure;
    bool done = false;
};

Read read(const std::string& input, std::size_t piece, bool repair) {
    EventLog events;
    SaxReader reader;
    reader.setChunkSize(piece);
    reader.setRepair(repair);
    reader.setContentHandler(&events);
    reader.setErrorHandler(&events);
    Read r;
    try {
        r.done = reader.parseFile(input) == ReadOutcome::Done;
    } catch (const SaxError& e) {
        r.failure = e.description();
        FUZZ_CHECK("reader", !r.failure.empty(), "a failure without a message");
    }
    FUZZ_CHECK("reader", events.documents <= 1 && events.ends <= events.documents,
               "the document began or ended twice");
    if (r.done) {
        FUZZ_CHECK("reader", events.ends == 1, "done without the end of the document");
        FUZZ_CHECK("reader", events.depth == 0, "done with elements still open");
    }
    r.log = events.log;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trapLibraryOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Options o = splitInput(data, size);
    ScratchFolder& scratch = ScratchFolder::instance();
    const std::string input = scratch.writeInput(o.dump);
    static constexpr std::size_t kPieces[4] = {1, 2, 3, 7};
    const bool repair = o.bits & 4;
    const Read whole = read(input, 0, repair);
    const Read pieces = read(input, kPieces[o.bits & 3], repair);
    FUZZ_CHECK("reader", pieces.done == whole.done, "the input ended differently read in pieces");
    // A document that reads to its end reads the same however it is cut.
    // Of a broken one only the failure is certain: libxml2's push parser
    // finds some faults (in a DOCTYPE's declarations, in an open CDATA
    // section, in what its encoding converters are given) at a place and in
    // words that depend on where its input was cut. The reader's own chunks
    // are always the same for the same file, so a file always gets the same
    // report; the faults that used to move with the chunks in plain UTF-8
    // content have tests of their own.
    if (whole.done) {
        FUZZ_CHECK("reader", pieces.log == whole.log, "the events differ read in pieces");
    }
    scratch.empty();
    return 0;
}
