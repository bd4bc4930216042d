// tallowby-cli in this process: a job from flags over the fuzzed dump. The
// first byte picks the dump type, the filter, the fields and --yes; the
// chunk size is the reader's default, as the program runs it. The program's
// output is captured: its exit status, summary and messages are checked,
// and the files it wrote.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "cli/CliApp.h"
#include "engine/OutputFile.h"

using namespace tallowby;

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value on a "caption<TAB>value" line of the summary.
std::string summaryValue(const std::string& summary, const std::string& caption) {
    std::string key = caption + "\t";
    std::size_t at = summary.rfind("\n" + key);
    if (at != std::string::npos)
        ++at;
    else if (summary.compare(0, key.size(), key) == 0)
        at = 0;
    else
        return {};
    std::size_t end = summary.find('\n', at);
    return summary.substr(at + key.size(),
                          end == std::string::npos ? std::string::npos : end - at - key.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The unknown-kind question is asked only on a terminal: never here.
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) {
        dup2(devnull, STDIN_FILENO);
        close(devnull);
    }
    fuzz::trapLibraryOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* target = "cli";
    fuzz::Options o = fuzz::splitInput(data, size);
    if (size == 0) return 0;
    fuzz::ScratchFolder& scratch = fuzz::ScratchFolder::instance();
    scratch.empty();
    std::string input = scratch.writeInput(o.dump, "dump.rdf.u8");
    std::string output = scratch.path() + "/table.txt";

    const bool structure = o.bits & 1;
    std::vector<std::string> args = {"tallowby-cli", "--quiet", "--type", structure ? "structure" : "content",
                                     "--in",         input,     "--out",  output};
    static const char* const kFilters[4] = {nullptr, "Top/Arts", "*o*", "[!a-z]#?"};
    if (const char* filter = kFilters[(o.bits >> 1) & 3]) args.insert(args.end(), {"--filter", filter});
    static const char* const kFields[4] = {nullptr, "url,title,{source}=fuzz",
                                           "category_id,name,name,nothing", "{only}=x"};
    if (const char* fields = kFields[(o.bits >> 3) & 3]) args.insert(args.end(), {"--fields", fields});
    if (o.bits & 0x20) args.push_back("--yes");
    if (o.bits & 0x40) args.insert(args.end(), {"--split", "1000"});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The program installs its own Ctrl-C handler; libFuzzer's goes back after.
    struct sigaction previous {};
    sigaction(SIGINT, nullptr, &previous);
    std::ostringstream out, err;
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    int status = runCli(static_cast<int>(args.size()), argv.data());
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    sigaction(SIGINT, &previous, nullptr);

    if (status == 130) {
        // Only a real Ctrl-C stops a run: hand it on so the fuzzer stops too.
        raise(SIGINT);
        return 0;
    }
    const std::string so = out.str(), se = err.str();
    FUZZ_CHECK(target, status == 0 || status == 2 || status == 3, "exit status " + std::to_string(status));
    if (status == 3)
        FUZZ_CHECK(target, se.rfind("Error : ", 0) == 0, "exit 3 without an error message: " + se);
    if (status != 0) {
        FUZZ_CHECK(target, so.empty(), "a summary after a failure: " + so);
    } else {
        FUZZ_CHECK(target, summaryValue(so, "Status") == "Done", "exit 0 without Done: " + so);
        FUZZ_CHECK(target, se.empty(), "messages on a clean run: " + se);
    }

    // The files: each data file empty or ending in CR LF, and after Done as
    // many as the summary counts, beside one header.
    std::size_t dataFiles = 0;
    bool header = false;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        std::string name = entry.path().filename().string();
        if (name == "dump.rdf.u8") continue;
        if (name == "table.dat") {
            header = true;
            continue;
        }
        FUZZ_CHECK(target,
                   name.rfind("table", 0) == 0 && name.size() > 4 &&
                       name.compare(name.size() - 4, 4, ".txt") == 0,
                   "unexpected file " + name);
        ++dataFiles;
        std::string content = readAll(entry.path());
        FUZZ_CHECK(target,
                   content.empty() ||
                       (content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0),
                   name + " does not end in CR LF");
    }
    if (dataFiles > 0) FUZZ_CHECK(target, header, "data files without a header");
    if (status == 0) {
        FUZZ_CHECK(target, header, "Done without a header");
        FUZZ_CHECK(target, std::to_string(dataFiles) == summaryValue(so, "Created File"),
                   std::to_string(dataFiles) + " data files, summary says " +
                       summaryValue(so, "Created File"));
    }
    scratch.empty();
    return 0;
}
