// stage_cpu: runs a command and tells how its CPU time divides among its
// threads, by thread name.
//
//   stage_cpu COMMAND [ARGS...]
//
// The command's threads are read from /proc/PID/task/*/stat every few
// milliseconds; each thread's last reading (user + system ticks) counts
// for it, summed by the name the thread gave itself (a thread's time from
// its last reading to its exit is lost: at most one interval each; the
// time comes from schedstat in nanoseconds where the kernel has it). The
// process's own total comes from wait4's resource usage, which is exact.
// Prints, on standard output:
//   total CPU_SECONDS WALL_SECONDS
//   thread NAME CPU_SECONDS      (one line per name)
// and exits with the command's status.

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

struct ThreadTicks {
    std::string name;
    double seconds = 0;
};

// One thread's name and CPU seconds; false when
// the thread is already gone.
bool readThread(const std::string& path, ThreadTicks& out) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char line[1024];
    const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // "tid (name) state ..." where the name may hold blanks and parentheses:
    // it ends at the last ")".
    char* open = std::strchr(line, '(');
    char* close = std::strrchr(line, ')');
    if (!open || !close || close < open) return false;
    out.name.assign(open + 1, close);
    // Fields after the name, counted from 3 (state): utime is 14, stime 15.
    char* p = close + 2;
    unsigned long long utime = 0, stime = 0;
    for (int field = 3; field <= 15 && *p; ++field) {
        char* end = std::strchr(p, ' ');
        if (field == 14) utime = std::strtoull(p, nullptr, 10);
        if (field == 15) stime = std::strtoull(p, nullptr, 10);
        if (!end) break;
        p = end + 1;
    }
    out.seconds = (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    // Where the kernel keeps it, the time on a CPU in nanoseconds is exact
    // (the ticks above are 10 ms each).
    std::string sched = path.substr(0, path.size() - 4) + "schedstat";
    if (FILE* s = std::fopen(sched.c_str(), "r")) {
        unsigned long long ns = 0;
        if (std::fscanf(s, "%llu", &ns) == 1) out.seconds = ns / 1e9;
        std::fclose(s);
    }
    return true;
}

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: stage_cpu COMMAND [ARGS...]\n");
        return 2;
    }
    const double start = now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("stage_cpu: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror("stage_cpu: exec");
        _exit(127);
    }
    const std::string taskDir = "/proc/" + std::to_string(child) + "/task";
    std::map<long, ThreadTicks> last; // by thread id
    int status = 0;
    rusage usage{};
    while (true) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            std::perror("stage_cpu: wait4");
            return 2;
        }
        if (DIR* dir = opendir(taskDir.c_str())) {
            while (dirent* e = readdir(dir)) {
                if (e->d_name[0] == '.') continue;
                ThreadTicks t;
                if (readThread(taskDir + "/" + e->d_name + "/stat", t)) last[std::atol(e->d_name)] = t;
            }
            closedir(dir);
        }
        usleep(2000);
    }
    const double wall = now() - start;
    const double total = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                         usage.ru_stime.tv_usec / 1e6;
    std::map<std::string, double> byName;
    for (const auto& [tid, t] : last)
        byName[t.name] += t.seconds;
    std::printf("total %.3f %.3f\n", total, wall);
    for (const auto& [name, secs] : byName)
        std::printf("thread %s %.3f\n", name.c_str(), secs);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 2;
}
