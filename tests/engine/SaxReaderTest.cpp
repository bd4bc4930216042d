// The reader promises: local names, the first attribute by position, text
// in pieces that join to the element's text, error reports with a position,
// a missing file failing before any callback, and a callback's failure
// stopping the parse. Every case runs at several chunk sizes, because text
// and tags split across reads are where such readers go wrong.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestSupport.h"
#include "engine/SaxReader.h"

using namespace tallowby;
using tallowby::test::TempDir;

namespace {

// Records the events as one line each; text pieces are joined so the log
// does not depend on how the reader chose to split them.
class Recorder : public ContentHandler, public ErrorHandler {
  public:
    // Each event adds one line ending in a newline. The tests compare the whole string, so both
    // the order of events and the exact wording of each line are checked.
    std::string log;
    // Character pieces collect here until the next start, end or end of document writes them as
    // one text[...] line. This is what makes the log the same at every chunk size.
    std::string text;
    // There is one counter per error kind. locatorLine stays -1 until documentLocator is called,
    // which lets the missing-file test prove that no callback ran at all.
    int fatals = 0, errors = 0, warnings = 0, locatorLine = -1;
    std::string lastError;
    std::string throwAtStart; // element whose start tag throws

    // Writes the pending text before the next structural line, then clears it. An empty buffer
    // writes nothing, so adjacent tags with no text between them add no text[] line.
    void flush() {
        if (!text.empty()) log += "text[" + text + "]\n";
        text.clear();
    }
    void documentLocator(const Locator& l) override { locatorLine = l.lineNumber(); }
    void startDocument() override { log += "startDocument\n"; }
    void startElement(std::string_view, std::string_view local, std::string_view prefix,
                      const Attributes& a) override {
        flush();
        // The prefix is shown only when present, so d:Title logs as "start Title prefix=d" while
        // names in the default namespace log bare.
        log += "start " + std::string(local) + (prefix.empty() ? "" : " prefix=" + std::string(prefix));
        // Only the attribute at position 0 is logged. For Topic that is r:id, which is why
        // other="x" never appears in the expected log.
        if (a.length() > 0) log += " first=" + std::string(a.value(0));
        log += "\n";
        // The throw comes after the line is logged, so the log ends with the refused start tag and
        // a test can check that nothing arrived after it.
        if (local == throwAtStart) throw std::runtime_error("handler refused " + std::string(local));
    }
    void characters(std::string_view s) override { text += s; }
    void endElement(std::string_view, std::string_view local, std::string_view) override {
        flush();
        log += "end " + std::string(local) + "\n";
    }
    void endDocument() override {
        flush();
        log += "endDocument\n";
    }
    void error(const Locator&, const std::string& m, std::int32_t) override {
        ++errors;
        lastError = m;
    }
    void fatalError(const Locator& l, const std::string& m, std::int32_t) override {
        ++fatals;
        // Only fatal errors keep the position, written as @line:column. The truncation test looks
        // for the @ to confirm that a position was reported.
        lastError = m + " @" + std::to_string(l.lineNumber()) + ":" + std::to_string(l.columnNumber());
    }
    void ignorableWarning(const Locator&, const std::string& m, std::int32_t) override {
        ++warnings;
        lastError = m;
    }
};

// Each test gets a fresh temporary directory, recorder and reader. parse() applies the test
// parameter as the chunk size before reading.
class SaxReaderChunks : public ::testing::TestWithParam<std::size_t> {
  protected:
    TempDir dir;
    Recorder rec;
    SaxReader reader;

    void parse(const std::string& path) {
        // Besides 4096, the chunk sizes include 0 and the tiny sizes 1, 2, 3 and 7, which split
        // tags, entity references and multi-byte characters across reads.
        reader.setChunkSize(GetParam());
        reader.setContentHandler(&rec);
        reader.setErrorHandler(&rec);
        reader.parseFile(path);
    }
};

// One small document covers entity references in attributes and text, decimal and hex character
// references, multi-byte UTF-8, a CDATA section, and prefixed and default namespaces.
const char* kDoc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" xmlns:d=\"http://purl.org/dc/elements/1.0/\" "
                   "xmlns=\"http://dmoz.org/rdf/\">\n"
                   "<Topic r:id=\"Top/Arts&amp;Crafts\" other=\"x\"><catid>12</catid>"
                   "<d:Title>AT&amp;T &#233;t&#xE9; \xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0 "
                   "<![CDATA[<raw>]]></d:Title></Topic>\n"
                   "<ExternalPage about=\"http://a.example/?x=1&amp;y=2\"><topic>Top</topic></ExternalPage>\n"
                   "</RDF>\n";

// &amp; arrives as a plain &. Both &#233; and &#xE9; arrive as the bytes C3 A9. The CDATA content
// arrives as literal text, joined with its neighbours into one text line.
const char* kExpectedLog =
    "startDocument\n"
    "start RDF\n"
    "text[\n]\n"
    "start Topic first=Top/Arts&Crafts\n"
    "start catid\n"
    "text[12]\n"
    "end catid\n"
    "start Title prefix=d\n"
    "text[AT&T \xC3\xA9t\xC3\xA9 \xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0 <raw>]\n"
    "end Title\n"
    "end Topic\n"
    "text[\n]\n"
    "start ExternalPage first=http://a.example/?x=1&y=2\n"
    "start topic\n"
    "text[Top]\n"
    "end topic\n"
    "end ExternalPage\n"
    "text[\n]\n"
    "end RDF\n"
    "endDocument\n";

TEST_P(SaxReaderChunks, DeliversLocalNamesFirstAttributeAndDecodedText) {
    std::string path = dir.file("doc.xml");
    test::writeFile(path, kDoc);
    parse(path);
    EXPECT_EQ(rec.log, kExpectedLog);
    // All three counters are summed so that even a stray warning fails the test, with the last
    // message shown.
    EXPECT_EQ(rec.fatals + rec.errors + rec.warnings, 0) << rec.lastError;
    // After a clean parse the reader must report that it has read every byte of the file.
    EXPECT_EQ(reader.bytesRead(), reader.totalBytes());
}

TEST_P(SaxReaderChunks, ReadsGzipDumpsDirectly) {
    std::string path = dir.file("doc.xml.gz");
    // The same document gzip-compressed must give the identical log at every chunk size.
    test::writeGzip(path, kDoc);
    parse(path);
    EXPECT_EQ(rec.log, kExpectedLog);
}

TEST_P(SaxReaderChunks, TruncatedDocumentIsFatalWithPosition) {
    std::string path = dir.file("cut.xml");
    std::string doc = kDoc;
    // The file is cut four characters into "<topic>", so it ends with "<top" and the break falls
    // inside a tag within ExternalPage.
    test::writeFile(path, doc.substr(0, doc.find("<topic>") + 4));
    try {
        parse(path);
        FAIL() << "a truncated document must fail";
    } catch (const SaxError& e) {
        EXPECT_EQ(e.error(), ReadError::Parse);
    }
    EXPECT_EQ(rec.fatals, 1);
    EXPECT_NE(rec.lastError.find("@"), std::string::npos);
    // Everything before the break was delivered.
    EXPECT_NE(rec.log.find("end Topic"), std::string::npos);
    // No endDocument may arrive after the fatal error.
    EXPECT_EQ(rec.log.find("endDocument"), std::string::npos);
}

TEST_P(SaxReaderChunks, CallbackFailureStopsTheParseAndIsRethrown) {
    std::string path = dir.file("doc.xml");
    test::writeFile(path, kDoc);
    rec.throwAtStart = "catid";
    // The inner catch checks the handler's own message and rethrows, so EXPECT_THROW confirms that
    // a std::runtime_error carrying that text reaches the caller.
    EXPECT_THROW(
        {
            try {
                parse(path);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "handler refused catid");
                throw;
            }
        },
        std::runtime_error);
    // Title follows catid in kDoc, so its absence shows that the parse stopped at the refused
    // start tag.
    EXPECT_EQ(rec.log.find("Title"), std::string::npos) << "nothing may arrive after the failure";
}

INSTANTIATE_TEST_SUITE_P(Chunks, SaxReaderChunks, ::testing::Values(0, 1, 2, 3, 7, 4096),
                         [](const auto& info) { return "chunk" + std::to_string(info.param); });

TEST(SaxReader, MissingFileFailsWithFileNotFoundBeforeAnyCallback) {
    TempDir dir;
    Recorder rec;
    SaxReader reader;
    reader.setContentHandler(&rec);
    reader.setErrorHandler(&rec);
    try {
        // The name is never created inside the fresh directory, so the file cannot exist.
        reader.parseFile(dir.file("no-such.rdf.u8"));
        FAIL();
    } catch (const SaxError& e) {
        EXPECT_EQ(e.error(), ReadError::FileNotFound);
    }
    EXPECT_EQ(rec.log, "");
    // A locatorLine still at -1 shows that not even documentLocator was called.
    EXPECT_EQ(rec.locatorLine, -1);
}

// Hostile or broken input: each must end in one clear failure (or a clean
// parse) without reading anything outside the document.
struct BadInput {
    const char* name;
    std::string content;
    // When set, the content is gzip-compressed and only the first half of the compressed bytes is
    // written as the input.
    bool gzip;
    friend void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }
};

class SaxReaderBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(SaxReaderBadInput, FailsCleanlyAndLeaksNothing) {
    TempDir dir;
    std::string secret = dir.file("secret.txt");
    test::writeFile(secret, "TOP-SECRET-CONTENT");
    std::string content = GetParam().content;
    // Each @SECRET@ marker is replaced with the secret file's path; 8 is the marker's length.
    for (std::string::size_type p; (p = content.find("@SECRET@")) != std::string::npos;)
        content.replace(p, 8, secret);
    std::string path = dir.file("input");
    if (GetParam().gzip) {
        test::writeGzip(path + ".full", content);
        std::string gz = test::readFile(path + ".full");
        test::writeFile(path, gz.substr(0, gz.size() / 2)); // a damaged download
    } else {
        test::writeFile(path, content);
    }
    Recorder rec;
    SaxReader reader;
    reader.setContentHandler(&rec);
    reader.setErrorHandler(&rec);
    bool failed = false;
    try {
        reader.parseFile(path);
    } catch (const SaxError& e) {
        failed = true;
        EXPECT_FALSE(e.description().empty());
    }
    // Every input listed in the instantiation must end in a SaxError with a non-empty description.
    EXPECT_TRUE(failed) << GetParam().name;
    // The marker text from the secret file must not reach any callback.
    EXPECT_EQ(rec.log.find("TOP-SECRET"), std::string::npos);
}

// Builds thirteen entities in which each of a1 to a12 refers ten times to the one before. &a12;
// would therefore expand to 10^12 copies of a0's 15 characters, about 1.5e13 bytes, if the reader
// expanded it.
std::string entityBomb() {
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE RDF [\n<!ENTITY a0 \"lollollollollol\">\n";
    for (int i = 1; i <= 12; ++i)
        doc += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k)
                s += "&a" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">\n";
    return doc + "]>\n<RDF><Topic r:id=\"x\"><catid>&a12;</catid></Topic></RDF>\n";
}

// The binary case passes its length, 12, explicitly so that the leading zero byte is kept in the
// string.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SaxReaderBadInput,
    ::testing::Values(
        BadInput{"empty", "", false},
        BadInput{"binary", std::string("\x00\x01\xff\xfe\x89PNG\r\n\x1a\n", 12), false},
        BadInput{"not_xml", "category_id\tname\r\n1\tTop\r\n", false},
        BadInput{"invalid_utf8",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RDF><Title>caf\xE9 \xFF</Title></RDF>", false},
        BadInput{"entity_bomb", entityBomb(), false},
        BadInput{"external_entity",
                 "<?xml version=\"1.0\"?><!DOCTYPE RDF [<!ENTITY x SYSTEM \"file://@SECRET@\">]>"
                 "<RDF><Title>&x;</Title></RDF>",
                 false},
        BadInput{"truncated_gzip", std::string(20000, 'x'), true}),
    [](const auto& info) { return std::string(info.param.name); });

// The DTD exists on disk and holds the secret text. The parse must fail with a description naming
// evil.dtd, and no callback may see the secret.
TEST(SaxReader, ExternalDtdIsRefusedNotLoaded) {
    TempDir dir;
    std::string dtd = dir.file("evil.dtd");
    test::writeFile(dtd, "<!ENTITY leak \"TOP-SECRET-CONTENT\">");
    std::string path = dir.file("doc.xml");
    test::writeFile(path, "<?xml version=\"1.0\"?><!DOCTYPE RDF SYSTEM \"" + dtd +
                              "\"><RDF><Title>ok</Title></RDF>");
    Recorder rec;
    SaxReader reader;
    reader.setContentHandler(&rec);
    reader.setErrorHandler(&rec);
    try {
        reader.parseFile(path);
        FAIL();
    } catch (const SaxError& e) {
        EXPECT_NE(e.description().find("evil.dtd"), std::string::npos) << e.description();
    }
    EXPECT_EQ(rec.log.find("TOP-SECRET"), std::string::npos);
}

TEST(SaxReader, UnreadableFileIsAnErrorNamingIt) {
    // Permissions do not stop root from reading, so the chmod below would not make the file
    // unreadable when run as root.
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TempDir dir;
    std::string path = dir.file("locked.xml");
    test::writeFile(path, "<RDF/>");
    // Mode 0 removes every permission from the file.
    chmod(path.c_str(), 0);
    SaxReader reader;
    try {
        reader.parseFile(path);
        FAIL();
    } catch (const SaxError& e) {
        EXPECT_NE(e.description().find(path), std::string::npos);
    }
}

} // namespace
