// The kind probe names a dump by its first deciding start tag, or gives up
// on the 1001st; it never reads further than it needs.

#include <gtest/gtest.h>

#include <regex>

#include "TestSupport.h"
#include "engine/ContentExtractor.h"
#include "engine/KindProbe.h"
#include "engine/RunControl.h"
#include "engine/SaxReader.h"
#include "engine/StructureExtractor.h"

using namespace tallowby;

namespace {

struct ProbeCase {
    const char* name;
    std::string doc;
    const char* verdict; // "" for none
    std::uint64_t atTag;
    friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }
};

std::string elements(int n, const std::string& name = "x") {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "<" + name + "/>";
    return s;
}

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, Verdict) {
    const ProbeCase& c = GetParam();
    test::TempDir dir;
    std::string path = dir.file("d.xml");
    test::writeFile(path, c.doc);
    KindProbe probe;
    RunControl control;
    probe.setRunControl(&control);
    SaxReader reader;
    reader.setChunkSize(4096);
    reader.setRunControl(&control);
    reader.setContentHandler(&probe);
    reader.setErrorHandler(&probe);
    const ReadOutcome outcome = reader.parseFile(path);
    EXPECT_EQ(probe.verdict() ? verdictText(*probe.verdict()) : "", std::string(c.verdict));
    // The verdict ends the parse at its tag.
    EXPECT_EQ(outcome == ReadOutcome::Stopped, *c.verdict != 0);
    if (*c.verdict) {
        EXPECT_EQ(probe.recordsFound(), c.atTag);
    }
    EXPECT_EQ(probe.recordsTotal(), 0u);
    EXPECT_EQ(probe.filesCreated(), 0u);
}

const std::string kRoot = "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\">";

INSTANTIATE_TEST_SUITE_P(
    Cases, Probe,
    ::testing::Values(
        ProbeCase{"structure_at_40th", kRoot + elements(38) + "<narrow/>" + "<ExternalPage/></RDF>",
                  "ISSTRUCTURE", 40},
        ProbeCase{"content_first_wins", kRoot + "<Topic/><ExternalPage/><narrow/></RDF>", "ISCONTENT", 3},
        ProbeCase{"prefixed_narrow_counts", kRoot + "<r:narrow/></RDF>", "ISSTRUCTURE", 2},
        ProbeCase{"capitalised_Narrow_does_not", kRoot + elements(3, "Narrow") + "</RDF>", "", 0},
        ProbeCase{"unknown_on_1001st_even_if_deciding", kRoot + elements(999) + "<ExternalPage/></RDF>",
                  "ISUNKNOWN", 1000},
        ProbeCase{"small_file_no_verdict", kRoot + elements(19) + "</RDF>", "", 0},
        // the rest of a decided file is never read: the error after it goes unseen
        ProbeCase{"stops_before_later_damage", kRoot + "<narrow/><broken", "ISSTRUCTURE", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The relaunch line stores the verdict as text and reads it back.
TEST(ProbeVerdict, StoredTextsNameEachVerdict) {
    for (DumpVerdict v : {DumpVerdict::Structure, DumpVerdict::Content, DumpVerdict::Unknown})
        EXPECT_EQ(verdictFromText(verdictText(v)), v);
    EXPECT_STREQ(verdictText(DumpVerdict::Structure), "ISSTRUCTURE");
    EXPECT_STREQ(verdictText(DumpVerdict::Content), "ISCONTENT");
    EXPECT_STREQ(verdictText(DumpVerdict::Unknown), "ISUNKNOWN");
    EXPECT_EQ(verdictFromText("stop"), std::nullopt);
}

// Without a control the probe keeps its first verdict and stops counting,
// however far the reader goes.
TEST(ProbeVerdict, FirstVerdictStaysWithoutAControl) {
    test::TempDir dir;
    std::string path = dir.file("d.xml");
    test::writeFile(path, kRoot + "<Topic/><ExternalPage/><narrow/>" + elements(2000) + "</RDF>");
    KindProbe probe;
    SaxReader reader;
    reader.setContentHandler(&probe);
    reader.setErrorHandler(&probe);
    EXPECT_EQ(reader.parseFile(path), ReadOutcome::Done);
    EXPECT_EQ(probe.verdict(), DumpVerdict::Content);
    EXPECT_EQ(probe.recordsFound(), 3u);
}

TEST(ProbeErrors, FatalReportIsRecordedWithoutBlanks) {
    test::TempDir dir;
    std::string path = dir.file("d.xml");
    test::writeFile(path, "<RDF><Topic></RDF>");
    KindProbe probe;
    SaxReader reader;
    reader.setContentHandler(&probe);
    reader.setErrorHandler(&probe);
    EXPECT_THROW(reader.parseFile(path), SaxError);
    EXPECT_EQ(probe.reportLevel(), ReportLevel::Fatal);
    // "[Fatal]" + message + code, run together
    EXPECT_TRUE(std::regex_match(probe.errorMessage(), std::regex(R"(\[Fatal\][^ ].*[^ ]\d+)")))
        << probe.errorMessage();
}

} // namespace
