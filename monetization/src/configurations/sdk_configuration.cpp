/*
 * Maps the SDK configuration to and from a JSON object with the single key AutoInitialize; reading
 * starts from a default-constructed object and lets the field helper fill it.
 */
#include "monetization/configurations/sdk_configuration.hpp"

#include "monetization/configurations/configuration_loader.hpp"

namespace Monetization::Runtime::Configurations {

SDKConfiguration SDKConfiguration::FromJson(const nlohmann::json& j) {
    SDKConfiguration r;
    detail::ReadField(j, "AutoInitialize", r.AutoInitialize);
    return r;
}

nlohmann::json SDKConfiguration::ToJson() const {
    const SDKConfiguration& r = *this;
    return nlohmann::json{{"AutoInitialize", detail::WriteField(r.AutoInitialize)}};
}

}  // namespace Monetization::Runtime::Configurations
