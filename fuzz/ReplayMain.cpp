// Runs saved inputs through a fuzz target's own code and checks, without
// libFuzzer, so the normal build and test suite replay them:
//
//   replay FOLDER COUNT [FOLDER COUNT]...
//
// COUNT is the exact number of files the folder must hold ("7"), or a
// least number ("40+"): a folder that lost its inputs must not pass as one
// that replayed them. A failing check aborts, naming the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT [FOLDER COUNT]...\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    int failures = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::filesystem::path folder = argv[i];
        std::string want = argv[i + 1];
        bool atLeast = !want.empty() && want.back() == '+';
        std::size_t expected = std::stoul(atLeast ? want.substr(0, want.size() - 1) : want);

        std::vector<std::filesystem::path> inputs;
        if (std::filesystem::is_directory(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                    inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
        for (const auto& path : inputs) {
            std::ifstream in(path, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "replay %s (%zu bytes)\n", path.string().c_str(), bytes.size());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
        bool ok = atLeast ? inputs.size() >= expected : inputs.size() == expected;
        std::printf("%s: replayed %zu inputs (%s %zu)%s\n", folder.string().c_str(), inputs.size(),
                    atLeast ? "at least" : "exactly", expected, ok ? "" : " -- WRONG COUNT");
        if (!ok) ++failures;
    }
    return failures ? 1 : 0;
}
