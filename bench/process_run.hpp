#pragma once
// Runs the game as a separate process, the way a player or a test farm starts it, and reports
// how long it took (to its exit, or to a line it prints) and its peak resident memory.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench_support {

inline std::string appPath() {
    if (const char* p = std::getenv("SPOTLESS_APP"); p && *p) return p;
    return SPOTLESS_APP;
}

inline std::string assetsPath() {
    if (const char* p = std::getenv("SPOTLESS_ASSETS"); p && *p) return p;
    return SPOTLESS_ASSETS_DIR;
}

struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    double seconds = 0;  // to the marker line, or to the exit
    bool sawMarker = false;
    double peakMiB = 0;  // the child's peak resident set
};

// Runs `args` (after the program path). With a `marker`, the time is taken when a line of the
// child's stderr contains it, and the child is then killed; otherwise at its exit.
inline ProcessResult runApp(const std::vector<std::string>& args, const std::string& marker = {}) {
    ProcessResult r;
    std::vector<std::string> all{appPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(pipeFd[1]);
    if (rc != 0) {
        close(pipeFd[0]);
        return r;
    }
    r.started = true;
    std::string buffer;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(pipeFd[0], chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
        if (!marker.empty() && buffer.find(marker) != std::string::npos) {
            r.sawMarker = true;
            r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            kill(pid, SIGKILL);
            break;
        }
    }
    close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!r.sawMarker) r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return r;
}

}  // namespace bench_support
