#pragma once
// The desktop log file: `<data folder>/spotless.log` holds this run's lines; the runs before are
// kept as spotless.1.log (the last one) .. spotless.<keep>.log, so a player can send the log of
// the run that went wrong. Each run's file is bounded: past the limit one notice is written and
// later lines are dropped (the trace still has them).
#include <cstddef>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class LogFile {
public:
    static constexpr size_t kDefaultMaxBytes = 2u << 20;
    static constexpr int kDefaultKeepRuns = 3;

    // Shifts the earlier runs' files and opens a fresh one; ok() tells whether it could.
    explicit LogFile(const std::string& dir, size_t maxBytes = kDefaultMaxBytes, int keepRuns = kDefaultKeepRuns);

    bool ok() const { return static_cast<bool>(out_); }
    const std::string& path() const { return path_; }
    // One line: local time with milliseconds, the level letter (I, W, E), the text. Thread-safe.
    void write(char level, std::string_view line);

    static std::string pathIn(const std::string& dir);

private:
    std::mutex mutex_;
    std::string path_;
    std::ofstream out_;
    size_t maxBytes_;
    size_t written_ = 0;
    bool full_ = false;
};

}  // namespace engine
