#pragma once
// The runtime's tagged logger: every line is "[<tag name>] <message>". Callable from any thread
// (ad clients log from their own threads). Lines go to the logger of the running app instance,
// created on first use: the maker's Android logger plugin through the Java bridge.
//
//   Message::Log(Tag::SDK, "Initializing Ads");   // -> "[SDK] Initializing Ads"
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "monetization/logger/tag.hpp"
#include "monetization/utilities/exception.hpp"
#include "monetization/utilities/i_logger_service.hpp"

namespace Monetization::Runtime::Logger {

class Message {
public:
    Message() = delete;

    static void Log(Tag tag, std::string_view message);
    static void LogWarning(Tag tag, std::string_view message);
    static void LogError(Tag tag, std::string_view message);
    static void LogException(Tag tag, const Utilities::Exception& e);
    // A caught std::exception, turned into the runtime's error object first.
    static void LogException(Tag tag, const std::exception& e);

    // Selects the logger for this app instance (the editor logger in tests, for instance); null
    // goes back to the default. A new app instance starts with the default again.
    static void SetLogger(std::shared_ptr<Utilities::ILoggerService> logger);
    // The logger in use, made on first use; null when no app instance is running.
    static std::shared_ptr<Utilities::ILoggerService> GetLogger();
};

// "[{0}] {1}" with the tag's name and the message.
std::string FormatLine(Tag tag, std::string_view message);
// The error line LogException writes: "Exception > Message : <m>, StackTrace : <s>".
std::string ExceptionText(const Utilities::Exception& e);

}  // namespace Monetization::Runtime::Logger
