// The kind probe over any bytes (the first byte picks the chunk size): it
// ends in a verdict, an error or no verdict, and its verdict agrees with
// the number of start tags it counted (the deciding 1001st tag of an
// unknown dump ends the check uncounted).
#include <string>

#include "FuzzSupport.h"
#include "engine/KindProbe.h"
#include "engine/RunControl.h"
#include "engine/SaxReader.h"

using namespace tallowby;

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
    RunControl control;
    probe.setRunControl(&control);
    SaxReader reader;
    reader.setRunControl(&control);
    reader.setChunkSize(fuzz::chunkSizeFor(o.bits));
    reader.setContentHandler(&probe);
    reader.setErrorHandler(&probe);
    bool failed = false;
    ReadOutcome outcome = ReadOutcome::Done;
    try {
        outcome = reader.parseFile(input);
    } catch (const SaxError& e) {
        failed = true;
        FUZZ_CHECK(target, !e.description().empty() || probe.hasReport(), "an error without any message");
    }
    const std::uint64_t tags = probe.recordsFound();
    const std::string verdict = probe.verdict() ? verdictText(*probe.verdict()) : "";
    FUZZ_CHECK(target, failed || (outcome == ReadOutcome::Stopped) == !verdict.empty(),
               "a verdict that did not end the check, or a stop without one");
    if (verdict == "ISUNKNOWN")
        FUZZ_CHECK(target, tags == KindProbe::kTagLimit, "ISUNKNOWN after " + std::to_string(tags) + " tags");
    else if (!verdict.empty())
        FUZZ_CHECK(target, tags >= 1 && tags <= KindProbe::kTagLimit,
                   verdict + " after " + std::to_string(tags) + " tags");
    else
        FUZZ_CHECK(target, tags <= KindProbe::kTagLimit,
                   "no verdict after " + std::to_string(tags) + " tags");
    FUZZ_CHECK(target, verdict.empty() || !failed, "both a verdict and an error");
    FUZZ_CHECK(target, probe.recordsTotal() == 0 && probe.filesCreated() == 0, "the probe counts only tags");
    if (!failed && verdict.empty())
        FUZZ_CHECK(target, probe.reportLevel() != ReportLevel::Fatal,
                   "a finished check after a fatal report: " + probe.errorMessage());
    scratch.empty();
    return 0;
}
