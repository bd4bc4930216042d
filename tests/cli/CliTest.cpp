// tallowby-cli as a user runs it: a separate process, its exit status, the
// summary on standard output and the messages on standard error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "CliProcess.h"
#include "TestSupport.h"

using tallowby::test::TempDir;
namespace test = tallowby::test;
using namespace tallowby::test::cli;

namespace {

// The XML declaration and RDF root shared by both dumps. It declares the r and d prefixes that the
// Topic and ExternalPage records use.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" xmlns:d=\"http://purl.org/dc/elements/1.0/\" "
    "xmlns=\"http://dmoz.org/rdf/\">\n";

std::string contentDump(int pages) {
    std::string s = kHead + "<Topic r:id=\"Top/Arts/Animation\"><catid>423945</catid></Topic>\n";
    for (int i = 1; i <= pages; ++i)
        s += "<ExternalPage about=\"http://site" + std::to_string(i) + ".example/\"><d:Title>Site " +
             std::to_string(i) +
             " \xE2\x80\x94 \xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0</d:Title>"
             "<d:Description>About &amp; "
             "more</d:Description><topic>Top/Arts/Animation</topic></ExternalPage>\n";
    return s + "</RDF>\n";
}

// Two topics, Top and Top/Arts, with Top's narrow element pointing to Top/Arts.
const std::string kStructureDump =
    kHead + "<Topic r:id=\"Top\"><catid>1</catid><d:Title>Top</d:Title>"
            "<narrow r:resource=\"Top/Arts\"/></Topic>\n"
            "<Topic r:id=\"Top/Arts\"><catid>2</catid><d:Title>Arts</d:Title></Topic>\n"
            "</RDF>\n";

// Summary lines have the form "Caption<TAB>value". The function finds the first occurrence of the
// caption followed by a tab and returns the text up to the next newline. Example: "Status\tDone\n"
// with "Status" gives "Done". An absent caption gives "<missing>", which tests compare against to
// prove a row is not printed.
std::string summaryValue(const std::string& out, const std::string& caption) {
    std::string key = caption + "\t";
    auto p = out.find(key);
    if (p == std::string::npos) return "<missing>";
    auto e = out.find('\n', p);
    return out.substr(p + key.size(), e - p - key.size());
}

// Each test gets a fresh folder with: the 5-link content dump, the structure dump, a tiny XML
// file, an unknown-kind file, a truncated dump and a fake database file.
class Cli : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        test::writeFile(dir.file("content.rdf.u8"), contentDump(5));
        test::writeFile(dir.file("structure.rdf.u8"), kStructureDump);
        test::writeFile(dir.file("small.xml"), "<RDF><a/><b/><c/></RDF>");
        std::string unknown = "<RDF>";
        // small.xml has only three child elements. unknown.xml puts 1000 empty elements ahead of
        // its single ExternalPage, whose title is "t".
        for (int i = 0; i < 1000; ++i)
            unknown += "<x/>";
        test::writeFile(
            dir.file("unknown.xml"),
            unknown + "<ExternalPage about=\"u\"><d:Title xmlns:d=\"d\">t</d:Title></ExternalPage></RDF>");
        std::string cut = contentDump(5);
        // Dropping the last 60 bytes cuts into the fifth link's closing tags and removes the
        // root's end tag, so reading ends in a fatal parse error.
        test::writeFile(dir.file("cut.rdf.u8"), cut.substr(0, cut.size() - 60));
        // 4096 bytes of 'x' make a file with a database extension that is not a database.
        test::writeFile(dir.file("notadb.db"), std::string(4096, 'x'));
    }
};

TEST_F(Cli, ContentRunPrintsTheSummaryAndWritesFiles) {
    // {source}=odp 2016 adds a constant column: the header shows {source} and every row shows "odp
    // 2016".
    Result r = run(dir, {"--type", "content", "--in", "content.rdf.u8", "--out", "links.txt", "--fields",
                         "link_id,title,{source}=odp 2016,url"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> captions;
    // Each summary line is cut at its first tab to get its caption, so the comparison below checks
    // both the set and the order of the rows.
    for (std::size_t p = 0; p < r.out.size();) {
        auto e = r.out.find('\n', p);
        captions.push_back(r.out.substr(p, r.out.find('\t', p) - p));
        p = e + 1;
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"File Type", "RDF File", "Output", "Filter", "Split File",
                                                  "Created File", "Total Record", "Record Found",
                                                  "Total Time", "Status"}));
    EXPECT_EQ(summaryValue(r.out, "File Type"), "Links within each category");
    EXPECT_EQ(summaryValue(r.out, "Record Found"), "5");
    EXPECT_EQ(summaryValue(r.out, "Total Time"), "00 hour  00 minute  00 seconds");
    EXPECT_EQ(summaryValue(r.out, "Status"), "Done");
    // links.dat holds the header: field names separated by tabs, ending in CRLF.
    EXPECT_EQ(test::readFile(dir.file("links.dat")), "link_id\ttitle\t{source}\turl\r\n");
    std::string data = test::readFile(dir.file("links.txt"));
    // The first data row is link 1: its id, its title bytes unchanged, the constant, then the url,
    // separated by tabs.
    EXPECT_EQ(data.substr(0, data.find("\r\n")),
              "1\tSite 1 \xE2\x80\x94 \xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0\todp "
              "2016\thttp://site1.example/");
    // Five newlines means five rows and no header line in the data file.
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 5);
}

TEST_F(Cli, VersionIsPrintedAndListedInTheHelp) {
    Result r = run(dir, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "tallowby-cli 1.1 (Build 531)\n");
    r = run(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
}

TEST_F(Cli, StructureRunFromAProjectFileWithFilter) {
    // The project file's lines are a kind flag, the dump, the output, the fields separated by
    // semicolons, and the filter. The summary shows " top/a " as "top/a", so spaces are trimmed.
    // Empty field entries are skipped, giving the two columns name and category_id.
    test::writeFile(dir.file("job.mqp"),
                    " 0 \r\nstructure.rdf.u8\r\ncats.tab\r\nname;;category_id;\r\n top/a \r\n\r\n");
    Result r = run(dir, {"job.mqp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summaryValue(r.out, "Filter"), "top/a");
    EXPECT_EQ(summaryValue(r.out, "Total Record"), "4") << "records read count from 2 under a filter";
    EXPECT_EQ(summaryValue(r.out, "Record Found"), "1");
    // Only Top/Arts passes the filter; Top itself is not written.
    EXPECT_EQ(test::readFile(dir.file("cats.tab")), "Arts\t2\r\n");
}

// A failing invocation, its expected exit status, the exact start of standard error, and a
// substring error must also contain. An empty errContains always matches.
struct FailCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* errStart;    // standard error starts with this
    const char* errContains; // and holds this
    friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }
};

// Combines the Cli fixture's files with one FailCase per test instance.
class CliFails : public Cli, public ::testing::WithParamInterface<FailCase> {};

TEST_P(CliFails, ExitStatusAndMessage) {
    Result r = run(dir, GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(r.err.rfind(GetParam().errStart, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().errContains), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no summary after a failure";
}

// Status 2 covers problems found before reading: arguments, a missing input, the wrong dump kind,
// a bad project file. Status 3 covers failures during the run: a truncated dump, an output folder
// that cannot be created, a file that is not a database. o.TXT is rejected, so the extension match
// is case-sensitive. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFails,
    ::testing::Values(
        FailCase{"bad_extension",
                 {"--type", "content", "--in", "content.rdf.u8", "--out", "o.TXT"},
                 2,
                 "Output file must be in .txt, .csv, .tab, or .asc extention\n"
                 "or .sqlite or .db for an SQLite database,\n"
                 "or be a postgresql:// URI for a PostgreSQL database.\n(o.TXT)\n",
                 "o.TXT"},
        FailCase{"missing_input",
                 {"--type", "content", "--in", "gone.u8", "--out", "o.txt"},
                 2,
                 "RDF file not found: gone.u8",
                 ""},
        FailCase{
            "no_input", {"--type", "content", "--out", "o.txt"}, 2, "Please select file name to parse", ""},
        FailCase{"no_fields",
                 {"--type", "content", "--in", "content.rdf.u8", "--out", "o.txt", "--fields", ""},
                 2,
                 "Please specify output fields",
                 ""},
        FailCase{"split_too_small",
                 {"--type", "content", "--in", "content.rdf.u8", "--out", "o.txt", "--split", "999"},
                 2,
                 "Minimum file split is in 1000 rows",
                 ""},
        FailCase{"wrong_kind",
                 {"--type", "structure", "--in", "content.rdf.u8", "--out", "o.txt"},
                 2,
                 "Wrong .RDF file, CONTENT RDF detected. Please select STRUCTURE RDF file.\nProcess aborted.",
                 "content.rdf.u8"},
        FailCase{"unknown_declined",
                 {"--type", "content", "--in", "unknown.xml", "--out", "o.txt"},
                 2,
                 "Wrong .RDF file, UNKNOWN RDF format\ndo you want to continue?",
                 "--yes"},
        FailCase{"no_verdict",
                 {"--type", "content", "--in", "small.xml", "--out", "o.txt"},
                 2,
                 "No verdict: ",
                 "small.xml"},
        FailCase{"truncated",
                 {"--type", "content", "--in", "cut.rdf.u8", "--out", "o.txt"},
                 3,
                 "Error : [Fatal] ",
                 " Seconds\n"},
        FailCase{"output_folder_missing",
                 {"--type", "content", "--in", "content.rdf.u8", "--out", "no/dir/o.txt"},
                 3,
                 "Error : Cannot create ",
                 "no/dir/o.dat: No such file or directory"},
        FailCase{"bad_project", {"missing.mqp"}, 2, "unknown file format!", "missing.mqp"},
        FailCase{
            "bad_type", {"--type", "links", "--in", "x", "--out", "o.txt"}, 2, "tallowby-cli: --type", ""},
        FailCase{"database_with_split",
                 {"--type", "content", "--in", "content.rdf.u8", "--out", "d.sqlite", "--split", "5000"},
                 2,
                 "Splitting applies to text outputs",
                 ""},
        FailCase{"not_a_database",
                 {"--type", "content", "--in", "content.rdf.u8", "--out", "notadb.db"},
                 3,
                 "Error : Cannot ",
                 "notadb.db: file is not a database"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both dumps into one database: its two tables, read back TAB-separated,
// are the text outputs line for line.
TEST_F(Cli, BothDumpsIntoOneDatabase) {
    // Each kind runs twice: once to a text file and once into the same dmoz.sqlite, so the second
    // database run adds its table beside the first.
    for (auto [type, dump] :
         {std::pair{"structure", "structure.rdf.u8"}, std::pair{"content", "content.rdf.u8"}}) {
        Result text = run(dir, {"--type", type, "--in", dump, "--out", std::string(type) + ".txt"});
        ASSERT_EQ(text.status, 0) << text.err;
        Result db = run(dir, {"--type", type, "--in", dump, "--out", "dmoz.sqlite"});
        ASSERT_EQ(db.status, 0) << db.err;
        EXPECT_EQ(summaryValue(db.out, "Record Found"), summaryValue(text.out, "Record Found"));
    }
    for (auto [table, file] : {std::pair{"categories", "structure.txt"}, std::pair{"links", "content.txt"}}) {
        // The sqlite3 command-line tool reads each table back with tab separators and CRLF row
        // ends, the text output's own format, so the bytes can be compared directly. The tool must
        // be on the PATH.
        std::string command = "sqlite3 -batch -noheader -separator '\t' -newline '\r\n' " +
                              dir.file("dmoz.sqlite") + " 'SELECT * FROM " + table + " ORDER BY rowid' > " +
                              dir.file(std::string(table) + ".back");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(test::readFile(dir.file(std::string(table) + ".back")), test::readFile(dir.file(file)))
            << table;
    }
}

// Dumps libxml2 cannot decode: the unsupported UCS-4 byte orders, which
// crashed the kind check, and a character the declared encoding cannot
// convert far past the first read, which ended as done with half the rows.
// Each must end in exit 3 and one message of our own, keeping the rows
// before the fault.
struct UndecodableCase {
    const char* name;
    const char* type;
    std::string dump;
    int rowsBefore; // rows the file must at least hold (links before the bad one, less one read's worth)
    friend void PrintTo(const UndecodableCase& c, std::ostream* os) { *os << c.name; }
};

// Relabels the declared encoding as windows-1250 and drops every byte of 0x80 or above. It then
// inserts the single byte \x81 right after "Site <badAt> " in that link's title.
std::string windows1250Dump(int links, int badAt) {
    std::string s = contentDump(links);
    // The first "UTF-8" in the text is the declaration in kHead; the 5 characters after at are
    // replaced.
    std::size_t at = s.find("UTF-8");
    s = s.substr(0, at) + "windows-1250" + s.substr(at + 5);
    // The sample titles hold UTF-8 dashes and Cyrillic: keep the text ASCII.
    std::string ascii;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x80) ascii += c;
    // After the non-ASCII bytes are stripped, a title reads "Site 5001  ". The mark ends with the
    // space after the number, so the byte lands inside link badAt's title.
    std::string mark = "Site " + std::to_string(badAt) + " ";
    std::size_t cut = ascii.find(mark) + mark.size();
    return ascii.substr(0, cut) + "\x81" + ascii.substr(cut);
}

// Relabels the windows-1250 variant as UTF-16 and prefixes the FF FE byte-order mark. Each ASCII
// byte becomes a little-endian 16-bit unit, the byte followed by a zero byte. The \x81 placeholder
// becomes the unpaired unit written below.
std::string utf16Dump(int links, int badAt) {
    std::string text = windows1250Dump(links, badAt);
    std::size_t at = text.find("windows-1250");
    // 12 is the length of "windows-1250", which is cut out and replaced.
    text = text.substr(0, at) + "UTF-16" + text.substr(at + 12);
    std::string out = "\xFF\xFE";
    for (char c : text) {
        if (c == '\x81')
            out += std::string("\x00\xD8", 2); // a high surrogate without its low half
        else
            out += c, out += '\0';
    }
    return out;
}

class CliUndecodable : public ::testing::TestWithParam<UndecodableCase> {};

TEST_P(CliUndecodable, ExitsThreeWithOurMessageOnlyAndKeepsRows) {
    TempDir dir;
    test::writeFile(dir.file("dump.rdf"), GetParam().dump);
    Result r = run(dir, {"--type", GetParam().type, "--in", "dump.rdf", "--out", "rows.txt"});
    EXPECT_EQ(r.status, 3) << r.err;
    // The kind check's reports run tag and message together; the run's put a blank between.
    EXPECT_EQ(r.err.rfind("Error : [Fatal]", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "") << "no summary, no Done";
    // Nothing but our own lines: the message, the seconds, which file.
    std::size_t lines = 0;
    // Walks standard error line by line. Each line must start with "Error : " or "(while ", or
    // consist only of digits and dots followed by " Seconds". Example: "0.42 Seconds" passes,
    // because find_first_not_of returns 4, which equals size - 8.
    for (std::size_t p = 0; p < r.err.size(); ++lines) {
        std::size_t e = r.err.find('\n', p);
        std::string line = r.err.substr(p, e - p);
        bool ours = line.rfind("Error : ", 0) == 0 || line.rfind("(while ", 0) == 0 ||
                    (line.size() > 8 && line.compare(line.size() - 8, 8, " Seconds") == 0 &&
                     line.find_first_not_of("0123456789.") == line.size() - 8);
        EXPECT_TRUE(ours) << "not our line: " << line;
        p = e == std::string::npos ? r.err.size() : e + 1;
    }
    // Exactly three lines: the message, the seconds and the file line, with nothing from the
    // library itself.
    EXPECT_EQ(lines, 3u) << r.err;
    // The UCS-4 cases are 4-byte files with no rows to check.
    if (GetParam().rowsBefore == 0) return;
    std::string rows = test::readFile(dir.file("rows.txt"));
    EXPECT_GE(std::count(rows.begin(), rows.end(), '\n'), GetParam().rowsBefore);
    // The last row must end in CRLF, so no row is left half-written.
    EXPECT_TRUE(rows.size() >= 2 && rows.compare(rows.size() - 2, 2, "\r\n") == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUndecodable,
    ::testing::Values(
        UndecodableCase{"content_ucs4_2143", "content", std::string("\x00\x00\x3C\x00", 4), 0},
        UndecodableCase{"structure_ucs4_3412", "structure", std::string("\x00\x3C\x00\x00", 4), 0},
        // 10,000 links of about 200 bytes: link 5,001 lies some 1 MB in.
        UndecodableCase{"windows1250_0x81_in_link_5001", "content", windows1250Dump(10000, 5001), 3000},
        UndecodableCase{"utf16_unpaired_surrogate_in_link_2001", "content", utf16Dump(6000, 2001), 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// The common causes get one line under the message that says what to do;
// any other error gets none.
struct HintCase {
    const char* name;
    std::string dump;
    std::vector<std::string> extraArgs;
    const char* hint; // the last line of standard error; "" for none
    friend void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }
};

const char* const kNotXml = "The file is empty or is not an XML dump.";
const char* const kRepairHint = "Tick \"Repair invalid characters\" (tallowby-cli: --repair) to read it.";

// The byte \xE9 replaces the space in "Site 3". The literal is split after \xE9 because a hex
// escape would otherwise take the following 3 as another hex digit.
std::string withBadByte() {
    std::string s = contentDump(5);
    s.replace(s.find("Site 3"), 6,
              "Site\xE9"
              "3");
    return s;
}

// Renames the closing tag of link 3's topic element. This is a structure error, not an encoding
// one, so it must get no hint.
std::string withTagMismatch() {
    std::string s = contentDump(5);
    s.replace(s.find("</topic>", s.find("Site 3")), 8, "</topc>");
    return s;
}

class CliHints : public ::testing::TestWithParam<HintCase> {};

TEST_P(CliHints, LastLineOfTheError) {
    TempDir dir;
    test::writeFile(dir.file("dump.rdf.u8"), GetParam().dump);
    std::vector<std::string> args{"--type", "content", "--in", "dump.rdf.u8", "--out", "o.txt"};
    args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());
    Result r = run(dir, args);
    EXPECT_EQ(r.status, 3) << r.err;
    ASSERT_EQ(r.err.rfind("Error : ", 0), 0u) << r.err;
    // Searching back from size - 2 skips the final newline and finds the one before it. Example:
    // "Error : x\nHint\n" gives "Hint\n".
    std::string lastLine = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    // With a hint expected, it is the whole last line. With none, the last line is the "(while
    // ..." line and neither hint's text appears anywhere.
    if (*GetParam().hint) {
        EXPECT_EQ(lastLine, std::string(GetParam().hint) + "\n") << r.err;
    } else {
        EXPECT_EQ(lastLine.rfind("(while ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find(kNotXml), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("--repair"), std::string::npos) << r.err;
    }
}

// The not-XML hint covers empty, blank, declaration-only, plain-text and binary files. The repair
// hint covers a bad byte read with default threads, with one thread, and during the kind check.
// Structure faults get none. binary_junk gives its length, 22, explicitly because the literal
// holds NUL bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHints,
    ::testing::Values(
        HintCase{"empty_file", "", {}, kNotXml}, HintCase{"blanks_only", "  \r\n\r\n", {}, kNotXml},
        HintCase{"declaration_only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", {}, kNotXml},
        HintCase{"plain_text", "Top/Arts\tArts\r\nTop/Science\tScience\r\n", {}, kNotXml},
        HintCase{
            "binary_junk", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\xFF\xD8", 22), {}, kNotXml},
        HintCase{"bad_utf8_byte", withBadByte(), {}, kRepairHint},
        HintCase{"bad_utf8_byte_one_thread", withBadByte(), {"--threads", "1"}, kRepairHint},
        HintCase{"bad_utf8_in_the_kind_check", "<RDF>caf\xE9</RDF>", {}, kRepairHint},
        HintCase{"tag_mismatch", withTagMismatch(), {}, ""},
        HintCase{"cut_short", contentDump(5).substr(0, 600), {}, ""},
        HintCase{"second_root", "<RDF><a/></RDF><RDF/>", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Repair on: a damaged dump is read to its end, the summary says what was
// mended and standard error where; a clean dump looks as it does without.
TEST_F(Cli, RepairReadsADamagedDumpAndSaysWhatItMended) {
    // Link 2's title gets three faults: the byte \xA0, a bare "&", and control byte \x01. The
    // Repaired row counts each one once.
    std::string damaged = contentDump(3);
    damaged.replace(damaged.find("Site 2"), 6,
                    "Site\xA0"
                    "2 & \x01");
    test::writeFile(dir.file("damaged.rdf.u8"), damaged);
    // Without --repair, the same damage ends the run with status 3.
    Result plain = run(dir, {"--type", "content", "--in", "damaged.rdf.u8", "--out", "p.txt"});
    EXPECT_EQ(plain.status, 3) << plain.err;

    Result r = run(dir, {"--type", "content", "--in", "damaged.rdf.u8", "--out", "r.txt", "--repair",
                         "--fields", "link_id,title"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summaryValue(r.out, "Repaired"),
              "1 byte re-read as Windows-1252, 1 control character dropped, 1 \"&\" escaped");
    EXPECT_NE(r.err.find("Repaired at line 5, column "), std::string::npos) << r.err;
    const std::string rows = test::readFile(dir.file("r.txt"));
    // \xA0 comes out as two UTF-8 bytes, "&" stays as written, and \x01 is dropped. Dropping it
    // leaves the two spaces before the title's following dash bytes.
    EXPECT_NE(rows.find("2\tSite\xC2\xA0"
                        "2 &  \xE2\x80\x94"),
              std::string::npos)
        << rows;

    // The switch travels in a project file's seventh line.
    test::writeFile(dir.file("job.mqp"), " 1 \r\ndamaged.rdf.u8\r\nj.txt\r\nlink_id;\r\n\r\n\r\nrepair\r\n");
    Result project = run(dir, {"job.mqp"});
    ASSERT_EQ(project.status, 0) << project.err;
    EXPECT_NE(summaryValue(project.out, "Repaired"), "<missing>");

    // On a clean dump, --repair adds no Repaired row and writes nothing to standard error, and its
    // output is byte-for-byte the same as a run without it.
    Result clean = run(dir, {"--type", "content", "--in", "content.rdf.u8", "--out", "c.txt", "--repair"});
    Result without = run(dir, {"--type", "content", "--in", "content.rdf.u8", "--out", "w.txt"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(summaryValue(clean.out, "Repaired"), "<missing>");
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(test::readFile(dir.file("c.txt")), test::readFile(dir.file("w.txt")));
}

// With --yes, the unknown-kind file is read anyway; its one ExternalPage yields the single title
// "t".
TEST_F(Cli, UnknownKindGoesOnWithYes) {
    Result r = run(
        dir, {"--type", "content", "--in", "unknown.xml", "--out", "o.txt", "--yes", "--fields", "title"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::readFile(dir.file("o.txt")), "t\r\n");
}

// The existing output is made read-only (0444) beforehand. The run must still replace its old
// contents.
TEST_F(Cli, ReadOnlyFirstOutputIsMadeWritableAndReplaced) {
    test::writeFile(dir.file("o.txt"), "old\r\n");
    chmod(dir.file("o.txt").c_str(), 0444);
    Result r = run(dir, {"--type", "structure", "--in", "structure.rdf.u8", "--out", "o.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Default structure fields: category_id, name and path, one CRLF row per topic.
    EXPECT_EQ(test::readFile(dir.file("o.txt")), "1\tTop\tTop\r\n2\tArts\tTop/Arts\r\n");
}

// 2500 links split every 1000 rows give l00001.csv to l00003.csv; the gzip dump is read like a
// plain one.
TEST_F(Cli, GzipDumpAndSplitOutput) {
    test::writeGzip(dir.file("big.rdf.gz"), contentDump(2500));
    Result r = run(dir, {"--type", "content", "--in", "big.rdf.gz", "--out", "l.csv", "--split", "1000",
                         "--fields", "link_id"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summaryValue(r.out, "Created File"), "3");
    EXPECT_EQ(summaryValue(r.out, "Split File"), "Yes");
    std::string third = test::readFile(dir.file("l00003.csv"));
    // Link ids carry on across files: the third file starts at 2001 and holds the remaining 500
    // rows.
    EXPECT_EQ(third.substr(0, third.find("\r\n")), "2001");
    EXPECT_EQ(std::count(third.begin(), third.end(), '\n'), 500);
}

// Ctrl-C stops like STOP: the rows written so far stay, whole, and the
// summary says Canceled with the counts at that moment.
TEST_F(Cli, InterruptKeepsRowsAndReportsCanceled) {
    // 400000 links keep the run going long enough to interrupt it partway.
    test::writeFile(dir.file("large.rdf.u8"), contentDump(400000));
    pid_t pid = spawn(dir, {"--type", "content", "--in", "large.rdf.u8", "--out", "l.txt", "--quiet"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st {};
    // Polls every 2 ms, for up to 60 s, until l.txt exists and is non-empty, so rows have been
    // written before the signal.
    while (std::chrono::steady_clock::now() < deadline &&
           !(stat(dir.file("l.txt").c_str(), &st) == 0 && st.st_size > 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GT(st.st_size, 0);
    kill(pid, SIGINT);
    Result r = collect(dir, pid);
    // collect maps both an exit with code 130 and a death by SIGINT (128 + 2) to 130.
    ASSERT_EQ(r.status, 130) << r.err << r.out;
    EXPECT_EQ(summaryValue(r.out, "Status"), "Canceled");
    std::string data = test::readFile(dir.file("l.txt"));
    long rows = std::count(data.begin(), data.end(), '\n');
    EXPECT_EQ(summaryValue(r.out, "Record Found"), std::to_string(rows));
    EXPECT_LT(rows, 400000);
    EXPECT_EQ(data.substr(data.size() - 2), "\r\n");
    // The last row's first field equals the row count, so ids run from 1 with no gaps and the
    // final row is complete.
    std::string last = data.substr(data.rfind('\n', data.size() - 3) + 1);
    EXPECT_EQ(last.substr(0, last.find('\t')), std::to_string(rows));
}

// A project's relative paths are read against the project's folder, so the
// job runs the same from any working folder and writes beside the project.
TEST_F(Cli, ProjectPathsAreReadFromTheProjectFolder) {
    std::filesystem::create_directories(dir.path() / "jobs");
    std::filesystem::create_directories(dir.path() / "results");
    std::filesystem::copy_file(dir.file("structure.rdf.u8"), dir.file("jobs/structure.rdf.u8"));
    std::filesystem::remove(dir.file("structure.rdf.u8"));
    // here.mqp names its files bare; there.mqp uses ./ for the dump and ../results for the output.
    test::writeFile(dir.file("jobs/here.mqp"), " 0 \r\nstructure.rdf.u8\r\ncats.txt\r\nname;\r\n\r\n\r\n");
    test::writeFile(dir.file("jobs/there.mqp"),
                    " 0 \r\n./structure.rdf.u8\r\n../results/cats.txt\r\nname;\r\n\r\n\r\n");
    struct From {
        std::string workingFolder, project, output;
    };
    // Five runs from different working folders, where "" means the test folder. Each must write to
    // the output named relative to the project file.
    for (const From& f :
         {From{"", "jobs/here.mqp", "jobs/cats.txt"}, From{"/", dir.file("jobs/here.mqp"), "jobs/cats.txt"},
          From{dir.file("jobs"), "here.mqp", "jobs/cats.txt"},
          From{"/", dir.file("jobs/there.mqp"), "results/cats.txt"},
          From{dir.file("results"), "../jobs/there.mqp", "results/cats.txt"}}) {
        std::filesystem::remove(dir.file(f.output));
        Result r = run(dir, {f.project, "--quiet"}, f.workingFolder);
        ASSERT_EQ(r.status, 0) << f.project << " from " << f.workingFolder << ": " << r.err;
        // The summary shows the dump as an absolute path resolved against the project's folder.
        EXPECT_EQ(summaryValue(r.out, "RDF File"), dir.file("jobs/structure.rdf.u8"));
        EXPECT_EQ(test::readFile(dir.file(f.output)), "Top\r\nArts\r\n") << f.project;
    }
    // Nothing is written into the test folder itself, which was the first case's working folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("cats.txt")));
}

TEST(CliSamples, BundledSampleJobsRun) {
    TempDir dir;
    std::string samples = test::sourceDir() + "/samples";
    for (const char* job : {"structure-job.mqp", "content-job.mqp"}) {
        ASSERT_TRUE(std::filesystem::exists(samples + "/" + job)) << job;
        // The jobs name their files relative to the samples folder.
        std::filesystem::copy(samples, dir.path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        Result r = run(dir, {job, "--quiet"});
        ASSERT_EQ(r.status, 0) << job << r.err;
        EXPECT_EQ(summaryValue(r.out, "Status"), "Done");
        // Each sample job must find at least 100 records.
        EXPECT_GE(std::stoi(summaryValue(r.out, "Record Found")), 100) << job;
    }
}

} // namespace
