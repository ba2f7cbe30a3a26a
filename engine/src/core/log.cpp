/*
 * Writes a message to the console stream and then hands it to the registered sinks. One mutex
 * guards the console settings, the sink list and the id counter, and it is released before a sink
 * runs.
 */
#include "engine/core/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/trace.hpp"

namespace engine {
namespace {
std::mutex g_mutex;
bool g_stderr = true;
std::FILE* g_stream = nullptr;  // null: stderr
LogLevel g_console = LogLevel::Info;
int g_nextSink = 1;
// Built on first use, so a sink can be added during static initialisation of another file.
std::vector<std::pair<int, LogSink>>& sinks() {
    static std::vector<std::pair<int, LogSink>> s;
    return s;
}
}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void logLine(LogLevel level, std::string_view message) {
    std::vector<std::pair<int, LogSink>> copy;
    {
        std::lock_guard lock(g_mutex);
        if (g_stderr && level >= g_console) {
            std::FILE* out = g_stream ? g_stream : stderr;
            // A string_view need not end in a zero byte, so the length is passed along with the
            // pointer.
            std::fprintf(out, "[%s] %.*s\n", logLevelName(level), static_cast<int>(message.size()), message.data());
            if (g_stream) std::fflush(g_stream);
        }
        // The sinks run on this copy without the lock: a sink may log or add and remove sinks,
        // which would deadlock on the mutex otherwise. A sink removed meanwhile can still get this
        // message.
        copy = sinks();
    }
    for (auto& [id, sink] : copy) sink(level, message);
}

void setLogToStderr(bool on) {
    std::lock_guard lock(g_mutex);
    g_stderr = on;
}

void setConsoleStream(std::FILE* stream) {
    std::lock_guard lock(g_mutex);
    g_stream = stream;
}

void setConsoleLevel(LogLevel lowest) {
    std::lock_guard lock(g_mutex);
    g_console = lowest;
}

LogLevel consoleLevel() {
    std::lock_guard lock(g_mutex);
    return g_console;
}

bool parseLogLevel(std::string_view text, LogLevel& out) {
    for (LogLevel l : {LogLevel::Info, LogLevel::Warning, LogLevel::Error})
        if (text == logLevelName(l)) {
            out = l;
            return true;
        }
    return false;
}

int addLogSink(LogSink sink) {
    std::lock_guard lock(g_mutex);
    sinks().emplace_back(g_nextSink, std::move(sink));
    return g_nextSink++;
}

void removeLogSink(int id) {
    std::lock_guard lock(g_mutex);
    std::erase_if(sinks(), [id](auto& p) { return p.first == id; });
}

}  // namespace engine
