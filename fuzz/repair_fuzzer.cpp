// The repair must never change a document the parser reads to its end:
// any input is extracted on one thread without repair, and when that run
// ends in Done, it is extracted again with repair on, which must give the
// same files, counts, report and outcome; and the repair itself, given the
// bytes the reader reads (a .gz inflated), must hand them back unchanged
// and count no mend, whole and cut into pieces chosen by the input.
//
// The first byte chooses the reader's chunk size (two bits) and how the
// pieces for the repair alone are cut (the rest).
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include <zlib.h>

#include "FuzzSupport.h"
#include "engine/ContentExtractor.h"
#include "engine/ExtractionRunner.h"
#include "engine/InputRepair.h"
#include "engine/SaxReader.h"
#include "engine/StructureExtractor.h"
#include "job/Job.h"

using namespace tallowby;
using namespace tallowby::fuzz;

namespace {

constexpr const char* kTarget = "repair";

struct Run {
    bool done = false;
    std::string failure;
    std::string report;
    RunCounts counts;
    RepairCounts repaired;
    std::map<std::string, std::string> files;
};

Run extract(DumpKind kind, const std::string& input, std::uint8_t bits, bool repair) {
    ExtractorSettings s;
    s.outputPath = "/fuzz/out.txt";
    s.fields = defaultFields(kind);
    static MemoryFiles files;
    files.clear();
    std::unique_ptr<Extractor> extractor;
    if (kind == DumpKind::Content)
        extractor = std::make_unique<ContentExtractor>(s, files);
    else
        extractor = std::make_unique<StructureExtractor>(s, files);
    ExtractionRunner::Options options;
    options.threads = 1;
    options.repair = repair;
    options.chunkBytes = chunkSizeFor(bits);
    ExtractionRunner runner(*extractor, input, options);
    Run r;
    try {
        r.done = runner.run() == ReadOutcome::Done;
    } catch (const SaxError& e) {
        r.failure = e.description();
    }
    r.report = extractor->errorMessage();
    r.counts = extractor->counts();
    r.repaired = runner.repairCounts();
    extractor.reset();
    r.files = files.files();
    return r;
}

// The bytes the reader reads from the file: a .gz inflated, others as they are.
std::string readAsTheReaderDoes(const std::string& path) {
    std::string bytes;
    gzFile file = gzopen(path.c_str(), "rb");
    FUZZ_CHECK(kTarget, file != nullptr, "cannot open " + path);
    char buffer[4096];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    gzclose_r(file);
    return bytes;
}

// Repairs the document in pieces whose sizes are drawn from its own bytes
// and the option bits (0: whole), and checks that nothing changed.
void checkUnchanged(const std::string& document, std::uint8_t bits, bool whole) {
    static constexpr std::size_t kLargest[8] = {1, 2, 3, 5, 8, 64, 300, 4096};
    const std::size_t largest = kLargest[(bits >> 2) & 7];
    InputRepair repair;
    std::string scratch;
    std::string out;
    std::size_t at = 0;
    for (std::size_t k = 0; at < document.size(); ++k) {
        std::size_t piece = document.size();
        if (!whole)
            piece =
                1 + (static_cast<unsigned char>(document[k % document.size()]) + (bits >> 5) * k) % largest;
        piece = std::min(piece, document.size() - at);
        out.append(repair.repair(std::string_view(document).substr(at, piece), scratch));
        at += piece;
    }
    out.append(repair.repair({}, scratch, true));
    const std::string how = whole ? "whole" : "in pieces of up to " + std::to_string(largest);
    FUZZ_CHECK(kTarget, out == document, "the repair changed a document the parser read to its end, " + how);
    FUZZ_CHECK(kTarget, !repair.counts().any(), "mends counted in a document the parser read, " + how);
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
    bool anyDone = false;
    for (DumpKind kind : {DumpKind::Content, DumpKind::Structure}) {
        const Run plain = extract(kind, input, o.bits, false);
        if (!plain.done) continue;
        anyDone = true;
        const Run repaired = extract(kind, input, o.bits, true);
        FUZZ_CHECK(kTarget, repaired.done, "Done without repair only: " + repaired.failure);
        FUZZ_CHECK(kTarget, !repaired.repaired.any(), "mends counted: " + describeRepairs(repaired.repaired));
        FUZZ_CHECK(kTarget, repaired.report == plain.report, repaired.report + " against " + plain.report);
        FUZZ_CHECK(kTarget, repaired.counts == plain.counts,
                   std::to_string(repaired.counts.recordsFound) + " rows against " +
                       std::to_string(plain.counts.recordsFound));
        FUZZ_CHECK(kTarget, repaired.files == plain.files, "the files differ");
    }
    if (anyDone) {
        const std::string document = readAsTheReaderDoes(input);
        checkUnchanged(document, o.bits, true);
        checkUnchanged(document, o.bits, false);
    }
    scratch.empty();
    return 0;
}
