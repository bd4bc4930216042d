#pragma once
// One extraction run over a fuzzed dump, with the checks every run must
// pass, shared by the content and the structure target.

#include <cstddef>
#include <cstdint>

#include "job/Job.h"

namespace tallowby::fuzz {

// dumpKind: Structure or Content. Returns 0 (libFuzzer's "keep going").
int fuzzExtraction(DumpKind dumpKind, const std::uint8_t* data, std::size_t size);

} // namespace tallowby::fuzz
