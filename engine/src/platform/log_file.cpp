/*
 * Keeps one text log per run in a directory, with earlier runs beside it under rising numbers.
 * Construction shifts the old files up and opens an empty one. Writes then append time-stamped
 * lines under a mutex, flushed one by one, until the byte limit ends logging for the run.
 */
#include "engine/platform/log_file.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>

namespace engine {
namespace fs = std::filesystem;

namespace {
std::string runFile(const fs::path& dir, int n) {
    return (dir / (n == 0 ? std::string("spotless.log") : "spotless." + std::to_string(n) + ".log")).string();
}

std::string stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    return buf;
}
}  // namespace

std::string LogFile::pathIn(const std::string& dir) { return runFile(dir, 0); }

LogFile::LogFile(const std::string& dir, size_t maxBytes, int keepRuns) : path_(pathIn(dir)), maxBytes_(maxBytes) {
    std::error_code ec;
    const fs::path d(dir);
    fs::remove(runFile(d, keepRuns), ec);
    for (int n = keepRuns - 1; n >= 0; --n)
        if (fs::exists(runFile(d, n), ec)) fs::rename(runFile(d, n), runFile(d, n + 1), ec);
    out_.open(path_, std::ios::out | std::ios::trunc);
}

void LogFile::write(char level, std::string_view line) {
    std::lock_guard lock(mutex_);
    if (!out_ || full_) return;
    std::string text = stamp();
    text += ' ';
    text += level;
    text += ' ';
    text += line;
    text += '\n';
    // The line that would pass the limit is dropped whole, and full_ stays set so no shorter line
    // follows the notice.
    if (written_ + text.size() > maxBytes_) {
        full_ = true;
        out_ << stamp() << " W log file full (" << maxBytes_
             << " bytes); later lines of this run are only in the trace\n"
             << std::flush;
        return;
    }
    written_ += text.size();
    out_ << text << std::flush;
}

}  // namespace engine
