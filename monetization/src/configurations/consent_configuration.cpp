/*
 * Converts the consent settings, covering pausing, muting, geography and device ids, between JSON
 * and their record.
 */
#include "monetization/configurations/consent_configuration.hpp"

#include "monetization/configurations/configuration_loader.hpp"

namespace Monetization::Runtime::Configurations {

ConsentConfiguration ConsentConfiguration::FromJson(const nlohmann::json& j) {
    // Reading works on a fresh record, so nothing carries over from settings loaded earlier.
    ConsentConfiguration r;
    detail::ReadField(j, "PauseTimeScale", r.PauseTimeScale);
    detail::ReadField(j, "MuteAudioListener", r.MuteAudioListener);
    detail::ReadField(j, "Geography", r.Geography);
    detail::ReadField(j, "DeviceIds", r.DeviceIds);
    return r;
}

nlohmann::json ConsentConfiguration::ToJson() const {
    const ConsentConfiguration& r = *this;
    // Written with the same four keys that FromJson reads; renaming one on one side only would
    // break the round trip.
    return nlohmann::json{{"PauseTimeScale", detail::WriteField(r.PauseTimeScale)},
                          {"MuteAudioListener", detail::WriteField(r.MuteAudioListener)},
                          {"Geography", detail::WriteField(r.Geography)},
                          {"DeviceIds", detail::WriteField(r.DeviceIds)}};
}

}  // namespace Monetization::Runtime::Configurations
