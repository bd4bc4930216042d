#pragma once
// tallowby-cli run as a separate process, as a user runs it: its exit
// status, and what it printed on standard output and standard error.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace tallowby::test::cli {

struct Result {
    int status = -1;
    std::string out, err;
};

inline std::string cliPath() {
    return tallowby::test::binaryDir() + "/tallowby-cli";
}

// Starts the program with stdin from /dev/null and its output in files in
// dir; it runs in dir unless another working folder is given.
inline pid_t spawn(const TempDir& dir, const std::vector<std::string>& args,
                   const std::string& workingFolder = "") {
    const std::string outLog = dir.file("stdout.log"), errLog = dir.file("stderr.log");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(workingFolder.empty() ? dir.path().c_str() : workingFolder.c_str()) != 0) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(outLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        std::string exe = cliPath();
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

inline Result collect(const TempDir& dir, pid_t pid) {
    Result r;
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    r.out = tallowby::test::readFile(dir.file("stdout.log"));
    r.err = tallowby::test::readFile(dir.file("stderr.log"));
    return r;
}

inline Result run(const TempDir& dir, const std::vector<std::string>& args,
                  const std::string& workingFolder = "") {
    return collect(dir, spawn(dir, args, workingFolder));
}

} // namespace tallowby::test::cli
