#pragma once
// What the database output tests share: a job as a table of cases (its
// fields, filter and the columns the table must declare), and one run of
// it on one thread or on three with tiny blocks, so that values cross
// block boundaries.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "engine/ContentExtractor.h"
#include "engine/ExtractionRunner.h"
#include "engine/SaxReader.h"
#include "engine/StructureExtractor.h"

namespace tallowby::test {

struct JobCase {
    const char* name;
    bool content;
    FieldList fields;
    const char* filter;  // "" for none
    const char* columns; // name:type, ... as the table declares them
    friend void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }
};

inline void parse(DumpHandler& h, const std::string& dump) {
    SaxReader reader;
    reader.setContentHandler(&h);
    reader.setErrorHandler(&h);
    reader.parseFile(dump);
}

// Runs the job on the dump into the output; threads 1 reads with the
// one-thread reader. Every run makes one output.
inline void runJob(const JobCase& c, const std::string& dump, const std::string& output, int threads) {
    ExtractorSettings s;
    s.outputPath = output;
    s.fields = c.fields;
    if (*c.filter) s.filter = c.filter;
    std::unique_ptr<Extractor> h;
    if (c.content)
        h = std::make_unique<ContentExtractor>(s);
    else
        h = std::make_unique<StructureExtractor>(s);
    if (threads > 1) {
        ExtractionRunner::Options options;
        options.threads = threads;
        options.blockBytes = 256;
        ExtractionRunner runner(*h, dump, options);
        EXPECT_EQ(runner.run(), ReadOutcome::Done);
        EXPECT_EQ(runner.oneThreadReason(), "");
    } else {
        parse(*h, dump);
    }
    EXPECT_EQ(h->filesCreated(), 1u);
}

} // namespace tallowby::test
