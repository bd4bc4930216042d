// The repair stage, byte by byte: what it mends, what it leaves for the
// parser, and that a sequence cut by a chunk boundary is no fault. Every
// case runs whole and fed in chunks of 1, 2, 3 and 7 bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <libxml/parser.h>

#include "Printers.h"
#include "engine/InputRepair.h"

using namespace tallowby;

namespace {

// One row of the table: the bytes fed in, the bytes expected out, and the expected counts. PrintTo
// gives gtest the case name to print in place of the raw bytes.
struct RepairCase {
    const char* name;
    std::string input;
    std::string output;
    RepairCounts counts;
    // Compared with foreignEncoding().value_or(""), so the empty default means the repair is
    // expected to take the document on and report no declared encoding.
    const char* foreign = ""; // the encoding the document declares, when not repaired
    friend void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }
};

// The output is built from every call to repair(). The InputRepair is kept so its counts, notes
// and foreign encoding can be read once the input has been ended.
struct Result {
    std::string output;
    InputRepair repair;
};

// Feeds the input in pieces of the given size (0: whole), then ends it.
void runRepair(const std::string& input, std::size_t piece, Result& r) {
    // The same scratch string goes to every call. Each returned view is appended at once, before
    // the next call is handed that scratch again.
    std::string scratch;
    // Piece 0 means the whole input in one call. For empty input the step becomes 1, so the loop
    // is skipped and only the ending call runs. Example: 11 bytes in pieces of 3 are fed at
    // offsets 0, 3, 6 and 9, and substr clips the last piece to 2 bytes.
    if (piece == 0) piece = input.size() ? input.size() : 1;
    for (std::size_t at = 0; at < input.size(); at += piece)
        r.output.append(r.repair.repair(std::string_view(input).substr(at, piece), scratch));
    // The call with an empty view and true ends the input. A sequence held back because it was cut
    // at a piece's end is mended only here, e.g. the two trailing bytes of
    // "valid_four_bytes_beside_invalid".
    r.output.append(r.repair.repair({}, scratch, true));
}

// A valid two-byte sequence, used to show that correct multibyte text passes untouched.
const std::string kCopyright = "\xC2\xA9"; // U+00A9 in UTF-8

// Counts are listed in the order bytesReread, controlsDropped, referencesDropped,
// ampersandsEscaped. Example: in "valid_four_bytes_beside_invalid" the whole four-byte sequence is
// kept, and each of the two bytes after it is re-read, giving {2, 0, 0, 0}.
const RepairCase kCases[] = {
    {"clean_text_and_references",
     "<a x=\"1&amp;2\">AT&amp;T &#233; &#x1F600; &lt;b&gt;</a>",
     "<a x=\"1&amp;2\">AT&amp;T &#233; &#x1F600; &lt;b&gt;</a>",
     {}},
    {"latin1_byte", "<a>x\xA0y \xE9t\xE9</a>", "<a>x\xC2\xA0y \xC3\xA9t\xC3\xA9</a>", {3, 0, 0, 0}},
    {"windows1252_quotes_and_undefined",
     "\x93q\x94 \x81",
     "\xE2\x80\x9Cq\xE2\x80\x9D \xC2\x81",
     {3, 0, 0, 0}},
    {"valid_four_bytes_beside_invalid",
     "\xF0\x9F\x98\x80\xF0\x9F",
     "\xF0\x9F\x98\x80\xC3\xB0\xC5\xB8",
     {2, 0, 0, 0}},
    {"overlong_and_stray_continuation", "\xC0\xAF|\x80", "\xC3\x80\xC2\xAF|\xE2\x82\xAC", {3, 0, 0, 0}},
    {"cut_sequence_then_ascii", "\xE2\x82x", "\xC3\xA2\xE2\x80\x9Ax", {2, 0, 0, 0}},
    {"valid_multibyte_kept",
     "\xD0\xA0\xD1\x83 \xE6\x97\xA5 " + kCopyright,
     "\xD0\xA0\xD1\x83 \xE6\x97\xA5 " + kCopyright,
     {}},
    {"c0_controls_dropped",
     std::string("a\x01"
                 "b\x0B"
                 "c\td\r\ne\x1F",
                 11),
     "abc\td\r\ne",
     {0, 3, 0, 0}},
    {"nul_dropped", std::string("a\0b", 3), "ab", {0, 1, 0, 0}},
    {"surrogate_and_nonchars_dropped",
     "a\xED\xA0\x80"
     "b\xEF\xBF\xBF"
     "c\xEF\xBF\xBE"
     "d\xEF\xBF\xBD",
     "abcd\xEF\xBF\xBD",
     {0, 3, 0, 0}},
    {"references_to_controls_dropped",
     "<a t=\"&#1;x\">&#x0B;&#9;&#0;&#xFFFE;&#xD800;&#1114112;&#x10FFFF;</a>",
     "<a t=\"x\">&#9;&#x10FFFF;</a>",
     {0, 0, 6, 0}},
    {"bare_ampersands_in_text",
     "AT&T & co &; &#; &#x; &#12a; &X &amp",
     "AT&amp;T &amp; co &amp;; &amp;#; &amp;#x; "
     "&amp;#12a; &amp;X &amp;amp",
     {0, 0, 0, 8}},
    {"bare_ampersands_in_attributes",
     "<Link r:resource=\"http://x/login?Tag=/&URL=/books/\" b='1&2&amp;3'/>",
     "<Link r:resource=\"http://x/login?Tag=/&amp;URL=/books/\" b='1&amp;2&amp;3'/>",
     {0, 0, 0, 2}},
    {"greater_than_inside_attribute_stays_quoted",
     "<a t=\"1>2 & 3\">&</a>",
     "<a t=\"1>2 &amp; 3\">&amp;</a>",
     {0, 0, 0, 2}},
    {"markup_keeps_its_ampersands",
     "<!-- a & b --><![CDATA[ a & b ]] ]]><?pi a & b?"
     "?><r>&</r>",
     "<!-- a & b --><![CDATA[ a & b ]] ]]><?pi a & b?"
     "?><r>&amp;</r>",
     {0, 0, 0, 1}},
    {"declaration_keeps_its_ampersands",
     "<!DOCTYPE r [<!ENTITY e \"a&#38;b\"><!ENTITY f 'x>&y'>]><r>&e; & </r>",
     "<!DOCTYPE r [<!ENTITY e \"a&#38;b\"><!ENTITY f 'x>&y'>]><r>&e; &amp; </r>",
     {0, 0, 0, 1}},
    {"controls_are_dropped_in_markup_too",
     "<!-- \x02 --><a t=\"\x03\"/>",
     "<!--  --><a t=\"\"/>",
     {0, 2, 0, 0}},
    {"utf8_declaration_is_repaired",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xA0</a>",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC2\xA0</a>",
     {1, 0, 0, 0}},
    {"utf8_bom_is_repaired", "\xEF\xBB\xBF<a>\x01</a>", "\xEF\xBB\xBF<a></a>", {0, 1, 0, 0}},
    {"other_declared_encoding_is_left",
     "<?xml version='1.0' encoding = 'windows-1250' ?><a>\x81 & \x01</a>",
     "<?xml version='1.0' encoding = 'windows-1250' ?><a>\x81 & \x01</a>",
     {},
     "windows-1250"},
    {"utf16_is_left", std::string("\xFF\xFE<\0a\0>\0", 8), std::string("\xFF\xFE<\0a\0>\0", 8), {}, "UTF-16"},
    {"ucs4_is_left", std::string("\0\0<\0\x01", 5), std::string("\0\0<\0\x01", 5), {}, "UCS-4"},
    {"empty_input", "", "", {}},
};

// Each test gets a case together with a piece size.
class Repair : public ::testing::TestWithParam<std::tuple<RepairCase, std::size_t>> {};

TEST_P(Repair, MendsWholeOrInPieces) {
    // The piece size comes from the second value of the tuple, so every case is checked whole and
    // cut at each size.
    const auto& [c, piece] = GetParam();
    Result r;
    runRepair(c.input, piece, r);
    EXPECT_EQ(r.output, c.output);
    // The four counts are compared as one struct, so a count that is too high fails just as one
    // that is missing.
    EXPECT_EQ(r.repair.counts(), c.counts);
    EXPECT_EQ(r.repair.foreignEncoding().value_or(""), c.foreign);
}

// All 23 cases are combined with the 5 piece sizes, giving 115 tests.
INSTANTIATE_TEST_SUITE_P(Cases, Repair,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(0, 1, 2, 3, 7)),
                         [](const auto& info) {
                             // Test names join the case name with the piece size, e.g.
                             // "latin1_byte_piece3". Case names therefore hold only letters,
                             // digits and underscores.
                             return std::string(std::get<0>(info.param).name) + "_piece" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(RepairNotes, PlaceOfEachMendInLinesAndCharacters) {
    // A piece of 3 cuts the three-byte character, so a note's column must not depend on where the
    // pieces fall.
    for (std::size_t piece : {0, 1, 3}) {
        Result r;
        runRepair("<r>\n \xE6\x97\xA5\x01x\n\xA0 & &#2;\n", piece, r);
        const std::vector<RepairNote> expected{{2, 3, "control character dropped"},
                                               {3, 1, "byte re-read as Windows-1252"},
                                               {3, 3, "\"&\" escaped"},
                                               {3, 5, "reference to a control character dropped"}};
        EXPECT_EQ(r.repair.notes(), expected) << "piece " << piece;
    }
}

TEST(RepairNotes, OnlyTheFirstAreKept) {
    Result r;
    runRepair(std::string(25, '\x01') + "\n&", 4, r);
    EXPECT_EQ(r.repair.counts().controlsDropped, 25u);
    EXPECT_EQ(r.repair.counts().ampersandsEscaped, 1u);
    // The counts keep growing past the cap, but the list of notes stops at kNotesKept.
    ASSERT_EQ(r.repair.notes().size(), InputRepair::kNotesKept);
    // The last kept note's column equals kNotesKept, which shows the kept notes are the earliest
    // ones in the document.
    EXPECT_EQ(r.repair.notes().back().column, InputRepair::kNotesKept);
}

// Input that needs no mend comes back as a view of the caller's own bytes: the same data pointer,
// with scratch still empty.
TEST(RepairStage, CleanInputIsPassedOnWithoutACopy) {
    InputRepair repair;
    std::string scratch;
    const std::string input = "<r><a x=\"1&amp;2\">text \xE6\x97\xA5</a>";
    std::string_view out = repair.repair(input, scratch);
    EXPECT_EQ(out.data(), input.data());
    EXPECT_EQ(out, input);
    EXPECT_TRUE(scratch.empty());
}

// Past its bound the repair cannot tell a long reference from a bare "&"
// followed by a long word: it leaves both to the parser, never escapes.
TEST(RepairStage, ReferenceLongerThanItsBoundIsLeftToTheParser) {
    // Pieces of 256 and more put the whole 300-character name in one piece, while the smaller
    // sizes cut it many times.
    for (std::size_t piece : {0, 1, 7, 256}) {
        // The three tails make the name a complete reference (";"), a bare "&" followed by a word
        // (" x"), and a name that runs straight into "</r>".
        for (const std::string& tail : {std::string(";"), std::string(" x"), std::string()}) {
            const std::string input = "<r>&" + std::string(300, 'a') + tail + "</r>";
            Result r;
            runRepair(input, piece, r);
            EXPECT_EQ(r.output, input) << "piece " << piece;
            EXPECT_EQ(r.repair.counts(), RepairCounts{}) << "piece " << piece;
        }
    }
}

// The name of a reference is scanned as any other bytes: one that is not
// UTF-8 is still re-read.
TEST(RepairStage, ReferenceNameWithAByteThatIsNotUtf8IsMended) {
    // The reference name holds one byte that is not UTF-8. It is re-read (count 1) and the "&" is
    // not escaped, because the reference still ends with ";".
    for (std::size_t piece : {0, 1, 3}) {
        Result r;
        runRepair("<r>&caf\xE9;</r>", piece, r);
        EXPECT_EQ(r.output, "<r>&caf\xC3\xA9;</r>") << "piece " << piece;
        EXPECT_EQ(r.repair.counts(), (RepairCounts{1, 0, 0, 0})) << "piece " << piece;
    }
}

// The scan passes over long runs many bytes at a time: a byte to mend must
// be found wherever it falls in such a run, in each kind of markup, and the
// note must name its line and column after many long lines.
struct LongRunCase {
    // Each field holds one shape of the run: the markup that opens and closes it, and the byte to
    // plant in it with what that byte must become.
    const char* name;
    std::string before, after; // the markup around the run
    std::string bad, mended;   // one byte (or "&") and what it becomes there
    RepairCounts counts;
    friend void PrintTo(const LongRunCase& c, std::ostream* os) { *os << c.name; }
};

class RepairInLongRuns : public ::testing::TestWithParam<LongRunCase> {};

TEST_P(RepairInLongRuns, FoundAtEveryOffset) {
    const LongRunCase& c = GetParam();
    std::string lines;
    for (int i = 0; i < 120; ++i)
        lines += std::string(99, 'l') + "\n"; // 12,000 bytes, 120 line feeds
    // The planted byte moves through all 41 offsets of a run whose length stays the same, so it
    // falls at every position of a many-byte step.
    for (std::size_t at = 0; at <= 40; ++at) {
        const std::string run = std::string(at, 'x') + c.bad + std::string(40 - at, 'y');
        const std::string mendedRun = std::string(at, 'x') + c.mended + std::string(40 - at, 'y');
        std::string input = "<r>";
        input.append(lines).append(c.before);
        // The expected text is copied before the run is appended, so it shares the untouched
        // prefix and differs only by the mended run.
        std::string expected = input;
        input.append(run).append(c.after).append("</r>");
        expected.append(mendedRun).append(c.after).append("</r>");
        Result r;
        runRepair(input, 0, r);
        EXPECT_EQ(r.output, expected) << "offset " << at;
        EXPECT_EQ(r.repair.counts(), c.counts) << "offset " << at;
        // Cases whose byte is kept expect zero counts and no note, so the note checks below are
        // skipped for them.
        if (c.counts == RepairCounts{}) continue;
        ASSERT_EQ(r.repair.notes().size(), 1u) << "offset " << at;
        EXPECT_EQ(r.repair.notes()[0].line, 121u) << "offset " << at;
        // The markup before the run is ASCII, so bytes equal characters. Example: before "<a t=\""
        // has 6 bytes, so at offset 0 the byte is in column 7.
        EXPECT_EQ(r.repair.notes()[0].column, c.before.size() + at + 1) << "offset " << at;
    }
}

// Eleven cases cover text, both quote kinds, the inside of a tag, a comment, CDATA and a
// processing instruction.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairInLongRuns,
    ::testing::Values(LongRunCase{"text_latin1", "", "", "\xE9", "\xC3\xA9", {1, 0, 0, 0}},
                      LongRunCase{"text_control", "", "", "\x1F", "", {0, 1, 0, 0}},
                      LongRunCase{"text_ampersand", "", "", "&", "&amp;", {0, 0, 0, 1}},
                      LongRunCase{"text_tab_kept", "", "", "\t", "\t", {}},
                      LongRunCase{"text_delete_kept", "", "", "\x7F", "\x7F", {}},
                      LongRunCase{"double_quoted_ampersand", "<a t=\"", "\"/>", "&", "&amp;", {0, 0, 0, 1}},
                      LongRunCase{"single_quoted_control", "<a t='", "'/>", "\x02", "", {0, 1, 0, 0}},
                      LongRunCase{"tag_latin1", "<a ", "=\"1\"/>", "\xA0", "\xC2\xA0", {1, 0, 0, 0}},
                      LongRunCase{"comment_ampersand_kept", "<!--", "-->", "&", "&", {}},
                      LongRunCase{"cdata_latin1", "<![CDATA[", "]]>", "\x93", "\xE2\x80\x9C", {1, 0, 0, 0}},
                      LongRunCase{"instruction_ampersand_kept", "<?pi ", "?>", "&", "&", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Documents libxml2 reads to their end without an error: the repair must
// pass each on byte for byte, whole and in pieces of every size around its
// bounds. Each case is parsed first, so that a case that is not in fact
// well-formed fails as such instead of proving nothing.
struct WellFormedCase {
    // A document that libxml2 reads cleanly, to be passed on byte for byte.
    const char* name;
    std::string document;
    // The default "" means the document is expected to go through the repair with no encoding
    // reported.
    const char* foreign = ""; // the encoding reported, for a document passed on as declared
    friend void PrintTo(const WellFormedCase& c, std::ostream* os) { *os << c.name; }
};

// The flags substitute entities, forbid network access and silence libxml2's error and warning
// output. The document counts as clean only if a tree was built, the context is marked well-formed
// and errNo is 0. The size is cast to int; the largest case here is about 70 KB.
bool libxmlReadsWithoutError(const std::string& document) {
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    xmlDocPtr doc =
        xmlCtxtReadMemory(context, document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                          XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool clean = doc && context->wellFormed && context->errNo == 0;
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    return clean;
}

// 300 characters, longer than the reference bound passed in the test above.
const std::string kLongName(300, 'n');

// Fourteen documents. Among them, the zero runs of 252, 253 and 254 put a reference's end just
// before, at and after the point where the repair gives up on it. The 70,000 blanks push the
// encoding past what the repair reads, yet no bytes are mended and no encoding is reported.
const WellFormedCase kWellFormed[] = {
    {"long_entity_reference",
     "<!DOCTYPE r [<!ENTITY " + kLongName + " \"x\">]><r a=\"&" + kLongName + ";\">&" + kLongName + ";</r>"},
    {"long_character_references", "<r a=\"&#" + std::string(300, '0') + "65;\">&#x" + std::string(300, '0') +
                                      "10FFFF;&#" + std::string(260, '0') + "1114111;</r>"},
    {"reference_cut_at_its_bound", "<r>&#" + std::string(252, '0') + "65;&#" + std::string(253, '0') +
                                       "65;&#" + std::string(254, '0') + "65;</r>"},
    {"long_declaration_of_latin1",
     "<?xml version=\"1.0\"" + std::string(1000, ' ') + "encoding=\"ISO-8859-1\"?><r>caf\xE9 \x93</r>",
     "ISO-8859-1"},
    {"declaration_longer_than_the_repair_reads",
     "<?xml version=\"1.0\"" + std::string(70000, ' ') + "encoding=\"ISO-8859-1\"?><r>caf\xE9 \x93</r>"},
    {"declaration_of_latin1_after_a_bom",
     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"" + std::string(600, '\n') + "?><r>\xE9</r>",
     "ISO-8859-1"},
    {"doctype_subset_comment_and_instruction_with_markup_characters",
     "<!DOCTYPE r [\n<!-- ]> & ' \" -->\n<?pi ]> & ' ?>\n<!ENTITY e \"x>]&#38;amp;y\">"
     "<!ENTITY f '\"[&e;'><!ATTLIST r a CDATA \"&amp;]>\">\n]>\n<r>&e;&f;<a b='&e;'/></r>"},
    {"parameter_entity_in_the_subset",
     "<!DOCTYPE r [<!ENTITY % pe \"<!ENTITY e '&#38;#60;x/>'>\"> %pe; <!--]-->]><r>&e;</r>"},
    {"stylesheet_instruction_first",
     "<?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\"?><r>\xC3\xA9&amp;\xE2\x82\xAC</r>"},
    {"doctype_external_id_with_brackets",
     "<!DOCTYPE r PUBLIC \"-//x//y\" 'http://ex/[a]>.dtd' [<!ENTITY e \"1\">]><r>&e;</r>"},
    {"comments_cdata_and_instructions",
     "<?xml version='1.0'?>\r\n<!--a&b- ->--><?pi a&b ?? ?><r><![CDATA[ & ]] ]]] <!-- ]]>x"
     "<!----><?a?></r><!-- after -->\r\n"},
    {"cr_lf_and_attribute_references",
     "<r\r\n a=\"&#x10FFFF;&amp;&lt;&#9;&#13;\"\r\n b='&quot;&apos;&gt;'>\r\n&#x0000000041;&#0000065;\r</r>"},
    {"bom_and_characters_beyond_the_bmp",
     "\xEF\xBB\xBF<r>\xF0\x9F\x98\x80\xF4\x8F\xBF\xBD\xEF\xBF\xBD\xC2\x85\x7F "
     "\xEF\xBB\xBF\xE2\x80\xA8</r>"},
    {"names_beyond_ascii",
     "<!DOCTYPE \xC3\xA9 [<!ENTITY \xC3\xA9\xC2\xB7\xE6\x97\xA5 \"v\">]>"
     "<\xC3\xA9 \xC3\xA9=\"&\xC3\xA9\xC2\xB7\xE6\x97\xA5;\">&\xC3\xA9\xC2\xB7\xE6\x97\xA5;</\xC3\xA9>"},
};

class WellFormedDocument : public ::testing::TestWithParam<std::tuple<WellFormedCase, std::size_t>> {};

TEST_P(WellFormedDocument, PassesUnchanged) {
    const auto& [c, piece] = GetParam();
    // The document is parsed first, so a malformed case fails here rather than passing for the
    // wrong reason.
    ASSERT_TRUE(libxmlReadsWithoutError(c.document)) << "not a well-formed case";
    Result r;
    runRepair(c.document, piece, r);
    // On failure the mended output is printed, so the first changed byte can be found.
    EXPECT_TRUE(r.output == c.document) << "mended into:\n" << r.output;
    EXPECT_EQ(r.repair.counts(), RepairCounts{});
    EXPECT_EQ(r.repair.foreignEncoding().value_or(""), c.foreign);
}

// The piece sizes straddle 256 and include 4096, so cuts fall just around those bounds as well as
// between single bytes.
INSTANTIATE_TEST_SUITE_P(Cases, WellFormedDocument,
                         ::testing::Combine(::testing::ValuesIn(kWellFormed),
                                            ::testing::Values(0, 1, 2, 3, 7, 64, 255, 256, 257, 4096)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_piece" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A block cut out of a dump (at a line that begins, after blanks, with a
// record's start tag) repaired on its own from text, as the parse on
// several threads does, must give what the repair of the whole document
// gives at that place: the same bytes and counts, and notes whose lines are
// counted from the block's first line.
TEST(ContinuingRepair, BlocksRepairedAloneMatchTheWholeDocument) {
    // A small dump with mends in every block and in the prolog. It also holds markup whose "&"
    // must stay, a reference past its bound, and a cut sequence.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\" xmlns:d=\"http://purl.org/dc/elements/1.0/\">\n"
        "<Topic r:id=\"Top/Arts\">\n  <catid>1</catid>\n  <d:Title>Caf\xE9 & bar</d:Title>\n</Topic>\n"
        "  <ExternalPage about=\"http://x/?a=1&b=2\">\n  <d:Title>A\x01B &#2; &#233;</d:Title>\n"
        "  <d:Description>\xE6\x97\xA5 \x93q\x94 &amp; &#x1F600;</d:Description>\n</ExternalPage>\n"
        "\t<Topic r:id=\"Top/\xC3\xA9\"><catid>2</catid><!-- & --><![CDATA[ & ]]></Topic>\n"
        "<ExternalPage about=\"u\"><d:Title>&#" +
        std::string(300, '0') + "65; \xF0\x9F x\x7F</d:Title></ExternalPage>\n</RDF>\n";
    // Where the blocks start, with the lines before each.
    std::vector<std::size_t> cuts;
    // The loop visits each line start. A line whose first text after spaces or tabs is a record
    // start tag marks a cut. The document ends with a line feed, so lineStart reaches its size and
    // the loop ends.
    std::size_t lineStart = 0;
    while (lineStart < document.size()) {
        const std::size_t text = document.find_first_not_of(" \t", lineStart);
        if (document.compare(text, 6, "<Topic") == 0 || document.compare(text, 13, "<ExternalPage") == 0)
            cuts.push_back(lineStart);
        lineStart = document.find('\n', lineStart) + 1;
    }
    // Four record starts: two unindented, one indented with spaces, one with a tab.
    ASSERT_EQ(cuts.size(), 4u);
    // The document's size is added as the last cut, so the last block runs to the end.
    cuts.push_back(document.size());

    for (std::size_t piece : {0, 1, 5}) {
        Result whole;
        runRepair(document, piece, whole);

        Result prolog;
        // The prolog is repaired as an ordinary document, from its declaration on.
        runRepair(document.substr(0, cuts[0]), piece, prolog);
        std::string output = prolog.output;
        RepairCounts counts = prolog.repair.counts();
        std::vector<RepairNote> notes = prolog.repair.notes();
        for (std::size_t b = 0; b + 1 < cuts.size(); ++b) {
            // A continuing repair starts in text. Every block, prolog excepted, is repaired by its
            // own InputRepair.
            Result block{"", InputRepair::continuingText()};
            runRepair(document.substr(cuts[b], cuts[b + 1] - cuts[b]), piece, block);
            output += block.output;
            counts.bytesReread += block.repair.counts().bytesReread;
            counts.controlsDropped += block.repair.counts().controlsDropped;
            counts.referencesDropped += block.repair.counts().referencesDropped;
            counts.ampersandsEscaped += block.repair.counts().ampersandsEscaped;
            // Notes in a block count lines from 1. Adding the line feeds before the cut turns them
            // into lines of the whole document.
            const auto linesBefore = static_cast<std::uint64_t>(
                std::count(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(cuts[b]), '\n'));
            for (RepairNote n : block.repair.notes()) {
                n.line += linesBefore;
                notes.push_back(n);
            }
        }
        // The merged notes are cut to the same cap the whole-document repair keeps.
        if (notes.size() > InputRepair::kNotesKept) notes.resize(InputRepair::kNotesKept);
        EXPECT_EQ(output, whole.output) << "piece " << piece;
        EXPECT_EQ(counts, whole.repair.counts()) << "piece " << piece;
        // Five re-read bytes: one in "Caf\xE9", two quote bytes, and the two bytes of the cut
        // sequence. One control is dropped, since \x7F is kept. One reference, "&#2;", is dropped;
        // the one past its bound is left. Two "&" are escaped, one in the title and one in the
        // about attribute.
        EXPECT_EQ(counts, (RepairCounts{5, 1, 1, 2})) << "piece " << piece;
        EXPECT_EQ(notes, whole.repair.notes()) << "piece " << piece;
    }
}

// A block need not hold a declaration: its start is never taken for a
// document's, whatever its first bytes look like.
TEST(ContinuingRepair, StartsInTextWithTheEncodingDecided) {
    // The blocks begin like a plain document, like UTF-16 or UCS-4, like a byte order mark, and
    // like a declaration. None of these may make the repair claim a document start.
    for (const std::string& block : {std::string("<a/>\xE9&"), std::string("\x00<\x00>\xE9&", 6),
                                     std::string("\xFF\xFE\xE9&"), std::string("<?xml?>\xE9&")}) {
        Result r{"", InputRepair::continuingText()};
        runRepair(block, 0, r);
        EXPECT_FALSE(r.repair.foreignEncoding());
        // For the block starting \xFF\xFE, those two bytes and \xE9 are all re-read, giving 3.
        // Each other block re-reads only \xE9.
        EXPECT_EQ(r.repair.counts().bytesReread, block[0] == '\xFF' ? 3u : 1u);
        EXPECT_EQ(r.repair.counts().ampersandsEscaped, 1u);
        ASSERT_FALSE(r.repair.notes().empty());
        EXPECT_EQ(r.repair.notes().front().line, 1u);
    }
}

// Only kinds with a nonzero count appear, joined by commas, each with a singular or plural noun.
// No repairs give an empty string.
TEST(RepairDescription, NamesEveryKindThatOccurred) {
    EXPECT_EQ(describeRepairs({12, 3, 0, 2}),
              "12 bytes re-read as Windows-1252, 3 control characters dropped, 2 \"&\" escaped");
    EXPECT_EQ(describeRepairs({1, 0, 1, 1}),
              "1 byte re-read as Windows-1252, 1 reference to a control character dropped, 1 \"&\" escaped");
    EXPECT_EQ(describeRepairs({}), "");
}

} // namespace
