// The kind probe names a dump by its first deciding start tag, or gives up
// on the 1001st; it never reads further than it needs.

#include <gtest/gtest.h>

#include <regex>

#include "ContentExtractor.h"
#include "KindProbe.h"
#include "StructureExtractor.h"
#include "SaxReader.h"
#include "TestSupport.h"

using namespace tallowby;

namespace {

struct Verdict {};

class VerdictCatcher : public JobCallbacks {
public:
    std::string reason;
    std::uint64_t atTag = 0;
    const KindProbe* probe = nullptr;
    void onVerdict(const std::string& verdict) override {
        reason = verdict;
        atTag = probe->recordsFound();
        throw Verdict{}; // the program never returns from a verdict
    }
};

struct ProbeCase {
    const char* name;
    std::string doc;
    const char* verdict; // "" for none
    std::uint64_t atTag;
    friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }
};

std::string elements(int n, const std::string& name = "x") {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<" + name + "/>";
    return s;
}

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, Verdict) {
    const ProbeCase& c = GetParam();
    test::TempDir dir;
    std::string path = dir.file("d.xml");
    test::writeFile(path, c.doc);
    KindProbe probe;
    VerdictCatcher catcher;
    catcher.probe = &probe;
    probe.setCallbacks(&catcher);
    SaxReader reader;
    reader.setChunkSize(4096);
    reader.setContentHandler(&probe);
    reader.setErrorHandler(&probe);
    bool stopped = false;
    try {
        reader.parseFile(path);
    } catch (const Verdict&) {
        stopped = true;
    }
    EXPECT_EQ(catcher.reason, c.verdict);
    EXPECT_EQ(stopped, *c.verdict != 0);
    if (*c.verdict) {
        EXPECT_EQ(catcher.atTag, c.atTag);
    }
    EXPECT_EQ(probe.recordsTotal(), 0u);
    EXPECT_EQ(probe.filesCreated(), 0u);
}

const std::string kRoot = "<RDF xmlns:r=\"http://www.w3.org/TR/RDF/\">";

INSTANTIATE_TEST_SUITE_P(
    Cases, Probe,
    ::testing::Values(
        ProbeCase{"structure_at_40th", kRoot + elements(38) + "<narrow/>" + "<ExternalPage/></RDF>", "ISSTRUCTURE", 40},
        ProbeCase{"content_first_wins", kRoot + "<Topic/><ExternalPage/><narrow/></RDF>", "ISCONTENT", 3},
        ProbeCase{"prefixed_narrow_counts", kRoot + "<r:narrow/></RDF>", "ISSTRUCTURE", 2},
        ProbeCase{"capitalised_Narrow_does_not", kRoot + elements(3, "Narrow") + "</RDF>", "", 0},
        ProbeCase{"unknown_on_1001st_even_if_deciding", kRoot + elements(999) + "<ExternalPage/></RDF>",
                  "ISUNKNOWN", 1000},
        ProbeCase{"small_file_no_verdict", kRoot + elements(19) + "</RDF>", "", 0},
        // the rest of a decided file is never read: the error after it goes unseen
        ProbeCase{"stops_before_later_damage", kRoot + "<narrow/><broken", "ISSTRUCTURE", 2}),
    [](const auto& info) { return std::string(info.param.name); });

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
