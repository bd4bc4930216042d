// Structure extraction over any bytes: the first byte picks the chunk size,
// the split size, the filter and the field list; the rest is the dump.
#include "ExtractionFuzz.h"
#include "FuzzSupport.h"
#include "job/Job.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tallowby::fuzz::trapLibraryOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tallowby::fuzz::fuzzExtraction(tallowby::DumpKind::Structure, data, size);
}
