// Differential: any input through the one-thread extraction and through the
// extraction on several threads, with blocks so small that nearly every
// record starts one. The two must agree on everything: the files written,
// the counts, whether the run ended in Done, every message, and what the
// repair mended and where.
//
// The first byte chooses: the dump kind, repair on or off, the block size,
// the filter and the split size.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/ContentExtractor.h"
#include "engine/ExtractionRunner.h"
#include "engine/SaxReader.h"
#include "engine/StructureExtractor.h"
#include "job/Job.h"

using namespace tallowby;
using namespace tallowby::fuzz;

namespace {

struct Run {
    bool done = false;
    std::string failure;
    std::string report;
    RunCounts counts;
    std::map<std::string, std::string> files;
    RepairCounts repaired;
    std::vector<RepairNote> notes;
};

Run extract(const std::string& input, std::uint8_t bits, unsigned threads) {
    const bool content = bits & 1;
    ExtractorSettings s;
    s.outputPath = "/fuzz/out.txt";
    s.fields = defaultFields(content ? DumpKind::Content : DumpKind::Structure);
    s.fields.push_back({"{k}", "v"});
    static const char* const kFilters[4] = {nullptr, nullptr, "arts", "*o*[!a-z]"};
    if (const char* filter = kFilters[(bits >> 4) & 3]) s.filter = filter;
    if (bits & 0x40) s.splitRows = 2;

    static MemoryFiles files;
    files.clear();
    std::unique_ptr<Extractor> extractor;
    if (content)
        extractor = std::make_unique<ContentExtractor>(s, files);
    else
        extractor = std::make_unique<StructureExtractor>(s, files);
    static constexpr std::size_t kBlocks[4] = {16, 48, 160, 4096};
    ExtractionRunner::Options options;
    options.threads = threads;
    options.blockBytes = kBlocks[(bits >> 2) & 3];
    options.repair = bits & 2;
    options.chunkBytes = bits & 0x80 ? 7 : 0;
    ExtractionRunner runner(*extractor, input, options);
    Run r;
    try {
        r.done = runner.run() == ReadOutcome::Done;
    } catch (const SaxError& e) {
        r.failure = e.description();
    }
    r.report = extractor->errorMessage();
    r.repaired = runner.repairCounts();
    r.notes = runner.repairNotes();
    r.counts = extractor->counts();
    extractor.reset();
    r.files = files.files();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trapLibraryOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Options o = splitInput(data, size);
    ScratchFolder& scratch = ScratchFolder::instance();
    const std::string input = scratch.writeInput(o.dump);
    const Run one = extract(input, o.bits, 1);
    const Run several = extract(input, o.bits, 3);
    FUZZ_CHECK("parallel", several.done == one.done,
               "Done on one side only: " + one.failure + several.failure);
    FUZZ_CHECK("parallel", several.failure == one.failure, several.failure + " against " + one.failure);
    FUZZ_CHECK("parallel", several.report == one.report, several.report + " against " + one.report);
    FUZZ_CHECK("parallel", several.counts == one.counts,
               std::to_string(several.counts.recordsFound) + " rows against " +
                   std::to_string(one.counts.recordsFound));
    FUZZ_CHECK("parallel", several.files == one.files, "the files differ");
    FUZZ_CHECK("parallel", several.repaired == one.repaired,
               "the repair counts differ: " + describeRepairs(several.repaired) + " against " +
                   describeRepairs(one.repaired));
    FUZZ_CHECK("parallel", several.notes == one.notes, "the repair notes differ");
    scratch.empty();
    return 0;
}
