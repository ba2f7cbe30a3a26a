/*
 * Small helpers around the store and the ad clients: the switch for logs, the base ad request and
 * the device's advertising id. Each call reads the current state, and nothing is cached here.
 */
#include "monetization/utilities/monetization_constants.hpp"

#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "monetization/utilities/mobile_toast.hpp"

namespace Monetization::Runtime::Utilities {

bool MonetizationConstants::UseLogs() {
    engine::World* w = engine::World::current();
    // Only a stored 1 turns logs on. A missing key reads as 0, so logs are off by default and also
    // without a world.
    return w && w->store().getInt(kUseLogsKey, 0) == 1;
}

void MonetizationConstants::EnableLogs() {
    engine::World* w = engine::World::current();
    if (!w) return;
    MobileToast::Show("Logs Enabled", false);
    w->store().setInt(kUseLogsKey, 1);
    w->store().save();
}

}  // namespace Monetization::Runtime::Utilities

#include "engine/platform/host.hpp"
#include "monetization/configurations/monetization_preferences.hpp"

namespace Monetization::Runtime::Utilities {

clients::gma::AdRequest MonetizationConstants::CreateAdRequest() {
    clients::gma::AdRequest request;
    const bool personalized = Configurations::MonetizationPreferences::PersonalizedAds.Get();
    // The npa extra asks for non-personalized ads, so the preference is inverted: personalized
    // gives "0" and not personalized gives "1". std::string(1, c) makes a string of that one
    // character.
    request.extras.emplace("npa", std::string(1, personalized ? '0' : '1'));
    return request;
}

std::optional<std::string> MonetizationConstants::GetAdvertisingID() {
    engine::World* w = engine::World::current();
    if (!w) return std::nullopt;
    try {
        engine::HostPlatform& host = w->host();
        const engine::JavaObject activity =
            host.javaClass(engine::HostPlatform::kPlayerClass).getStatic("currentActivity").asObject();
        const engine::JavaValue id = host.javaClass("com.quillmarsh.utils.DeviceInfo")
                                         .callStatic("getAdvertisingId", {engine::JavaValue(activity)});
        // A null from Java becomes an empty optional, as do a missing world and an exception, so
        // callers have a single case to handle for no id.
        if (id.isNull()) return std::nullopt;
        return id.asString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace Monetization::Runtime::Utilities
