#include "ExtractionFuzz.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "engine/ContentExtractor.h"
#include "engine/ExtractionRunner.h"
#include "engine/SaxReader.h"
#include "engine/StructureExtractor.h"
#include "job/Job.h"

namespace tallowby::fuzz {

namespace {

// Option bits after the two of the chunk size: split size, filter, fields.
ExtractorSettings settingsFor(DumpKind dumpKind, std::uint8_t bits) {
    ExtractorSettings s;
    s.outputPath = "/fuzz/links.txt";
    static constexpr double kSplits[4] = {0, 1, 2, 3};
    if (double split = kSplits[(bits >> 2) & 3]) s.splitRows = split;
    static const char* const kFilters[4] = {nullptr, "Top/Arts", "*o*", "[!a-z]#?"};
    if (const char* filter = kFilters[(bits >> 4) & 3]) s.filter = filter;

    FieldList all = defaultFields(dumpKind);
    switch ((bits >> 6) & 3) {
    case 0:
        s.fields = all;
        break;
    case 1:
        s.fields.assign(all.rbegin(), all.rend());
        s.fields.push_back({"{source}", "fuzz"});
        break;
    case 2:
        s.fields = {all.back(), all.front(), all.back(), {"no_such_field", ""}};
        break;
    default:
        s.fields = {{"{only}", "constant"}};
        break;
    }
    return s;
}

std::size_t count(const std::string& s, char c) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), c));
}

} // namespace

int fuzzExtraction(DumpKind dumpKind, const std::uint8_t* data, std::size_t size) {
    const char* target = dumpKind == DumpKind::Structure ? "structure" : "content";
    Options o = splitInput(data, size);
    if (size == 0) return 0;

    ScratchFolder& scratch = ScratchFolder::instance();
    std::string input = scratch.writeInput(o.dump);
    static MemoryFiles files;
    files.clear();

    ExtractorSettings settings = settingsFor(dumpKind, o.bits);
    std::unique_ptr<Extractor> extractor;
    if (dumpKind == DumpKind::Structure)
        extractor = std::make_unique<StructureExtractor>(settings, files);
    else
        extractor = std::make_unique<ContentExtractor>(settings, files);

    // One thread, the callbacks bound for the extractor's class, as the programs run it.
    ExtractionRunner::Options options;
    options.chunkBytes = chunkSizeFor(o.bits);
    ExtractionRunner runner(*extractor, input, options);
    bool done = false;
    std::string failure;
    try {
        done = runner.run() == ReadOutcome::Done;
    } catch (const SaxError& e) {
        failure = e.description();
        FUZZ_CHECK(target, !failure.empty() || extractor->hasReport(), "an error without any message");
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // A run that ended in Done must not carry a fatal report: that would be
    // a halted parse passing for a finished one.
    if (done)
        FUZZ_CHECK(target, extractor->reportLevel() != ReportLevel::Fatal,
                   "Done after a fatal report: " + extractor->errorMessage());
    // Done means the document ended, and its end closes the field table: a
    // parser that halted half-way never gets there.
    if (done) FUZZ_CHECK(target, extractor->fieldValues().empty(), "Done but the document never ended");
    RunCounts counts = extractor->counts();
    extractor.reset(); // released as the front ends release it: every file closes
    FUZZ_CHECK(target, files.openCount() == 0, "a file was left open");

    std::map<std::string, std::string> written = files.files();
    const std::string header = headerFileName(settings.outputPath);
    if (counts.filesCreated > 0) {
        // The document started: the header was written whole.
        std::string expected;
        for (std::size_t i = 0; i < settings.fields.size(); ++i)
            expected += (i ? "\t" : "") + settings.fields[i].name;
        expected += "\r\n";
        FUZZ_CHECK(target, written.count(header) == 1, "no header file after the document started");
        FUZZ_CHECK(target, written[header] == expected, "header is " + written[header]);
    }

    std::set<std::string> dataNames;
    for (std::uint64_t n = 1; n <= counts.filesCreated; ++n)
        dataNames.insert(dataFileName(settings.outputPath, n));
    std::uint64_t rows = 0;
    for (const auto& [name, content] : written) {
        if (name == header) continue;
        FUZZ_CHECK(target, dataNames.count(name) == 1, "unexpected output file " + name);
        FUZZ_CHECK(target,
                   content.empty() ||
                       (content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0),
                   name + " does not end in CR LF");
        std::size_t lines = count(content, '\n');
        // Every row has one column per field: a TAB or a line break inside
        // a value would shift or split the table.
        std::size_t start = 0;
        for (std::size_t eol; (eol = content.find("\r\n", start)) != std::string::npos; start = eol + 2) {
            std::string_view row(content.data() + start, eol - start);
            FUZZ_CHECK(target, std::count(row.begin(), row.end(), '\n') == 0,
                       name + ": a line break inside a row");
            FUZZ_CHECK(target,
                       static_cast<std::size_t>(std::count(row.begin(), row.end(), '\t')) ==
                           settings.fields.size() - 1,
                       name + ": row with a wrong number of columns: " + std::string(row));
        }
        if (settings.splitRows)
            FUZZ_CHECK(target, lines <= *settings.splitRows, name + " holds more rows than the split size");
        rows += lines;
    }
    if (done) {
        FUZZ_CHECK(target, written.size() == counts.filesCreated + 1,
                   "Done with " + std::to_string(written.size() - 1) + " data files but a count of " +
                       std::to_string(counts.filesCreated));
        FUZZ_CHECK(target, rows == counts.recordsFound,
                   "Done with " + std::to_string(rows) + " rows but a count of " +
                       std::to_string(counts.recordsFound));
    } else {
        FUZZ_CHECK(target, rows <= counts.recordsFound, "more rows than counted after " + failure);
    }
    FUZZ_CHECK(target, counts.recordsFound <= counts.recordsTotal, "more rows written than records read");
    scratch.empty();
    return 0;
}

} // namespace tallowby::fuzz
