/*
 * Routes log lines from the whole process to one replaceable logger. The Message functions fetch
 * it through GetLogger, which makes the Android logger on demand and ties it to the current world;
 * with no world the line is dropped. The slot's mutex guards the choice of logger, not the
 * writing. FormatLine and ExceptionText build the shared text forms.
 */
#include "monetization/logger/message.hpp"

#include <mutex>

#include "engine/core/process.hpp"
#include "engine/world/world.hpp"
#include "monetization/logger/monetization_logger_android.hpp"

namespace Monetization::Runtime::Logger {

namespace {

struct LoggerSlot {
    std::mutex mutex;  // lines come from client threads too
    std::shared_ptr<Utilities::ILoggerService> logger;
    engine::World* world = nullptr;  // the app instance the logger was made for
};

LoggerSlot& slot() {
    static LoggerSlot s;
    return s;
}

// A new app instance starts with the default logger again.
const bool registered = [] {
    engine::ProcessRegistry::registerReset("Message.m_logger", [] {
        auto& s = slot();
        std::lock_guard lock(s.mutex);
        s.logger.reset();
        s.world = nullptr;
    });
    return true;
}();

}  // namespace

std::shared_ptr<Utilities::ILoggerService> Message::GetLogger() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    engine::World* w = engine::World::current();
    if (!w) return nullptr;
    // The default logger keeps a reference to its world, so one made for an earlier world must not
    // be used again. This also replaces a logger given to SetLogger once the world changes.
    if (!s.logger || s.world != w) {
        s.logger = std::make_shared<MonetizationLoggerAndroid>(*w);
        s.world = w;
    }
    // Returned as a shared pointer, so the caller writes after the lock is released and the logger
    // stays alive even if it is replaced meanwhile.
    return s.logger;
}

void Message::SetLogger(std::shared_ptr<Utilities::ILoggerService> logger) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    s.logger = std::move(logger);
    // A null logger clears the slot, and the next GetLogger then makes the default one again.
    s.world = s.logger ? engine::World::current() : nullptr;
}

void Message::Log(Tag tag, std::string_view message) {
    if (auto l = GetLogger()) l->Log(tag, message);
}
void Message::LogWarning(Tag tag, std::string_view message) {
    if (auto l = GetLogger()) l->LogWarning(tag, message);
}
void Message::LogError(Tag tag, std::string_view message) {
    if (auto l = GetLogger()) l->LogError(tag, message);
}
void Message::LogException(Tag tag, const Utilities::Exception& e) {
    if (auto l = GetLogger()) l->LogException(tag, e);
}
void Message::LogException(Tag tag, const std::exception& e) {
    LogException(tag, Utilities::Exception::FromException(e, "Message.LogException"));
}

std::string FormatLine(Tag tag, std::string_view message) {
    const std::string_view name = TagName(tag);
    std::string line;
    // The 3 covers the two brackets and the space: "SDK" with "hi" gives "[SDK] hi", which is 3 +
    // 2 + 3 = 8 characters.
    line.reserve(name.size() + message.size() + 3);
    line.append("[").append(name).append("] ").append(message);
    return line;
}

std::string ExceptionText(const Utilities::Exception& e) {
    return "Exception > Message : " + e.Message() + ", StackTrace : " + e.StackTrace();
}

}  // namespace Monetization::Runtime::Logger
