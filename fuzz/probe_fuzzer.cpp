// The kind probe over any bytes (the first byte picks the chunk size): it
// ends in a verdict, an error or no verdict, and its verdict agrees with
// the number of start tags it counted (the deciding 1001st tag of an
// unknown dump ends the check uncounted).
#include <string>

#include "FuzzSupport.h"
#include "KindProbe.h"
#include "SaxReader.h"

using namespace tallowby;

namespace {
class VerdictCatcher final : public JobCallbacks {
  public:
    std::string verdict;
    int verdicts = 0;
    void onVerdict(const std::string& reason) override {
        verdict = reason;
        ++verdicts;
        throw ParseStopped{};
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::trapLibraryOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* target = "probe";
    fuzz::Options o = fuzz::splitInput(data, size);
    if (size == 0) return 0;
    fuzz::ScratchFolder& scratch = fuzz::ScratchFolder::instance();
    std::string input = scratch.writeInput(o.dump);

    KindProbe probe;
    VerdictCatcher callbacks;
    probe.setCallbacks(&callbacks);
    SaxReader reader;
    reader.setChunkSize(fuzz::chunkSizeFor(o.bits));
    reader.setContentHandler(&probe);
    reader.setErrorHandler(&probe);
    bool failed = false;
    try {
        reader.parseFile(input);
    } catch (const ParseStopped&) {
    } catch (const SaxError& e) {
        failed = true;
        FUZZ_CHECK(target, !e.description().empty() || probe.hasReport(), "an error without any message");
    }
    const std::uint64_t tags = probe.recordsFound();
    FUZZ_CHECK(target, callbacks.verdicts <= 1, "more than one verdict");
    if (callbacks.verdict == "ISUNKNOWN")
        FUZZ_CHECK(target, tags == KindProbe::kTagLimit, "ISUNKNOWN after " + std::to_string(tags) + " tags");
    else if (!callbacks.verdict.empty())
        FUZZ_CHECK(target, tags >= 1 && tags <= KindProbe::kTagLimit,
                   callbacks.verdict + " after " + std::to_string(tags) + " tags");
    else
        FUZZ_CHECK(target, tags <= KindProbe::kTagLimit,
                   "no verdict after " + std::to_string(tags) + " tags");
    FUZZ_CHECK(target, callbacks.verdict.empty() || !failed, "both a verdict and an error");
    FUZZ_CHECK(target, probe.recordsTotal() == 0 && probe.filesCreated() == 0, "the probe counts only tags");
    if (!failed && callbacks.verdict.empty())
        FUZZ_CHECK(target, probe.reportLevel() != ReportLevel::Fatal,
                   "a finished check after a fatal report: " + probe.errorMessage());
    scratch.empty();
    return 0;
}
