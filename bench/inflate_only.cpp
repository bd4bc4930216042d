// inflate_only: what reading a dump costs with nothing else done, through the
// converter's own reader (ISA-L for a gzipped file, plain reads otherwise),
// 1 MiB at a time as the splitter takes it. Run under stage_cpu, it gives
// the CPU a gzipped dump adds on top of the parse.
//
//   inflate_only FILE      (prints the document's bytes)
//
// Exit status: 0 on success, 1 when the file cannot be read, 2 on bad usage.
#include "engine/DumpFile.h"

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: inflate_only FILE\n");
        return 2;
    }
    try {
        tallowby::DumpFile dump(argv[1]);
        std::vector<char> block(1 << 20);
        std::uint64_t bytes = 0;
        while (const std::size_t n = dump.read(block.data(), block.size())) bytes += n;
        std::printf("%llu bytes\n", static_cast<unsigned long long>(bytes));
    } catch (const tallowby::DumpFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
