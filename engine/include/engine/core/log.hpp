#pragma once
#include <cstdio>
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
// Console lines go to `stream` instead of stderr until it is set back to null. For code that
// takes stderr over for a while (to catch what a library prints there): the program's own lines
// still reach the console at once and in order. The stream is the caller's to close.
void setConsoleStream(std::FILE* stream);
// The lowest level shown on stderr (the library shows every line; the app shows warnings and
// errors unless asked for more). Trace and sinks receive every line whatever it is.
void setConsoleLevel(LogLevel lowest);
LogLevel consoleLevel();
// "info", "warning" or "error"; false for any other text.
bool parseLogLevel(std::string_view text, LogLevel& out);
using LogSink = std::function<void(LogLevel, std::string_view)>;
// Adds a sink; returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);
const char* logLevelName(LogLevel level);

}  // namespace engine
