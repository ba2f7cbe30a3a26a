/*
 * Converts the Adjust settings between JSON and the record that AdjustAnalyticsNetwork::Initialize
 * loads.
 */
#include "monetization/configurations/adjust_configuration.hpp"

#include "monetization/configurations/configuration_loader.hpp"

namespace Monetization::Runtime::Configurations {

AdjustConfiguration AdjustConfiguration::FromJson(const nlohmann::json& j) {
    // Starts from a default record, and a field error thrown while reading reaches the caller.
    AdjustConfiguration r;
    detail::ReadField(j, "AppToken", r.AppToken);
    detail::ReadField(j, "Environment", r.Environment);
    detail::ReadField(j, "LogLevel", r.LogLevel);
    return r;
}

nlohmann::json AdjustConfiguration::ToJson() const {
    const AdjustConfiguration& r = *this;
    // These keys must match the ones in FromJson, or written settings cannot be read back.
    return nlohmann::json{{"AppToken", detail::WriteField(r.AppToken)},
                          {"Environment", detail::WriteField(r.Environment)},
                          {"LogLevel", detail::WriteField(r.LogLevel)}};
}

}  // namespace Monetization::Runtime::Configurations
