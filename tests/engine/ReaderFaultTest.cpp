// Input that libxml2 cannot decode must end a run in a reported fatal error
// and never in a crash or in Done: the unsupported UCS-4 byte orders, and a
// character the declared encoding cannot convert lying many reads into the
// file (where libxml2 only halts and returns -1). Rows before the fault stay,
// and nothing the library says reaches the terminal on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include "TestSupport.h"
#include "engine/ContentExtractor.h"
#include "engine/ExtractionRunner.h"
#include "engine/KindProbe.h"
#include "engine/RunControl.h"
#include "engine/SaxReader.h"
#include "engine/StructureExtractor.h"

using namespace tallowby;
using tallowby::test::TempDir;

namespace {

enum class Encoding { Windows1250, Utf16, Ucs4 };

// Encodes ASCII text, putting the bytes `bad` (already in the target
// encoding) where the text holds '\x01'.
std::string encode(const std::string& text, Encoding enc, const std::string& bad) {
    std::string out;
    if (enc == Encoding::Utf16) out = "\xFF\xFE";
    for (char c : text) {
        if (c == '\x01') {
            out += bad;
            continue;
        }
        switch (enc) {
        case Encoding::Windows1250:
            out += c;
            break;
        case Encoding::Utf16:
            out += c, out += '\0';
            break;
        case Encoding::Ucs4:
            out += std::string(3, '\0'), out += c;
            break;
        }
    }
    return out;
}

const char* encodingName(Encoding enc) {
    switch (enc) {
    case Encoding::Windows1250:
        return "windows-1250";
    case Encoding::Utf16:
        return "UTF-16";
    default:
        return "UCS-4";
    }
}

std::string head(Encoding enc) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encodingName(enc) +
           "\"?>\n<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" xmlns:d=\"http://purl.org/dc/elements/1.0/\" "
           "xmlns=\"http://dmoz.org/rdf/\">\n";
}

// A content dump of `links` links whose link number `badAt` holds the bad
// character in its title.
std::string contentDump(Encoding enc, int links, int badAt) {
    std::string s = head(enc) + "<Topic r:id=\"Top/Arts/Animation\"><catid>423945</catid></Topic>\n";
    for (int i = 1; i <= links; ++i)
        s += "<ExternalPage about=\"http://site" + std::to_string(i) + ".example/\"><d:Title>Site " +
             std::to_string(i) + (i == badAt ? " \x01" : "") +
             "</d:Title><d:Description>About "
             "it</d:Description><topic>Top/Arts/Animation</topic></ExternalPage>\n";
    return s + "</RDF>\n";
}

// A structure dump of `topics` categories, the bad character in the title of
// category `badAt`.
std::string structureDump(Encoding enc, int topics, int badAt) {
    std::string s =
        head(enc) + "<Topic r:id=\"Top\"><catid>1</catid><narrow r:resource=\"Top/Arts\"/></Topic>\n";
    for (int i = 1; i <= topics; ++i)
        s += "<Topic r:id=\"Top/Arts/C" + std::to_string(i) + "\"><catid>" + std::to_string(100 + i) +
             "</catid><d:Title>Category " + std::to_string(i) + (i == badAt ? " \x01" : "") +
             "</d:Title><narrow r:resource=\"Top/Arts/C" + std::to_string(i) + "/Sub\"/></Topic>\n";
    return s + "</RDF>\n";
}

// The bytes each encoding cannot convert: 0x81 is undefined in
// windows-1250, a high surrogate needs a low one after it, and 0x110000
// lies beyond Unicode.
std::string badBytes(Encoding enc) {
    switch (enc) {
    case Encoding::Windows1250:
        return "\x81";
    case Encoding::Utf16:
        return std::string("\x00\xD8x\x00", 4);
    default:
        return std::string("\x00\x11\x00\x00", 4);
    }
}

enum class Handler { Content, Structure, Probe };

struct FaultCase {
    std::string name;
    Handler handler;
    std::string dump;
    int badRecord; // 0 when the fault comes before any record
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

struct Param {
    FaultCase fault;
    std::size_t chunk;
    friend void PrintTo(const Param& p, std::ostream* os) { *os << p.fault.name << " chunk " << p.chunk; }
};

std::vector<FaultCase> faultCases() {
    const std::string sig2143("\x00\x00\x3C\x00", 4), sig3412("\x00\x3C\x00\x00", 4);
    std::vector<FaultCase> cases;
    for (Handler h : {Handler::Content, Handler::Structure, Handler::Probe}) {
        const char* prefix = h == Handler::Content     ? "content_"
                             : h == Handler::Structure ? "structure_"
                                                       : "probe_";
        cases.push_back({std::string(prefix) + "ucs4_2143_signature", h, sig2143, 0});
        cases.push_back({std::string(prefix) + "ucs4_3412_signature", h, sig3412, 0});
    }
    // Link 5,001 of 10,000 lies well past the reader's first read.
    cases.push_back({"content_windows1250_late_0x81", Handler::Content,
                     encode(contentDump(Encoding::Windows1250, 10000, 5001), Encoding::Windows1250,
                            badBytes(Encoding::Windows1250)),
                     5001});
    cases.push_back(
        {"content_utf16_late_unpaired_surrogate", Handler::Content,
         encode(contentDump(Encoding::Utf16, 6000, 2001), Encoding::Utf16, badBytes(Encoding::Utf16)), 2001});
    cases.push_back(
        {"content_ucs4_late_beyond_unicode", Handler::Content,
         encode(contentDump(Encoding::Ucs4, 3000, 1501), Encoding::Ucs4, badBytes(Encoding::Ucs4)), 1501});
    cases.push_back({"structure_windows1250_late_0x81", Handler::Structure,
                     encode(structureDump(Encoding::Windows1250, 8000, 4001), Encoding::Windows1250,
                            badBytes(Encoding::Windows1250)),
                     4001});
    cases.push_back(
        {"structure_utf16_late_unpaired_surrogate", Handler::Structure,
         encode(structureDump(Encoding::Utf16, 6000, 2001), Encoding::Utf16, badBytes(Encoding::Utf16)),
         2001});
    cases.push_back(
        {"structure_ucs4_late_beyond_unicode", Handler::Structure,
         encode(structureDump(Encoding::Ucs4, 3000, 1501), Encoding::Ucs4, badBytes(Encoding::Ucs4)), 1501});
    // The probe reads until its verdict: here the bad byte comes first, in
    // a content dump whose first 400 categories have no links.
    std::string topicsFirst = head(Encoding::Windows1250);
    for (int i = 1; i <= 400; ++i)
        topicsFirst += "<Topic r:id=\"Top/Arts/C" + std::to_string(i) + "\"><catid>" + std::to_string(i) +
                       "</catid>" + (i == 300 ? "<d:Title>\x01</d:Title>" : "") + "</Topic>\n";
    topicsFirst += "<ExternalPage about=\"http://a.example/\"><d:Title>A</d:Title></ExternalPage>\n</RDF>\n";
    cases.push_back({"probe_windows1250_0x81_before_verdict", Handler::Probe,
                     encode(topicsFirst, Encoding::Windows1250, badBytes(Encoding::Windows1250)), 0});
    return cases;
}

std::vector<Param> params() {
    std::vector<Param> out;
    for (const FaultCase& c : faultCases())
        for (std::size_t chunk : {std::size_t(0), std::size_t(4096), std::size_t(65536)})
            out.push_back({c, chunk});
    return out;
}

int lineOf(const std::string& message) {
    // "... (line,column)" at the end of an extractor's report.
    std::size_t open = message.rfind('(');
    return open == std::string::npos ? -1 : std::atoi(message.c_str() + open + 1);
}

class ReaderFaults : public ::testing::TestWithParam<Param> {};

TEST_P(ReaderFaults, EndInAReportedFatalErrorKeepingEarlierRows) {
    const FaultCase& fault = GetParam().fault;
    TempDir dir;
    std::string dump = dir.file("dump.rdf.u8");
    test::writeFile(dump, fault.dump);
    std::string out = dir.file("rows.txt");

    std::unique_ptr<DumpHandler> handler;
    ExtractorSettings settings{out, {{"title", ""}}, std::nullopt, std::nullopt};
    if (fault.handler == Handler::Content) {
        handler = std::make_unique<ContentExtractor>(settings);
    } else if (fault.handler == Handler::Structure) {
        settings.fields = {{"name", ""}};
        handler = std::make_unique<StructureExtractor>(settings);
    } else {
        handler = std::make_unique<KindProbe>();
    }
    RunControl control;
    if (auto* probe = dynamic_cast<KindProbe*>(handler.get())) probe->setRunControl(&control);
    SaxReader reader;
    reader.setRunControl(&control);
    reader.setChunkSize(GetParam().chunk);
    reader.setContentHandler(handler.get());
    reader.setErrorHandler(handler.get());

    testing::internal::CaptureStderr();
    bool failed = false;
    try {
        reader.parseFile(dump);
    } catch (const SaxError& e) {
        failed = true;
        EXPECT_EQ(e.error(), ReadError::Parse);
    }
    std::string stderrText = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(failed) << "the parse must fail, not end as done";
    if (auto* probe = dynamic_cast<KindProbe*>(handler.get())) {
        EXPECT_EQ(probe->verdict(), std::nullopt) << "no verdict from a document that cannot be read";
    }
    EXPECT_EQ(handler->reportLevel(), ReportLevel::Fatal);
    EXPECT_EQ(stderrText, "") << "libxml2 spoke on its own";
    if (fault.handler == Handler::Probe) {
        EXPECT_EQ(handler->errorMessage().rfind("[Fatal]", 0), 0u) << handler->errorMessage();
        return;
    }
    EXPECT_EQ(handler->errorMessage().rfind("[Fatal] ", 0), 0u) << handler->errorMessage();
    if (fault.badRecord == 0) return;

    // The rows before the fault are in the file, whole; none from after it.
    std::string rows = test::readFile(out);
    auto written = static_cast<std::uint64_t>(std::count(rows.begin(), rows.end(), '\n'));
    EXPECT_EQ(written, handler->recordsFound());
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, static_cast<std::uint64_t>(fault.badRecord) + 1);
    EXPECT_TRUE(rows.size() >= 2 && rows.compare(rows.size() - 2, 2, "\r\n") == 0);
    // Where the parser stopped: far down the file, not at its start.
    EXPECT_GT(lineOf(handler->errorMessage()), 100) << handler->errorMessage();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderFaults, ::testing::ValuesIn(params()), [](const auto& info) {
    return info.param.fault.name + "_chunk" + std::to_string(info.param.chunk);
});

// The same documents without the bad character read to the end: the
// fault, not the encoding, is what stops them.
class ReaderEncodings : public ::testing::TestWithParam<Encoding> {};

TEST_P(ReaderEncodings, CleanDumpReadsToTheEnd) {
    TempDir dir;
    std::string dump = dir.file("dump.rdf.u8");
    test::writeFile(dump, encode(contentDump(GetParam(), 3000, 0), GetParam(), ""));
    ContentExtractor extractor({dir.file("rows.txt"), {{"title", ""}}, std::nullopt, std::nullopt});
    SaxReader reader;
    reader.setContentHandler(&extractor);
    reader.setErrorHandler(&extractor);
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(reader.parseFile(dump));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(extractor.recordsFound(), 3000u);
    EXPECT_EQ(extractor.reportLevel(), ReportLevel::None) << extractor.errorMessage();
}

INSTANTIATE_TEST_SUITE_P(Encodings, ReaderEncodings,
                         ::testing::Values(Encoding::Windows1250, Encoding::Utf16, Encoding::Ucs4),
                         [](const auto& info) {
                             std::string n = encodingName(info.param);
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

// A reader that reports through libxml2's process-wide channels puts back
// whatever handler was there before, so other code keeps its own.
void countingHandler(void* ctx, const char*, ...) {
    ++*static_cast<int*>(ctx);
}

TEST(ReaderChannels, RestoredAfterAParse) {
    int calls = 0;
    xmlSetGenericErrorFunc(&calls, countingHandler);
    TempDir dir;
    std::string dump = dir.file("dump.rdf.u8");
    test::writeFile(dump, encode(contentDump(Encoding::Windows1250, 3000, 1000), Encoding::Windows1250,
                                 badBytes(Encoding::Windows1250)));
    ContentExtractor extractor({dir.file("rows.txt"), {{"title", ""}}, std::nullopt, std::nullopt});
    SaxReader reader;
    reader.setChunkSize(4096);
    reader.setContentHandler(&extractor);
    reader.setErrorHandler(&extractor);
    EXPECT_THROW(reader.parseFile(dump), SaxError);
    EXPECT_EQ(calls, 0) << "the reader takes what the library says during its parse";
    EXPECT_EQ(xmlGenericErrorContext, &calls);
    xmlGenericError(xmlGenericErrorContext, "after the parse\n");
    EXPECT_EQ(calls, 1);
    xmlSetGenericErrorFunc(nullptr, nullptr);
}

// A fault reads the same wherever the reader's chunks happen to end: the
// report (message, line and column) and the rows kept do not depend on the
// chunk size. libxml2's push parser left to itself names a bad byte near
// the end of what it holds as an error of its own, and stops an open CDATA
// section where the last chunk fell.
struct ChunkCase {
    const char* name;
    std::string dump;
    std::size_t around; // where the fault lies: chunk ends are tried on every byte near it
    friend void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }
};

std::string pagesThen(const std::string& tail) {
    std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RDF xmlns=\"http://dmoz.org/rdf/\"\n"
                    "     xmlns:d=\"http://purl.org/dc/elements/1.0/\">\n";
    for (int i = 1; i <= 3; ++i)
        d += "<ExternalPage about=\"http://" + std::to_string(i) + ".example/\">\n  <d:Title>Page " +
             std::to_string(i) + "</d:Title>\n</ExternalPage>\n";
    return d + tail;
}

class ReaderChunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ReaderChunks, FaultReadsTheSameWhereverAChunkEnds) {
    const ChunkCase& c = GetParam();
    TempDir dir;
    const std::string dump = dir.file("dump.rdf.u8");
    test::writeFile(dump, c.dump);
    auto read = [&](std::size_t chunk) {
        ContentExtractor extractor({dir.file("rows.txt"), {{"title", ""}}, std::nullopt, std::nullopt});
        ExtractionRunner::Options options;
        options.chunkBytes = chunk;
        ExtractionRunner runner(extractor, dump, options);
        EXPECT_THROW(runner.run(), SaxError);
        return extractor.errorMessage() + " | " + test::readFile(dir.file("rows.txt"));
    };
    const std::string whole = read(0);
    ASSERT_NE(whole.find("[Fatal]"), std::string::npos) << whole;
    for (std::size_t end = c.around - 8; end <= c.around + 8; ++end) {
        // Chunks of this size put one end at `end` (and others before it).
        EXPECT_EQ(read(end), whole) << "chunks of " << end << " bytes";
    }
    for (std::size_t chunk : {1u, 2u, 3u, 7u})
        EXPECT_EQ(read(chunk), whole) << "chunks of " << chunk << " bytes";
}

ChunkCase badByte() {
    std::string d = pagesThen("<ExternalPage about=\"http://4.example/\">\n   \x9F<d:Title>Four</d:Title>\n"
                              "</ExternalPage>\n</RDF>\n");
    return {"bad_utf8_byte_in_content", d, d.find('\x9F')};
}

ChunkCase openCdata() {
    std::string d = pagesThen("<ExternalPage about=\"http://4.example/\">\n  <d:Title><![CDATA[" +
                              std::string(2000, 'x') + "\xFF\xFE" + std::string(100, 'y'));
    return {"open_cdata_at_the_end", d, d.size()};
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderChunks, ::testing::Values(badByte(), openCdata()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
