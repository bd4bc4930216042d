// The two extractors end to end: dump in, header and data files out.
// Every case runs at several read sizes (whole, 1, 2, 3, 7, 4096 bytes).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "StopRelay.h"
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

// Declares the r and d prefixes and a default namespace, so r:id, r:resource and d:Title resolve;
// a prefix not declared here, such as x:, is reported as an error.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" xmlns:d=\"http://purl.org/dc/elements/1.0/\" "
    "xmlns=\"http://dmoz.org/rdf/\">\n";
const std::string kTail = "</RDF>\n";

// Each test gets its own temporary folder, and the parameter is the chunk size the run reads in; 0
// is the whole file at once.
class Extract : public ::testing::TestWithParam<std::size_t> {
  protected:
    TempDir dir;

    std::string out(const std::string& name = "out.txt") const { return dir.file(name); }
    std::string read(const std::string& name) const { return test::readFile(dir.file(name)); }

    // Settings writing to out.txt in the test's folder.
    ExtractorSettings settings(FieldList fields) const {
        ExtractorSettings s;
        s.outputPath = out();
        s.fields = std::move(fields);
        return s;
    }

    // Runs the extraction of body (wrapped in the RDF root) on one thread,
    // as the programs do; rethrows failures.
    ReadOutcome run(Extractor& h, const std::string& body) {
        // The dump is written again on each call, so a test may run several extractors over
        // different bodies.
        std::string dump = dir.file("dump.rdf.u8");
        test::writeFile(dump, kHead + body + kTail);
        ExtractionRunner::Options options;
        options.chunkBytes = GetParam();
        ExtractionRunner runner(h, dump, options);
        return runner.run();
    }
};

// One Topic with its id attribute, catid, Title, any extra elements and a narrow link, indented as
// in a real dump.
std::string topic(const std::string& path, const std::string& catid, const std::string& title,
                  const std::string& extra = "") {
    return "  <Topic r:id=\"" + path + "\">\n    <catid>" + catid + "</catid>\n    <d:Title>" + title +
           "</d:Title>\n" + extra + "    <narrow r:resource=\"" + path + "/Sub\"/>\n  </Topic>\n";
}

// The nested topic element is there to show it is not used: a page's category comes from the Topic
// before it.
std::string page(const std::string& url, const std::string& title, const std::string& desc) {
    return "  <ExternalPage about=\"" + url + "\">\n    <d:Title>" + title +
           "</d:Title>\n    <d:Description>" + desc +
           "</d:Description>\n    <topic>Top/Ignored</topic>\n  </ExternalPage>\n";
}

TEST_P(Extract, StructureRowsCleanedAndInFieldOrder) {
    // Fields in the order given: {source} carries the constant "dump" on every row, and an unknown
    // name gives an empty column.
    StructureExtractor h(settings(
        {{"name", ""}, {"category_id", ""}, {"category_path", ""}, {"{source}", "dump"}, {"nosuch", ""}}));
    run(h, topic("Top/Arts", "381773", "  Arts &amp; \tCrafts\n  ") +
               // no Title: the name of the previous row repeats
               "  <Topic r:id=\"Top/Arts/Music\"><catid>42</catid></Topic>\n" +
               topic("Top/World/\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "7",
                     "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 \xE6\x97\xA5\xE6\x9C\xAC") +
               // catid that is no number keeps the previous one; CR survives
               topic("Top/X", "abc", "a&#13;b"));
    // The header file out.dat holds the column names, tab-separated, with a CRLF ending.
    EXPECT_EQ(read("out.dat"), "name\tcategory_id\tcategory_path\t{source}\tnosuch\r\n");
    // The first title "  Arts &amp; \tCrafts\n  " becomes "Arts & Crafts": the entity is decoded,
    // the ends are trimmed, and the space and tab between words collapse into one space.
    EXPECT_EQ(read("out.txt"),
              "Arts & Crafts\t381773\tTop/Arts\tdump\t\r\n"
              "Arts & Crafts\t42\tTop/Arts/Music\tdump\t\r\n"
              "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 \xE6\x97\xA5\xE6\x9C\xAC\t7\t"
              "Top/World/\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9\tdump\t\r\n"
              "a\rb\t7\tTop/X\tdump\t\r\n");
    EXPECT_EQ(h.counts(), (RunCounts{4, 4, 1}));
    // countsSnapshot is the copy readable from another thread; after the run it must equal
    // counts().
    EXPECT_EQ(h.countsSnapshot(), h.counts()) << "the counts another thread reads";
    EXPECT_TRUE(h.fieldValues().empty()) << "the end of the document closes the field table";
}

TEST_P(Extract, StructureBeforeFirstTitleNameIsEmptyAndIdZero) {
    StructureExtractor h(settings({{"category_id", ""}, {"name", ""}, {"category_path", ""}}));
    // The first Topic has no catid and no Title, so the row starts from id 0 and an empty name;
    // the second has no attributes at all.
    run(h, "  <Topic r:id=\"Top\"></Topic>\n  <Topic></Topic>\n");
    // A Topic without attributes keeps the previous path.
    EXPECT_EQ(read("out.txt"), "0\t\tTop\r\n0\t\tTop\r\n");
}

TEST_P(Extract, ContentRowsCarryTheirCategoryAndGaplessIds) {
    ContentExtractor h(settings({{"link_id", ""},
                                 {"category_id", ""},
                                 {"category_path", ""},
                                 {"title", ""},
                                 {"url", ""},
                                 {"description", ""}}));
    // The first page comes before any Topic; the B page lacks a Description; the lower-case topic
    // element must not change the category.
    run(h, page("http://early.example/", "Early", "Before any topic") +
               "  <Topic r:id=\"Top/Arts/Animation\">\n    <catid>423945</catid>\n"
               "    <link r:resource=\"http://a.example/\"/>\n  </Topic>\n" +
               page("http://a.example/?q=1&amp;r=2", "A &lt;b&gt; \xE4\xB8\xAD&#x6587;", "One") +
               // no Description element: the previous one repeats
               "  <ExternalPage about=\"http://b.example/\"><d:Title>B</d:Title></ExternalPage>\n"
               // a lower-case topic start tag is not a category
               "  <topic r:id=\"Top/Wrong\"/>\n" +
               page("http://c.example/", "C", "Three"));
    EXPECT_EQ(read("out.dat"), "link_id\tcategory_id\tcategory_path\ttitle\turl\tdescription\r\n");
    EXPECT_EQ(
        read("out.txt"),
        "1\t0\t0\tEarly\thttp://early.example/\tBefore any topic\r\n"
        "2\t423945\tTop/Arts/Animation\tA <b> \xE4\xB8\xAD\xE6\x96\x87\thttp://a.example/?q=1&r=2\tOne\r\n"
        "3\t423945\tTop/Arts/Animation\tB\thttp://b.example/\tOne\r\n"
        "4\t423945\tTop/Arts/Animation\tC\thttp://c.example/\tThree\r\n");
    // With no filter, every page read is also written.
    EXPECT_EQ(h.recordsFound(), 4u);
    EXPECT_EQ(h.recordsTotal(), 4u);
}

// The dumps of the late 1990s give a Topic's id as <tag catid="N"/>. It
// fills category_id for the Topic's row (structure) and for the links filed
// after it (content); a <catid> element in the same Topic wins, before or
// after the tag; a tag outside a Topic, or without a catid, changes nothing.
struct IdTagCase {
    const char* name;
    std::string body;
    const char* structureRows; // category_id, category_path
    const char* contentRows;   // link_id, category_id, url
    // Unset means no filter; the last case sets one to show which ids carry on.
    std::optional<std::string> filter;
    friend void PrintTo(const IdTagCase& c, std::ostream* os) { *os << c.name; }
};
class IdTag : public ::testing::TestWithParam<std::tuple<IdTagCase, std::size_t>> {};

TEST_P(IdTag, GivesTheTopicsIdInBothExtractors) {
    const IdTagCase& c = std::get<0>(GetParam());
    TempDir dir;
    const std::string dump = dir.file("old.xml");
    test::writeFile(dump, kHead + c.body + kTail);
    // Runs one extractor over the shared dump and returns out.txt; both extractors write to the
    // same file, so the second run replaces the first one's rows.
    auto extract = [&](std::unique_ptr<Extractor> h) {
        ExtractionRunner::Options options;
        options.chunkBytes = std::get<1>(GetParam());
        ExtractionRunner(*h, dump, options).run();
        // An empty message means the run made no error report.
        EXPECT_EQ(h->errorMessage(), "");
        return test::readFile(dir.file("out.txt"));
    };
    ExtractorSettings s;
    s.outputPath = dir.file("out.txt");
    s.filter = c.filter;
    s.fields = {{"category_id", ""}, {"category_path", ""}};
    EXPECT_EQ(extract(std::make_unique<StructureExtractor>(s)), c.structureRows);
    s.fields = {{"link_id", ""}, {"category_id", ""}, {"url", ""}};
    EXPECT_EQ(extract(std::make_unique<ContentExtractor>(s)), c.contentRows);
}

const IdTagCase kIdTagCases[] = {
    {"tag_only",
     "<Topic r:id=\"Top\">\n  <tag catid=\"1\"/>\n  <d:Title>Top</d:Title>\n</Topic>\n"
     "<Topic r:id=\"Top/Arts\">\n  <tag catid=\" 2 \"/>\n  <link r:resource=\"http://a/\"/>\n</Topic>\n"
     "<ExternalPage about=\"http://a/\">\n  <d:Title>A</d:Title>\n</ExternalPage>\n"
     "<ExternalPage about=\"http://b/\"></ExternalPage>\n",
     "1\tTop\r\n2\tTop/Arts\r\n",
     "1\t2\thttp://a/\r\n2\t2\thttp://b/\r\n",
     {}},
    {"catid_element_wins_either_way",
     "<Topic r:id=\"Top/A\"><catid>10</catid><tag catid=\"11\"/></Topic>\n"
     "<Topic r:id=\"Top/B\"><tag catid=\"21\"/><catid>20</catid></Topic>\n"
     "<ExternalPage about=\"http://b/\"/>\n",
     "10\tTop/A\r\n20\tTop/B\r\n",
     "1\t20\thttp://b/\r\n",
     {}},
    {"catid_that_is_no_number_leaves_the_tag",
     "<Topic r:id=\"Top/A\"><tag catid=\"5\"/><catid>x</catid></Topic>\n"
     "<ExternalPage about=\"http://a/\"/>\n",
     "5\tTop/A\r\n",
     "1\t5\thttp://a/\r\n",
     {}},
    {"tag_outside_a_topic_or_without_catid",
     "<tag catid=\"9\"/>\n<Topic r:id=\"Top/A\"><tag other=\"7\"/><tag catid=\"x\"/></Topic>\n"
     "<ExternalPage about=\"http://a/\"><tag catid=\"8\"/></ExternalPage>\n"
     "<ExternalPage about=\"http://b/\"/>\n",
     "0\tTop/A\r\n",
     "1\t0\thttp://a/\r\n2\t0\thttp://b/\r\n",
     {}},
    {"id_of_a_category_the_filter_leaves_out",
     "<Topic r:id=\"Top/Arts\"><tag catid=\"2\"/></Topic>\n"
     "<Topic r:id=\"Top/Sports\"><tag catid=\"3\"/></Topic>\n"
     "<ExternalPage about=\"http://s/\"/>\n"
     "<Topic r:id=\"Top/Arts/Glass\"><tag catid=\"4\"/></Topic>\n"
     "<ExternalPage about=\"http://g/\"/>\n",
     "2\tTop/Arts\r\n4\tTop/Arts/Glass\r\n", "1\t4\thttp://g/\r\n", std::string("Top/Arts")},
};

INSTANTIATE_TEST_SUITE_P(OldDumps, IdTag,
                         ::testing::Combine(::testing::ValuesIn(kIdTagCases), ::testing::Values(0, 1, 7)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_chunk" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A TAB or line feed written as a character reference survives in an
// attribute value; in a path or URL column it would add a column or split
// the row, so it goes as it does from element text (a CR stays, as there).
TEST_P(Extract, AttributeValuesLoseTabsAndLineFeeds) {
    ContentExtractor h(settings({{"category_path", ""}, {"url", ""}, {"title", ""}}));
    // &#9; and &#10; are dropped from both the Topic id and the URL, while &#13; stays, giving
    // "xy\rz".
    run(h, "  <Topic r:id=\"Top/&#9;Arts&#10;/Music\"><catid>1</catid></Topic>\n" +
               page("http://a.example/&#9;x&#10;y&#13;z", "A", "One"));
    EXPECT_EQ(read("out.txt"), "Top/Arts/Music\thttp://a.example/xy\rz\tA\r\n");

    StructureExtractor s(settings({{"category_path", ""}, {"category_id", ""}}));
    run(s, topic("Top/&#10;Science&#9;", "5", "Science"));
    // out.txt is written again by the second extractor, so only its row is there.
    EXPECT_EQ(read("out.txt"), "Top/Science\t5\r\n");
}

struct FilterCase {
    const char* name;
    bool content;
    const char* filter;
    std::vector<const char*> paths;
    std::vector<const char*> written;
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class ExtractFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ExtractFilter, SelectsCategoriesByPattern) {
    const FilterCase& c = GetParam();
    TempDir dir;
    std::string body;
    // n numbers the paths from 1 and serves as both the catid and the page's URL host.
    int n = 0;
    for (const char* p : c.paths) {
        ++n;
        if (c.content)
            body += "<Topic r:id=\"" + std::string(p) + "\"><catid>" + std::to_string(n) +
                    "</catid></Topic>" + page("http://" + std::to_string(n) + ".example/", "t", "d");
        else
            body += topic(p, std::to_string(n), "t");
    }
    std::string dump = dir.file("d.xml");
    test::writeFile(dump, kHead + body + kTail);
    ExtractorSettings s;
    s.fields = {{"category_path", ""}};
    s.outputPath = dir.file("o.txt");
    s.filter = c.filter;
    std::unique_ptr<Extractor> h;
    if (c.content)
        h = std::make_unique<ContentExtractor>(s);
    else
        h = std::make_unique<StructureExtractor>(s);
    // Parses with SaxReader directly, with the extractor as both content and error handler,
    // without the runner.
    SaxReader reader;
    reader.setContentHandler(h.get());
    reader.setErrorHandler(h.get());
    reader.parseFile(dump);
    std::string expected;
    for (const char* w : c.written)
        expected += std::string(w) + "\r\n";
    EXPECT_EQ(test::readFile(dir.file("o.txt")), expected);
    // recordsFound counts only the rows that passed the filter.
    EXPECT_EQ(h->recordsFound(), c.written.size());
    // The structure count of records read starts at 2.
    EXPECT_EQ(h->recordsTotal(), c.paths.size() + (c.content ? 0 : 2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFilter,
    ::testing::Values(
        FilterCase{"structure_prefix",
                   false,
                   "top/arts",
                   {"Top/Arts/Music", "Top/Artsy", "Top/Business/Arts", "TOP/ARTS"},
                   {"Top/Arts/Music", "Top/Artsy", "TOP/ARTS"}},
        FilterCase{"structure_wildcards",
                   false,
                   "Top/*/[a-c]#?",
                   {"Top/X/b12", "Top/X/d12", "Top/Y/Z/a9z", "Top/X/a1"},
                   {"Top/X/b12", "Top/Y/Z/a9z"}},
        FilterCase{
            "structure_negated_list", false, "Top/[!a]", {"Top/Arts", "Top/Business"}, {"Top/Business"}},
        FilterCase{
            "structure_cyrillic_case",
            false,
            "Top/World/\xD0\xA0\xD0\xA3\xD0\xA1\xD0\xA1\xD0\x9A\xD0\x98\xD0\x99", // РУССКИЙ
            {"Top/World/\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9/Arts", "Top/World/Deutsch"},
            {"Top/World/\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9/Arts"}},
        FilterCase{"structure_unclosed_bracket_matches_nothing", false, "Top/[ab", {"Top/a", "Top/[ab"}, {}},
        FilterCase{"content_anywhere",
                   true,
                   "arts",
                   {"Top/Business/Arts_and_Crafts", "Top/Science", "Top/Arts"},
                   {"Top/Business/Arts_and_Crafts", "Top/Arts"}},
        FilterCase{"content_accented",
                   true,
                   "FRAN\xC3\x87"
                   "AIS",
                   {"Top/World/Fran\xC3\xA7"
                    "ais/Arts",
                    "Top/World/Francais"},
                   {"Top/World/Fran\xC3\xA7"
                    "ais/Arts"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pages 2 and 3 sit under Top/Science and are skipped, yet link_id stays gapless (1, 2) and all
// four pages count as read.
TEST_P(Extract, ContentFilterKeepsIdsGaplessAndCountsEveryPage) {
    ExtractorSettings s = settings({{"link_id", ""}, {"url", ""}});
    s.filter = "arts";
    ContentExtractor h(s);
    run(h, "<Topic r:id=\"Top/Arts\"/>" + page("http://1/", "a", "b") + "<Topic r:id=\"Top/Science\"/>" +
               page("http://2/", "a", "b") + page("http://3/", "a", "b") + "<Topic r:id=\"Top/Arts/X\"/>" +
               page("http://4/", "a", "b"));
    EXPECT_EQ(read("out.txt"), "1\thttp://1/\r\n2\thttp://4/\r\n");
    EXPECT_EQ(h.recordsFound(), 2u);
    EXPECT_EQ(h.recordsTotal(), 4u);
}

TEST_P(Extract, StructureFilterCountsFromTwo) {
    ExtractorSettings s = settings({{"category_path", ""}});
    s.filter = "Top/Arts";
    StructureExtractor h(s);
    std::string body;
    // Odd i gives five Top/Arts paths, even i five Top/Sci paths; ten Topics read plus the start
    // of 2 make 12.
    for (int i = 0; i < 10; ++i)
        body += topic(i % 2 ? "Top/Arts/" + std::to_string(i) : "Top/Sci", "1", "t");
    run(h, body);
    EXPECT_EQ(h.recordsTotal(), 12u);
    EXPECT_EQ(h.recordsFound(), 5u);
}

struct SplitCase {
    int records;
    const char* split; // rows per file; "" for no splitting
    std::vector<std::pair<const char*, int>> files;
    friend void PrintTo(const SplitCase& c, std::ostream* os) {
        *os << c.records << " records, split \"" << c.split << "\"";
    }
};

class ExtractSplit : public ::testing::TestWithParam<SplitCase> {};

int countLines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

TEST_P(ExtractSplit, RowsSpreadOverNumberedFiles) {
    const SplitCase& c = GetParam();
    TempDir dir;
    std::string body;
    for (int i = 1; i <= c.records; ++i)
        body += "<ExternalPage about=\"u" + std::to_string(i) + "\"><d:Title>t</d:Title></ExternalPage>\n";
    std::string dump = dir.file("d.xml");
    test::writeFile(dump, kHead + body + kTail);
    ExtractorSettings s;
    s.fields = {{"link_id", ""}, {"url", ""}};
    s.outputPath = dir.file("a.b.csv");
    // stod takes fractional sizes as well.
    if (*c.split) s.splitRows = std::stod(c.split);
    ContentExtractor h(s);
    SaxReader reader;
    reader.setContentHandler(&h);
    reader.setErrorHandler(&h);
    reader.parseFile(dump);

    // Only the header file, the dump and the listed data files may exist afterwards.
    std::set<std::string> expectedNames{"a.b.dat", "d.xml"};
    int next = 1;
    for (auto [name, lines] : c.files) {
        expectedNames.insert(name);
        std::string content = test::readFile(dir.file(name));
        EXPECT_EQ(countLines(content), lines) << name;
        // Rows continue across files without a gap or a repeat.
        if (lines > 0) {
            // The first field of a part is its first link_id, which must carry on from the
            // previous part.
            EXPECT_EQ(content.substr(0, content.find('\t')), std::to_string(next)) << name;
        }
        next += lines;
    }
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(h.filesCreated(), c.files.size());
    EXPECT_EQ(test::readFile(dir.file("a.b.dat")), "link_id\turl\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractSplit,
    ::testing::Values(
        SplitCase{2500, "1000", {{"a.b.csv", 1000}, {"a.b00002.csv", 1000}, {"a.b00003.csv", 500}}},
        SplitCase{2000, "1000", {{"a.b.csv", 1000}, {"a.b00002.csv", 1000}}},
        SplitCase{2500, "", {{"a.b.csv", 2500}}}, SplitCase{0, "1000", {{"a.b.csv", 0}}},
        // a fractional size still splits (after 1001 rows)
        SplitCase{2100, "1000.5", {{"a.b.csv", 1001}, {"a.b00002.csv", 1001}, {"a.b00003.csv", 98}}}));

// A run that makes fewer parts than an earlier run to the same output takes
// the earlier run's later parts away: nobody can load rows of two runs.
struct EarlierPartsCase {
    const char* name;
    int firstRecords, secondRecords;
    const char* secondSplit; // "" for no splitting
    std::set<std::string> after;
    friend void PrintTo(const EarlierPartsCase& c, std::ostream* os) { *os << c.name; }
};

class EarlierParts : public ::testing::TestWithParam<EarlierPartsCase> {};

TEST_P(EarlierParts, GoWhenARunMakesFewer) {
    const EarlierPartsCase& c = GetParam();
    TempDir dir;
    // Each run writes its own dump and uses a fresh ContentExtractor on the same output name.
    auto runOnce = [&](int records, const char* split) {
        std::string body;
        for (int i = 1; i <= records; ++i)
            body += "<ExternalPage about=\"u" + std::to_string(i) + "\"/>\n";
        test::writeFile(dir.file("d.xml"), kHead + body + kTail);
        ExtractorSettings s;
        s.fields = {{"link_id", ""}};
        s.outputPath = dir.file("o.txt");
        if (*split) s.splitRows = std::stod(split);
        ContentExtractor h(s);
        SaxReader reader;
        reader.setContentHandler(&h);
        reader.setErrorHandler(&h);
        reader.parseFile(dir.file("d.xml"));
    };
    runOnce(c.firstRecords, "1000");
    // A part beyond a gap belongs to no sequence of this output: it stays.
    test::writeFile(dir.file("o00009.txt"), "kept\r\n");
    runOnce(c.secondRecords, c.secondSplit);
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, c.after);
    EXPECT_EQ(test::readFile(dir.file("o00009.txt")), "kept\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierParts,
    ::testing::Values(
        EarlierPartsCase{
            "fewer_parts", 3500, 1500, "1000", {"d.xml", "o.dat", "o.txt", "o00002.txt", "o00009.txt"}},
        EarlierPartsCase{"unsplit_after_split", 2500, 10, "", {"d.xml", "o.dat", "o.txt", "o00009.txt"}},
        EarlierPartsCase{
            "more_parts",
            1500,
            3500,
            "1000",
            {"d.xml", "o.dat", "o.txt", "o00002.txt", "o00003.txt", "o00004.txt", "o00009.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EarlierPartsRefused, RunStopsNamingThePart) {
    TempDir dir;
    test::writeFile(dir.file("o00002.txt"), "old\r\n");
    // Every unlink fails with EACCES, so the earlier run's o00002.txt cannot be taken away.
    struct NoUnlink : FileOps {
        int unlink(const char*) override {
            errno = EACCES;
            return -1;
        }
    } ops;
    test::writeFile(dir.file("d.xml"), kHead + "<ExternalPage about=\"u\"/>" + kTail);
    ExtractorSettings s;
    s.fields = {{"link_id", ""}};
    s.outputPath = dir.file("o.txt");
    // ops is declared before h, so it lives as long as the extractor that writes through it.
    ContentExtractor h(s, ops);
    SaxReader reader;
    reader.setContentHandler(&h);
    reader.setErrorHandler(&h);
    try {
        reader.parseFile(dir.file("d.xml"));
        FAIL() << "the run must not go on beside an earlier run's part";
    } catch (const SaxError& e) {
        // The failure reaches the caller as a SaxError naming the part and the system's reason for
        // EACCES.
        EXPECT_NE(e.description().find("o00002.txt"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("Permission denied"), std::string::npos) << e.description();
    }
}

TEST(OutputNames, FiveDigitNumbering) {
    // The header file swaps the extension for .dat; part 1 keeps the name, later parts get a
    // number padded to five digits, and larger numbers are written in full.
    EXPECT_EQ(headerFileName("/d/links.txt"), "/d/links.dat");
    EXPECT_EQ(dataFileName("/d/links.txt", 1), "/d/links.txt");
    EXPECT_EQ(dataFileName("/d/links.txt", 2), "/d/links00002.txt");
    EXPECT_EQ(dataFileName("/d/links.txt", 12), "/d/links00012.txt");
    EXPECT_EQ(dataFileName("/d/links.txt", 123456), "/d/links123456.txt");
}

TEST_P(Extract, TruncatedDumpKeepsRowsAndReportsFatal) {
    ContentExtractor h(settings({{"link_id", ""}, {"title", ""}}));
    std::string dump = dir.file("cut.xml");
    std::string doc = kHead + page("http://1/", "one", "d") + page("http://2/", "two", "d") +
                      "  <ExternalPage about=\"http://3/\"><d:Title>thr";
    test::writeFile(dump, doc);
    SaxReader reader;
    reader.setChunkSize(GetParam());
    reader.setContentHandler(&h);
    reader.setErrorHandler(&h);
    EXPECT_THROW(reader.parseFile(dump), SaxError);
    EXPECT_EQ(h.reportLevel(), ReportLevel::Fatal);
    EXPECT_EQ(h.errorMessage().rfind("[Fatal] ", 0), 0u) << h.errorMessage();
    // "[Fatal] message code (line,column)"
    EXPECT_TRUE(std::regex_match(h.errorMessage(), std::regex(R"(\[Fatal\] .+ -?\d+ \(\d+,\d+\))")))
        << h.errorMessage();
    // The two complete pages are written; the cut one never becomes a row.
    EXPECT_EQ(read("out.txt"), "1\tone\r\n2\ttwo\r\n");
    // Even a fatal end leaves the field table closed.
    EXPECT_TRUE(h.fieldValues().empty());
}

TEST_P(Extract, RecordAfterAnErrorReportStopsTheRun) {
    // An undeclared prefix is a recoverable error: the report closes the
    // output, and the next record must not pass silently as written.
    ContentExtractor h(settings({{"link_id", ""}}));
    EXPECT_THROW(run(h, page("http://1/", "a", "b") + "<x:odd/>" + page("http://2/", "a", "b")), SaxError);
    EXPECT_EQ(h.reportLevel(), ReportLevel::Error);
    EXPECT_EQ(h.errorMessage().rfind("[Err] ", 0), 0u);
    EXPECT_EQ(read("out.txt"), "1\r\n");
    // The second record was counted, then its write refused, so only one row is in the file.
    EXPECT_EQ(h.recordsFound(), 2u) << "the record was counted, then the write refused";
}

TEST_P(Extract, EmptyDumpLeavesHeaderAndEmptyDataFile) {
    // {x} carries the constant 1.
    StructureExtractor h(settings({{"category_id", ""}, {"{x}", "1"}}));
    run(h, "");
    EXPECT_EQ(read("out.dat"), "category_id\t{x}\r\n");
    EXPECT_EQ(read("out.txt"), "");
    // One data file is made even without rows.
    EXPECT_EQ(h.filesCreated(), 1u);
}

// A stop asked during an element's callback ends the parse right after it:
// no further event reaches the handler, and the rows counted are written.
TEST_P(Extract, StopAskedAtAnElementEndsTheParseThere) {
    ContentExtractor h(settings({{"link_id", ""}}));
    RunControl control;
    // With 2, the rows and the count of events below show the stop taking effect at the end of the
    // second page.
    test::StopRelay relay(h, control, 2);
    std::string body;
    for (int i = 0; i < 5; ++i)
        body += page("http://x/", "t", "d");
    const std::string dump = dir.file("dump.rdf.u8");
    test::writeFile(dump, kHead + body + kTail);
    SaxReader reader;
    reader.setChunkSize(GetParam());
    reader.setRunControl(&control);
    reader.setContentHandler(&relay);
    reader.setErrorHandler(&relay);
    // A stop makes parseFile return Stopped rather than throw.
    EXPECT_EQ(reader.parseFile(dump), ReadOutcome::Stopped);
    h.finish(); // as a cancel does: what was written stays
    EXPECT_EQ(read("out.txt"), "1\r\n2\r\n");
    EXPECT_EQ(relay.elementEvents, 1 + 2 * 4 * 2)
        << "the root, then two pages of four elements, started and ended";
}

TEST_P(Extract, OutputFolderMissingFailsNamingTheFile) {
    ExtractorSettings s = settings({{"name", ""}});
    // The output folder does not exist; the error names out.dat, the header file, since that is
    // the one that fails here.
    s.outputPath = dir.file("no/such/folder/out.txt");
    StructureExtractor h(s);
    try {
        run(h, topic("Top", "1", "t"));
        FAIL();
    } catch (const SaxError& e) {
        EXPECT_NE(e.description().find("no/such/folder/out.dat"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("No such file"), std::string::npos) << e.description();
    }
}

TEST_P(Extract, ReadOnlySplitFileFailsTheRun) {
    // The second file of a split is not made writable first: its creation fails clearly.
    std::filesystem::create_directory(dir.file("out00002.txt"));
    ExtractorSettings s = settings({{"link_id", ""}});
    // Two rows a part, so the third row needs out00002.txt.
    s.splitRows = 2;
    ContentExtractor h(s);
    std::string body;
    for (int i = 0; i < 3; ++i)
        body += page("http://x/", "t", "d");
    try {
        run(h, body);
        FAIL();
    } catch (const SaxError& e) {
        EXPECT_NE(e.description().find("out00002.txt"), std::string::npos) << e.description();
    }
    // The two rows of the first part stay whole.
    EXPECT_EQ(read("out.txt"), "1\r\n2\r\n");
}

// Each Extract test runs over the whole dump and in chunks of 1, 2, 3, 7 and 4096 bytes.
INSTANTIATE_TEST_SUITE_P(Chunks, Extract, ::testing::Values(0, 1, 2, 3, 7, 4096),
                         [](const auto& info) { return "chunk" + std::to_string(info.param); });

// A disk that fills up part-way: the run fails with the file's name and the
// system's reason, and the file holds whole rows only.
class FullDisk : public FileOps {
  public:
    std::size_t room;
    explicit FullDisk(std::size_t bytes) : room(bytes) {}
    // Writes shrink to the room left, then fail with ENOSPC once it is used up, as a disk that
    // fills part-way would.
    ssize_t write(int fd, const void* data, std::size_t size) override {
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        std::size_t n = std::min(size, room);
        room -= n;
        return FileOps::write(fd, data, n);
    }
};

TEST(ExtractDiskFull, FailsWithReasonAndKeepsWholeRows) {
    TempDir dir;
    std::string body;
    std::string title(100, 'x');
    // Each row is about 108 bytes, so 30000 rows need more than 3 MB, well beyond the room given.
    for (int i = 0; i < 30000; ++i)
        body += "<ExternalPage about=\"u\"><d:Title>" + title + "</d:Title></ExternalPage>";
    std::string dump = dir.file("d.xml");
    test::writeFile(dump, kHead + body + kTail);
    FullDisk disk(2'500'000 + 50); // header, then room for part of the rows
    ExtractorSettings s;
    s.fields = {{"link_id", ""}, {"title", ""}};
    s.outputPath = dir.file("o.txt");
    // disk is declared before h, so it outlives the extractor that writes through it.
    ContentExtractor h(s, disk);
    SaxReader reader;
    reader.setContentHandler(&h);
    reader.setErrorHandler(&h);
    try {
        reader.parseFile(dump);
        FAIL();
    } catch (const SaxError& e) {
        EXPECT_NE(e.description().find(dir.file("o.txt")), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("No space left"), std::string::npos) << e.description();
    }
    std::string data = test::readFile(dir.file("o.txt"));
    ASSERT_FALSE(data.empty());
    // The file ends with CRLF, so no part of a row is left at its end.
    EXPECT_EQ(data.substr(data.size() - 2), "\r\n");
    // Less than the room given, since a row cut short by the full disk does not remain.
    EXPECT_LT(data.size(), 2'500'000u);
}

} // namespace
