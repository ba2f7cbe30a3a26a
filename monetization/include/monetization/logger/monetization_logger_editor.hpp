#pragma once
// Writes the runtime's lines to the engine's console (information, warning, error). Used only
// when selected explicitly (Message::SetLogger), for instance by tests and desktop tools.
#include "monetization/utilities/i_logger_service.hpp"

namespace Monetization::Runtime::Logger {

class MonetizationLoggerEditor : public Utilities::ILoggerService {
public:
    void Log(Tag tag, std::string_view message) override;
    void LogWarning(Tag tag, std::string_view message) override;
    void LogError(Tag tag, std::string_view message) override;
    void LogException(Tag tag, const Utilities::Exception& e) override;
};

}  // namespace Monetization::Runtime::Logger
