/*
 * Writes log lines to a Java logger class and to the engine's trace. The public methods differ
 * only in the Java method and level they pass to write, and exceptions are turned into text and
 * sent as errors. The world is held by reference, so a logger must not be used after its world is
 * gone.
 */
#include "monetization/logger/monetization_logger_android.hpp"

#include "engine/core/trace.hpp"
#include "engine/platform/host.hpp"
#include "engine/world/world.hpp"
#include "monetization/logger/message.hpp"

namespace Monetization::Runtime::Logger {

MonetizationLoggerAndroid::MonetizationLoggerAndroid(engine::World& world)
    : world_(world), m_logger(world.host().javaClass(kLoggerClass)) {}

void MonetizationLoggerAndroid::write(const char* javaMethod, const char* level, Tag tag, std::string_view message) {
    std::string line = FormatLine(tag, message);
    // The trace gets its copy first, because the next statement moves the line away into the Java
    // call.
    world_.trace().record("runtime_log", {{"level", level}, {"line", line}});
    m_logger.callStatic(javaMethod, {engine::JavaValue(std::move(line))});
}

void MonetizationLoggerAndroid::Log(Tag tag, std::string_view message) { write("logMessage", "info", tag, message); }
void MonetizationLoggerAndroid::LogWarning(Tag tag, std::string_view message) {
    write("logWarning", "warning", tag, message);
}
void MonetizationLoggerAndroid::LogError(Tag tag, std::string_view message) {
    write("logError", "error", tag, message);
}
void MonetizationLoggerAndroid::LogException(Tag tag, const Utilities::Exception& e) {
    LogError(tag, ExceptionText(e));
}

}  // namespace Monetization::Runtime::Logger
