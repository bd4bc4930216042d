// A dump in the style of 1999 (Latin-1 bytes in the UTF-8, control
// characters, bare "&") read with repair on gives the rows its hand-mended
// copy gives without it, whatever size the reads come in.

#include <gtest/gtest.h>

#include "Printers.h"
#include "TestSupport.h"
#include "engine/ContentExtractor.h"
#include "engine/SaxReader.h"

using namespace tallowby;
using tallowby::test::TempDir;

namespace {

const std::string kHead = "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\"\n"
                          "     xmlns:d=\"http://purl.org/dc/elements/1.0/\"\n"
                          "     xmlns=\"http://dmoz.org/rdf\">\n";

// The damaged dump and the same dump mended by hand.
std::string page(const std::string& url, const std::string& title, const std::string& description) {
    return "<ExternalPage about=\"" + url + "\">\n  <d:Title>" + title + "</d:Title>\n  <d:Description>" +
           description + "</d:Description>\n</ExternalPage>\n";
}

const std::string kDamaged =
    kHead + "<Topic r:id=\"Top/Arts/Books\">\n  <catid>26</catid>\n</Topic>\n" +
    page("http://a.example/",
         "barnesandnoble.com\xA0"
         "e-nnouncements",
         "Caf\xE9 \x93quoted\x94") +
    page("http://b.example/login?Tag=/&URL=/books/", "Fish & Chips", "bell\x07 and &#1;nul &#x0B;vt") +
    page("http://c.example/", "\xF0\x9F\x98\x80 beside \xF0\x9F", "AT&T &amp; co") + "</RDF>\n";

const std::string kMended =
    kHead + "<Topic r:id=\"Top/Arts/Books\">\n  <catid>26</catid>\n</Topic>\n" +
    page("http://a.example/",
         "barnesandnoble.com\xC2\xA0"
         "e-nnouncements",
         "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D") +
    page("http://b.example/login?Tag=/&amp;URL=/books/", "Fish &amp; Chips", "bell and nul vt") +
    page("http://c.example/", "\xF0\x9F\x98\x80 beside \xC3\xB0\xC5\xB8", "AT&amp;T &amp; co") + "</RDF>\n";

std::string run(const std::string& dump, bool repair, std::size_t chunk, SaxReader& reader) {
    TempDir dir;
    test::writeFile(dir.file("d.rdf"), dump);
    ExtractorSettings s;
    s.outputPath = dir.file("o.txt");
    s.fields = {{"link_id", ""}, {"category_id", ""}, {"title", ""}, {"url", ""}, {"description", ""}};
    ContentExtractor h(s);
    reader.setChunkSize(chunk);
    reader.setRepair(repair);
    reader.setContentHandler(&h);
    reader.setErrorHandler(&h);
    reader.parseFile(dir.file("d.rdf"));
    return test::readFile(dir.file("o.txt"));
}

class RepairRun : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RepairRun, DamagedDumpGivesTheRowsOfItsMendedCopy) {
    SaxReader plain, repairing;
    const std::string expected = run(kMended, false, GetParam(), plain);
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3) << expected;
    EXPECT_EQ(run(kDamaged, true, GetParam(), repairing), expected);
    EXPECT_EQ(repairing.repairCounts(), (RepairCounts{6, 1, 2, 3}));
    const std::vector<RepairNote> notes = repairing.repairNotes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), (RepairNote{8, 30, "byte re-read as Windows-1252"}));
}

INSTANTIATE_TEST_SUITE_P(Chunks, RepairRun, ::testing::Values(0, 1, 2, 3, 7, 4096),
                         [](const auto& info) { return "chunk" + std::to_string(info.param); });

TEST(RepairRun, WithoutRepairTheDamagedDumpStopsWhereItAlwaysDid) {
    SaxReader reader;
    try {
        run(kDamaged, false, 0, reader);
        FAIL() << "a raw Latin-1 byte is not UTF-8";
    } catch (const SaxError& e) {
        EXPECT_EQ(e.error(), ReadError::Parse);
    }
    EXPECT_EQ(reader.repairCounts(), RepairCounts{});
}

// A parse that fails reports what the repair mended in the bytes it read,
// not what the read-ahead thread mended beyond them, however far ahead it
// got: the same every time.
TEST(RepairRun, FailedParseCountsOnlyTheBytesItTook) {
    // The parse takes a while over the first chunk, and fails at its end;
    // the next chunk, which the read-ahead mends meanwhile, is all mends.
    std::string dump = kHead + page("http://a/", "Fish & Chips", "d");
    while (dump.size() < 60000)
        dump += page("http://b/", "Title", "Description");
    dump += "<broken></tag>\n";
    dump.resize(65536, ' ');
    for (int i = 0; i < 400; ++i)
        dump += page("http://x/", "Caf\xE9", "d");
    for (int attempt = 0; attempt < 30; ++attempt) {
        SaxReader reader;
        EXPECT_THROW(run(dump, true, 65536, reader), SaxError);
        EXPECT_EQ(reader.repairCounts(), (RepairCounts{0, 0, 0, 1})) << "attempt " << attempt;
        EXPECT_EQ(reader.repairNotes().size(), 1u) << "attempt " << attempt;
    }
}

TEST(RepairRun, CleanDumpReadsTheSameWithRepairOn) {
    SaxReader plain, repairing;
    EXPECT_EQ(run(kMended, true, 0, repairing), run(kMended, false, 0, plain));
    EXPECT_FALSE(repairing.repairCounts().any());
    EXPECT_TRUE(repairing.repairNotes().empty());
    EXPECT_FALSE(repairing.repairForeignEncoding());
}

// A dump that declares another encoding is read as it declares, untouched.
TEST(RepairRun, DeclaredEncodingIsLeftToTheParser) {
    SaxReader reader;
    const std::string dump = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + kHead +
                             page("http://a/", "Caf\xE9", "d") + "</RDF>\n";
    EXPECT_EQ(run(dump, true, 0, reader), "1\t0\tCaf\xC3\xA9\thttp://a/\td\r\n");
    EXPECT_EQ(reader.repairForeignEncoding(), "ISO-8859-1");
    EXPECT_FALSE(reader.repairCounts().any());
}

} // namespace
