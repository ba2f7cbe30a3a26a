/*
 * Converts the AppMetrica settings between JSON and the record whose values
 * AppMetricaAnalyticsNetwork::Activate copies into the client's own configuration.
 */
#include "monetization/configurations/app_metrica_configuration.hpp"

#include "monetization/configurations/configuration_loader.hpp"

namespace Monetization::Runtime::Configurations {

AppMetricaConfiguration AppMetricaConfiguration::FromJson(const nlohmann::json& j) {
    // Fields are filled in one by one on a local record, so an exception part of the way through
    // returns nothing to the caller.
    AppMetricaConfiguration r;
    detail::ReadField(j, "ApiKey", r.ApiKey);
    detail::ReadField(j, "Logs", r.Logs);
    detail::ReadField(j, "CrashReporting", r.CrashReporting);
    detail::ReadField(j, "NativeCrashReporting", r.NativeCrashReporting);
    detail::ReadField(j, "SessionsAutoTracking", r.SessionsAutoTracking);
    detail::ReadField(j, "SessionTimeout", r.SessionTimeout);
    return r;
}

nlohmann::json AppMetricaConfiguration::ToJson() const {
    const AppMetricaConfiguration& r = *this;
    // A new setting needs an entry here and in FromJson under the same key, and a line in Activate
    // if the client is to receive it.
    return nlohmann::json{{"ApiKey", detail::WriteField(r.ApiKey)},
                          {"Logs", detail::WriteField(r.Logs)},
                          {"CrashReporting", detail::WriteField(r.CrashReporting)},
                          {"NativeCrashReporting", detail::WriteField(r.NativeCrashReporting)},
                          {"SessionsAutoTracking", detail::WriteField(r.SessionsAutoTracking)},
                          {"SessionTimeout", detail::WriteField(r.SessionTimeout)}};
}

}  // namespace Monetization::Runtime::Configurations
