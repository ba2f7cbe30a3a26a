#pragma once
// Writes the runtime's lines through the maker's Android logger plugin
// (com.quillmarsh.utils.Logger: logMessage / logWarning / logError, one string each). The plugin
// decides what it keeps; nothing is filtered here. Each line is also recorded in the app's trace
// (kind "runtime_log": level, line). Bridge failures are not caught: they reach the caller.
#include <string_view>

#include "engine/platform/java_bridge.hpp"
#include "monetization/utilities/i_logger_service.hpp"

namespace engine {
class World;
}

namespace Monetization::Runtime::Logger {

class MonetizationLoggerAndroid : public Utilities::ILoggerService {
public:
    static constexpr const char* kLoggerClass = "com.quillmarsh.utils.Logger";

    // Looks the plugin class up on the world's Java bridge (throws when it is missing).
    explicit MonetizationLoggerAndroid(engine::World& world);

    void Log(Tag tag, std::string_view message) override;
    void LogWarning(Tag tag, std::string_view message) override;
    void LogError(Tag tag, std::string_view message) override;
    void LogException(Tag tag, const Utilities::Exception& e) override;

private:
    void write(const char* javaMethod, const char* level, Tag tag, std::string_view message);

    engine::World& world_;
    engine::JavaClass m_logger;
};

}  // namespace Monetization::Runtime::Logger
