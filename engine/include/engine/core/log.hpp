#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// The platform log: plain diagnostic lines. Lines go to stderr (unless muted), to the trace, and
// to any extra sink (the desktop log file).
void logLine(LogLevel level, std::string_view message);
inline void logInfo(std::string_view m) { logLine(LogLevel::Info, m); }
inline void logWarning(std::string_view m) { logLine(LogLevel::Warning, m); }
inline void logError(std::string_view m) { logLine(LogLevel::Error, m); }

// Silences stderr output (tests); trace and sinks still receive every line.
void setLogToStderr(bool on);
using LogSink = std::function<void(LogLevel, std::string_view)>;
// Adds a sink; returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);
const char* logLevelName(LogLevel level);

}  // namespace engine
