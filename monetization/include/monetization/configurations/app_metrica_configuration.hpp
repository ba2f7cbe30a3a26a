/*
 * Carries the AppMetrica settings: LoadConfiguration passes the parsed JSON at kResourcePath to
 * FromJson and returns a shared const record, or null when the file is missing or a field is bad.
 */
#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "monetization/configurations/monetization_configurations_path.hpp"

namespace Monetization::Runtime::Configurations {

struct AppMetricaConfiguration {
    static constexpr const char* kResourcePath = MonetizationConfigurationsPath::AppMetrica;

    std::string ApiKey;
    bool Logs = false;
    bool CrashReporting = true;
    bool NativeCrashReporting = true;
    bool SessionsAutoTracking = true;
    int32_t SessionTimeout = 10;  // seconds

    static AppMetricaConfiguration FromJson(const nlohmann::json& j);
    nlohmann::json ToJson() const;
};

}  // namespace Monetization::Runtime::Configurations
