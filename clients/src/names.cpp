/*
 * Turns the clients' enum values into fixed names, and an attribution and an ad error into text.
 * The functions share no state and can be called in any order. Names are returned as string
 * literals, so callers may keep the pointers and must not free them. A number that matches no
 * enumerator still gets a name and never a null pointer.
 */
#include <nlohmann/json.hpp>

#include "clients/adjust.hpp"
#include "clients/appmetrica.hpp"
#include "clients/firebase_app.hpp"
#include "clients/firebase_remote_config.hpp"
#include "clients/google_mobile_ads.hpp"
#include "clients/ump.hpp"

namespace clients {

const char* firebase::AvailabilityName(Availability a) {
    // Without a default label a compiler can warn when an enumerator is added and not handled
    // here. The return after the switch serves values outside the enum.
    switch (a) {
        case kAvailabilityAvailable:
            return "Available";
        case kAvailabilityUnavailableDisabled:
            return "UnavailableDisabled";
        case kAvailabilityUnavailableInvalid:
            return "UnavailableInvalid";
        case kAvailabilityUnavailableMissing:
            return "UnavailableMissing";
        case kAvailabilityUnavailablePermissions:
            return "UnavailablePermissions";
        case kAvailabilityUnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case kAvailabilityUnavailableUpdating:
            return "UnavailableUpdating";
        case kAvailabilityUnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

const char* firebase::remote_config::ValueSourceName(ValueSource s) {
    switch (s) {
        case kValueSourceStaticValue:
            return "StaticValue";
        case kValueSourceRemoteValue:
            return "RemoteValue";
        case kValueSourceDefaultValue:
            return "DefaultValue";
    }
    // A value outside the enum reads as a static value, the same name as the first case.
    return "StaticValue";
}

const char* firebase::remote_config::LastFetchStatusName(LastFetchStatus s) {
    switch (s) {
        case kLastFetchStatusSuccess:
            return "Success";
        case kLastFetchStatusFailure:
            return "Failure";
        case kLastFetchStatusPending:
            return "Pending";
    }
    // An unlisted status is reported as still pending and so as neither success nor failure.
    return "Pending";
}

const char* appmetrica::AdTypeName(AdType t) {
    switch (t) {
        case AdType::Unknown:
            return "Unknown";
        case AdType::Native:
            return "Native";
        case AdType::Banner:
            return "Banner";
        case AdType::Rewarded:
            return "Rewarded";
        case AdType::Interstitial:
            return "Interstitial";
        case AdType::Mrec:
            return "Mrec";
        case AdType::Other:
            return "Other";
    }
    return "Other";
}

const char* appmetrica::ExternalAttributionSourceName(ExternalAttributionSource s) {
    switch (s) {
        case ExternalAttributionSource::Adjust:
            return "Adjust";
        case ExternalAttributionSource::AppsFlyer:
            return "AppsFlyer";
        case ExternalAttributionSource::Kochava:
            return "Kochava";
        case ExternalAttributionSource::Tenjin:
            return "Tenjin";
        case ExternalAttributionSource::Airbridge:
            return "Airbridge";
        case ExternalAttributionSource::Singular:
            return "Singular";
    }
    // An unlisted source cannot be told apart from Adjust in the result.
    return "Adjust";
}

const char* adjust::AdjustEnvironmentName(AdjustEnvironment e) {
    // Only Production gives "production"; whatever else the enum holds reads as "sandbox". These
    // names are in lower case, unlike those above.
    return e == AdjustEnvironment::Production ? "production" : "sandbox";
}

// Uses ordered_json so that the keys appear in the order of the put calls; plain json would sort
// them by name. Empty fields are left out: with only Network "n1" and Campaign "c1" set, the
// result is {"network":"n1","campaign":"c1"}, and with nothing set it is {}. The dump throws if a
// text is not valid UTF-8.
std::string adjust::AdjustAttribution::ToJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    auto put = [&](const char* k, const std::string& v) {
        if (!v.empty()) j[k] = v;
    };
    put("trackerToken", TrackerToken);
    put("trackerName", TrackerName);
    put("network", Network);
    put("campaign", Campaign);
    put("adgroup", Adgroup);
    put("creative", Creative);
    put("clickLabel", ClickLabel);
    return j.dump();
}

}  // namespace clients

const char* clients::ump::DebugGeographyName(DebugGeography g) {
    switch (g) {
        case DebugGeography::DEBUG_GEOGRAPHY_EEA:
            return "EEA";
        case DebugGeography::DEBUG_GEOGRAPHY_OTHER:
            return "OTHER";
        // Leaves the switch to share the last return, so the disabled setting and an unlisted
        // value give the same name.
        case DebugGeography::DEBUG_GEOGRAPHY_DISABLED:
            break;
    }
    return "DISABLED";
}

// The parts are joined without escaping, so a comma in the message looks like a separator. Code 3
// with message "m" and domain "d" gives "Code: 3, Message: m, Domain: d".
std::string clients::gma::AdError::toString() const {
    return "Code: " + std::to_string(code) + ", Message: " + message + ", Domain: " + domain;
}
