#pragma once
#include <string_view>

#include "monetization/logger/tag.hpp"
#include "monetization/utilities/exception.hpp"

namespace Monetization::Runtime::Utilities {

// Where the runtime's tagged lines go. Implementations keep no state per line, so they may be
// called from any thread.
class ILoggerService {
public:
    virtual ~ILoggerService() = default;
    virtual void Log(Logger::Tag tag, std::string_view message) = 0;
    virtual void LogWarning(Logger::Tag tag, std::string_view message) = 0;
    virtual void LogError(Logger::Tag tag, std::string_view message) = 0;
    virtual void LogException(Logger::Tag tag, const Exception& e) = 0;
};

}  // namespace Monetization::Runtime::Utilities
