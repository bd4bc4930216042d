// The extraction on several threads writes what the one-thread extraction
// writes, byte for byte: the same files, counts and error messages, for
// dumps that can be cut into blocks and for those that cannot. Small blocks
// put a boundary between almost every pair of records.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "Printers.h"
#include "TestSupport.h"
#include "engine/ContentExtractor.h"
#include "engine/ExtractionRunner.h"
#include "engine/RunControl.h"
#include "engine/SaxReader.h"
#include "engine/StructureExtractor.h"

using namespace tallowby;
using tallowby::test::TempDir;

namespace {

const std::string kRoot =
    "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" xmlns:d=\"http://purl.org/dc/elements/1.0/\"\n"
    "     xmlns=\"http://dmoz.org/rdf/\">\n";
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string topic(int n, const std::string& path, bool withTitle = true) {
    return "<Topic r:id=\"" + path + "\">\n  <catid>" + std::to_string(n) + "</catid>\n" +
           (withTitle ? "  <d:Title>Title " + std::to_string(n) + "</d:Title>\n" : "") +
           "  <narrow r:resource=\"" + path + "/x\"/>\n</Topic>\n";
}

std::string page(int n, bool withTitle = true, bool withDescription = true) {
    return "<ExternalPage about=\"http://" + std::to_string(n) + ".example/?a=1&amp;b=2\">\n" +
           (withTitle ? "  <d:Title>Page &lt;" + std::to_string(n) + "&gt;</d:Title>\n" : "") +
           (withDescription
                ? "  <d:Description>About page " + std::to_string(n) + "\tand more</d:Description>\n"
                : "") +
           "</ExternalPage>\n";
}

// A content dump whose categories and missing titles fall on both sides of
// many block boundaries.
std::string contentDump(int pages) {
    std::string s = kDecl + kRoot;
    for (int i = 1; i <= pages; ++i) {
        if (i % 7 == 1)
            s += topic(i, i % 3 ? "Top/Arts/Part" + std::to_string(i) : "Top/Science/S" + std::to_string(i));
        s += page(i, i % 5 != 0, i % 4 != 0);
    }
    return s + "</RDF>\n";
}

std::string structureDump(int topics) {
    std::string s = kDecl + kRoot;
    for (int i = 1; i <= topics; ++i)
        s += topic(i, i % 2 ? "Top/Arts/T" + std::to_string(i) : "Top/Sports/T" + std::to_string(i),
                   i % 3 != 0);
    return s + "</RDF>\n";
}

struct Outcome {
    std::map<std::string, std::string> files;
    RunCounts counts;
    std::string failure; // the SaxError's text, empty when done
    std::string report;  // the handler's report
    std::string oneThreadReason;
    RepairCounts repaired;
    std::vector<RepairNote> notes;
};

Outcome extract(const std::string& dump, bool content, unsigned threads, std::size_t block,
                const std::optional<std::string>& filter, std::optional<double> split, bool repair = false,
                bool gzip = false) {
    TempDir dir;
    const std::string input = dir.file(gzip ? "d.xml.gz" : "d.xml");
    if (gzip)
        test::writeGzip(input, dump);
    else
        test::writeFile(input, dump);
    ExtractorSettings s;
    s.outputPath = dir.file("out.txt");
    if (content)
        s.fields = {{"link_id", ""}, {"category_id", ""}, {"category_path", ""}, {"title", ""},
                    {"url", ""},     {"description", ""}, {"{k}", "v"}};
    else
        s.fields = {{"category_id", ""}, {"name", ""}, {"category_path", ""}};
    s.filter = filter;
    s.splitRows = split;
    std::unique_ptr<Extractor> h;
    if (content)
        h = std::make_unique<ContentExtractor>(s);
    else
        h = std::make_unique<StructureExtractor>(s);
    ExtractionRunner::Options options;
    options.threads = threads;
    options.blockBytes = block;
    options.repair = repair;
    ExtractionRunner reader(*h, input, options);
    Outcome o;
    try {
        reader.run();
    } catch (const SaxError& e) {
        o.failure = e.description();
    }
    o.counts = h->counts();
    o.report = h->errorMessage();
    // Each run has its own folder; the messages name it.
    const std::string folder = dir.path().string();
    auto withoutFolder = [&](std::string& text) {
        for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder))
            text.replace(at, folder.size(), "<dir>");
    };
    withoutFolder(o.failure);
    withoutFolder(o.report);
    o.oneThreadReason = reader.oneThreadReason();
    o.repaired = reader.repairCounts();
    o.notes = reader.repairNotes();
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name != "d.xml" && name != "d.xml.gz") o.files[name] = test::readFile(e.path().string());
    }
    return o;
}

struct DiffCase {
    const char* name;
    std::function<std::string()> dump;
    bool content;
    std::optional<std::string> filter;
    std::optional<double> split;
    enum Threads { Several, One, Either };
    Threads threads;    // how the run goes: on several threads to its end, on one, or depending on the cuts
    bool fails = false; // the one-thread run ends in an error
    bool repair = false;
    bool gzip = false;
    friend void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }
};

class ThreadsAgree : public ::testing::TestWithParam<std::tuple<DiffCase, std::size_t>> {};

TEST_P(ThreadsAgree, SameFilesCountsAndMessages) {
    const auto& [c, block] = GetParam();
    const std::string dump = c.dump();
    const Outcome one = extract(dump, c.content, 1, block, c.filter, c.split, c.repair, c.gzip);
    const Outcome many = extract(dump, c.content, 3, block, c.filter, c.split, c.repair, c.gzip);
    ASSERT_FALSE(one.files.empty());
    EXPECT_EQ(many.files, one.files);
    EXPECT_EQ(many.counts, one.counts);
    EXPECT_EQ(many.failure, one.failure);
    EXPECT_EQ(many.report, one.report);
    EXPECT_EQ(many.repaired, one.repaired);
    EXPECT_EQ(many.notes, one.notes) << "the mends and their places in the document";
    EXPECT_EQ(one.repaired.any(), c.repair && c.name != std::string("repair_clean"))
        << "the case mends something";
    EXPECT_EQ(one.failure.empty(), !c.fails) << one.failure;
    if (c.threads == DiffCase::Several) {
        EXPECT_EQ(many.oneThreadReason, "") << "the run should not need one thread";
    } else if (c.threads == DiffCase::One) {
        EXPECT_NE(many.oneThreadReason, "") << "the run should go to one thread";
    }
}

using T = DiffCase;
const DiffCase kCases[] = {
    {"content", [] { return contentDump(300); }, true, {}, {}, T::Several},
    {"content_filtered_across_blocks", [] { return contentDump(300); }, true, "science", {}, T::Several},
    {"content_split", [] { return contentDump(300); }, true, {}, 1000.0, T::Several},
    {"structure", [] { return structureDump(200); }, false, {}, {}, T::Several},
    {"structure_root_filter", [] { return structureDump(200); }, false, "top/arts", {}, T::Several},
    {"no_declaration_and_comments_before_the_root",
     [] { return "<!-- made by hand -->\n<?pi x?>\n" + kRoot + page(1) + page(2) + page(3) + "</RDF>\n"; },
     true,
     {},
     {},
     T::Several},
    {"gzip", [] { return contentDump(200); }, true, {}, {}, T::Several, false, false, true},
    {"repair_damaged",
     [] {
         std::string d = contentDump(120);
         for (std::size_t at = d.find("About page"); at != std::string::npos;
              at = d.find("About page", at + 40))
             d.replace(at, 5, "Ab\xF6ut & ");
         return d;
     },
     true,
     {},
     {},
     T::Several,
     false,
     true},
    // Mends in a few blocks only, CR LF line ends, and more than the notes
    // kept: each block is mended on its own, its mends placed in the document.
    {"repair_here_and_there_crlf",
     [] {
         std::string d;
         for (char c : contentDump(400)) {
             if (c == '\n') d += '\r';
             d += c;
         }
         int n = 0;
         for (std::size_t at = d.find("About page"); at != std::string::npos;
              at = d.find("About page", at + 40))
             if (++n % 37 == 0) d.replace(at, 5, n % 2 ? "Ab\x01ut & " : "Ab\xE9\x80t");
         return d;
     },
     true,
     {},
     {},
     T::Several,
     false,
     true},
    {"repair_clean", [] { return contentDump(300); }, true, {}, {}, T::Several, false, true},
    {"repair_gzip",
     [] {
         std::string d = contentDump(200);
         d.replace(d.find("About page", d.size() / 2), 5, "Ab\xF6ut");
         return d;
     },
     true,
     {},
     {},
     T::Several,
     false,
     true,
     true},
    // A record start the splitter cannot tell from a real one: wherever a
    // cut falls there, the block fails and one thread takes over.
    {"cdata_hides_a_record_start",
     [] {
         return kDecl + kRoot + page(1) +
                "<ExternalPage about=\"x\"><d:Description><![CDATA[line\n<ExternalPage about=\"no\">\n]]>"
                "</d:Description></ExternalPage>\n" +
                page(2) + page(3) + "</RDF>\n";
     },
     true,
     {},
     {},
     T::Either},
    // The late 1990s' <tag catid="N"/> ids, next to <catid> elements, on
    // both sides of block boundaries.
    {"old_id_tags_content",
     [] {
         std::string d = contentDump(300);
         for (std::size_t at = d.find("<catid>"); at != std::string::npos; at = d.find("<catid>", at + 1))
             if ((at / 7) % 3 == 0)
                 d.insert(d.find("</catid>", at) + 8, "<tag catid=\"9" + std::to_string(at) + "\"/>");
             else if ((at / 7) % 3 == 1)
                 d.replace(at, d.find("</catid>", at) + 8 - at,
                           "<tag catid=\"" + std::to_string(at) + "\"/>");
         return d;
     },
     true,
     {},
     {},
     T::Several},
    {"old_id_tags_structure",
     [] {
         std::string d = structureDump(300);
         for (std::size_t at = d.find("<catid>"); at != std::string::npos; at = d.find("<catid>", at + 1))
             if (at % 2)
                 d.replace(at, d.find("</catid>", at) + 8 - at,
                           "<tag catid=\"" + std::to_string(at) + "\"/>");
         return d;
     },
     false,
     std::string("Top/Arts"),
     {},
     T::Several},
    {"comment_hides_a_record_start",
     [] {
         return kDecl + kRoot + page(1) + "<!--\n<Topic r:id=\"Top/Hidden\">\n-->\n" + page(2) + page(3) +
                "</RDF>\n";
     },
     true,
     {},
     {},
     T::Either},
    {"nested_record_at_line_start",
     [] {
         return kDecl + kRoot + page(1) +
                "<Other>\n<ExternalPage about=\"inner\">\n</ExternalPage>\n</Other>\n" + page(2) + page(3) +
                "</RDF>\n";
     },
     true,
     {},
     {},
     T::Either},
    {"text_between_records",
     [] { return kDecl + kRoot + page(1) + "stray words\n" + page(2) + page(3) + "</RDF>\n"; },
     true,
     {},
     {},
     T::One},
    {"doctype",
     [] { return kDecl + "<!DOCTYPE RDF>\n" + kRoot + page(1) + page(2) + "</RDF>\n"; },
     true,
     {},
     {},
     T::One},
    {"other_encoding",
     [] {
         return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + kRoot + page(1) + page(2) + "</RDF>\n";
     },
     true,
     {},
     {},
     T::One},
    {"truncated_mid_record",
     [] {
         std::string d = contentDump(200);
         return d.substr(0, d.size() * 2 / 3);
     },
     true,
     {},
     {},
     T::One,
     true},
    {"undeclared_prefix_late",
     [] {
         std::string d = contentDump(150);
         return d.insert(d.find("<ExternalPage", d.size() / 2), "<x:odd/>\n");
     },
     true,
     {},
     {},
     T::One,
     true},
    {"junk_after_the_root", [] { return contentDump(100) + "junk"; }, true, {}, {}, T::One, true},
    // NUL bytes, as a file cut short and padded with zeros leaves them.
    {"nul_bytes_after_the_root",
     [] { return contentDump(100) + std::string(4, '\0') + "\n"; },
     true,
     {},
     {},
     T::One,
     true},
    {"nul_byte_right_after_the_root",
     [] {
         std::string d = structureDump(100);
         d.back() = '\0'; // in place of the line feed after </RDF>
         return d;
     },
     false,
     {},
     {},
     T::One,
     true},
    {"empty_root", [] { return kDecl + "<RDF/>\n"; }, true, {}, {}, T::One},
    // Every block ends with the root's end tag; were the root a record, each
    // block would end one more.
    {"root_is_a_record",
     [] {
         std::string root = kRoot;
         root.replace(1, 3, "ExternalPage about=\"outer\"");
         return kDecl + root + page(1) + page(2) + page(3) + "</ExternalPage>\n";
     },
     true,
     {},
     {},
     T::One},
};

INSTANTIATE_TEST_SUITE_P(Dumps, ThreadsAgree,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(64, 333, 4096, 1u << 20)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_block" +
                                    std::to_string(std::get<1>(info.param));
                         });

// STOP during a run on several threads: the rows on disk are the first rows
// of the one-thread run, as many as were counted. The run is paused from the
// start, so it holds at its first check (after the first block's rows are
// written), its counts as they stand; the stop then ends it there.
TEST(ThreadsAgree, StopKeepsAnUnbrokenPrefix) {
    TempDir dir;
    test::writeFile(dir.file("d.xml"), contentDump(3000));
    auto run = [&](unsigned threads, bool stop, const std::string& out) {
        ExtractorSettings s;
        s.outputPath = dir.file(out);
        s.fields = {{"link_id", ""}, {"url", ""}, {"title", ""}};
        ContentExtractor h(s);
        RunControl control;
        ExtractionRunner::Options options;
        options.threads = threads;
        options.blockBytes = 4096;
        options.control = &control;
        ExtractionRunner runner(h, dir.file("d.xml"), options);
        if (stop) control.pause();
        ReadOutcome outcome = ReadOutcome::Done;
        std::thread running([&] { outcome = runner.run(); });
        if (stop) {
            // Held at the first check: the counts stay put while paused.
            while (h.countsSnapshot().recordsFound == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::uint64_t held = h.countsSnapshot().recordsFound;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(h.countsSnapshot().recordsFound, held);
            EXPECT_LT(held, 3000u);
            control.requestStop();
        }
        running.join();
        EXPECT_EQ(outcome, stop ? ReadOutcome::Stopped : ReadOutcome::Done);
        if (stop) h.finish(); // as STOP closes the output
        EXPECT_EQ(h.countsSnapshot(), h.counts());
        return std::make_pair(test::readFile(dir.file(out)), h.recordsFound());
    };
    const auto [all, total] = run(1, false, "all.txt");
    EXPECT_EQ(total, 3000u);
    const auto [stopped, counted] = run(2, true, "stopped.txt");
    EXPECT_EQ(std::count(stopped.begin(), stopped.end(), '\n'), static_cast<long>(counted));
    EXPECT_EQ(stopped, all.substr(0, stopped.size()));
}

// A pause holds the run wherever it stands; resumed, it reads to the end as
// if it had never been paused.
TEST(ThreadsAgree, PausedRunResumesToTheSameRows) {
    TempDir dir;
    test::writeFile(dir.file("d.xml"), contentDump(500));
    for (unsigned threads : {1u, 2u}) {
        ExtractorSettings s;
        s.outputPath = dir.file("o" + std::to_string(threads) + ".txt");
        s.fields = {{"link_id", ""}, {"url", ""}};
        ContentExtractor h(s);
        RunControl control;
        ExtractionRunner::Options options;
        options.threads = threads;
        options.blockBytes = 4096;
        options.control = &control;
        ExtractionRunner runner(h, dir.file("d.xml"), options);
        control.pause();
        ReadOutcome outcome = ReadOutcome::Stopped;
        std::thread running([&] { outcome = runner.run(); });
        // One thread holds at the first record's end, several after the
        // first block's rows.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const RunCounts held = h.countsSnapshot();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(h.countsSnapshot(), held) << threads << " threads";
        EXPECT_LE(held.recordsFound, threads == 1 ? 1u : 100u) << threads << " threads";
        control.resume();
        running.join();
        EXPECT_EQ(outcome, ReadOutcome::Done);
        EXPECT_EQ(h.recordsFound(), 500u);
        EXPECT_FALSE(control.stopRequested());
    }
    EXPECT_EQ(test::readFile(dir.file("o1.txt")), test::readFile(dir.file("o2.txt")));
}

} // namespace
