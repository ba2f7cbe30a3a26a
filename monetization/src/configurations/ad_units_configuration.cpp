/*
 * Converts the ad unit settings to and from JSON and looks up the ad unit for a given format.
 * AdUnitsConfiguration::FromJson reads the top-level fields and passes each nested object to its
 * own FromJson. Errors raised inside a nested record gain the name of the enclosing field on the
 * way up, so the final message holds the path to the bad value. ToJson walks the same tree in the
 * other direction and must use the same key names.
 */
#include "monetization/configurations/ad_units_configuration.hpp"

#include "monetization/configurations/configuration_loader.hpp"

namespace Monetization::Runtime::Configurations {

namespace {
// Nested records are read with the field's name in front of any error.
template <class R>
void ReadRecord(const nlohmann::json& j, const char* name, R& out) {
    auto it = j.find(name);
    // A missing record leaves out with the values it already had.
    if (it == j.end()) return;
    try {
        out = R::FromJson(*it);
    } catch (const engine::FieldError& e) {
        // Prefixes build up from the inside out: a bad AdType in the third Admob unit yields a
        // message starting with "Admob.AdUnitsInfo[2].".
        throw engine::FieldError(std::string(name) + "." + e.what());
    }
}
}  // namespace

AdUnitsConfiguration::BannerInfo AdUnitsConfiguration::BannerInfo::FromJson(const nlohmann::json& j) {
    BannerInfo r;
    detail::ReadField(j, "bannerSize", r.bannerSize);
    detail::ReadField(j, "BannerPosition", r.BannerPosition);
    detail::ReadField(j, "MrecPosition", r.MrecPosition);
    return r;
}

nlohmann::json AdUnitsConfiguration::BannerInfo::ToJson() const {
    return nlohmann::json{{"bannerSize", detail::WriteField(bannerSize)},
                          {"BannerPosition", detail::WriteField(BannerPosition)},
                          {"MrecPosition", detail::WriteField(MrecPosition)}};
}

AdUnitsConfiguration::AdUnitIdInfo AdUnitsConfiguration::AdUnitIdInfo::FromJson(const nlohmann::json& j) {
    AdUnitIdInfo r;
    detail::ReadField(j, "AdType", r.AdType);
    detail::ReadField(j, "AdUnitId", r.AdUnitId);
    return r;
}

nlohmann::json AdUnitsConfiguration::AdUnitIdInfo::ToJson() const {
    return nlohmann::json{{"AdType", detail::WriteField(AdType)}, {"AdUnitId", AdUnitId}};
}

// The first entry with a matching format wins, so later duplicates are never returned.
bool AdUnitsConfiguration::AdNetworkInfo::TryGetAdUnitInfo(Ads::AdFormat type, AdUnitIdInfo& adUnitId) const {
    for (const AdUnitIdInfo& info : AdUnitsInfo) {
        if (info.AdType == type) {
            adUnitId = info;
            return true;
        }
    }
    // Cleared on failure, so the caller does not keep an ad unit from an earlier lookup.
    adUnitId = AdUnitIdInfo{};
    return false;
}

AdUnitsConfiguration::AdNetworkInfo AdUnitsConfiguration::AdNetworkInfo::FromJson(const nlohmann::json& j) {
    AdNetworkInfo r;
    detail::ReadField(j, "AppKey", r.AppKey);
    auto it = j.find("AdUnitsInfo");
    // A missing or null list means no ad units; any other value that is not an array is an error.
    if (it != j.end() && !it->is_null()) {
        if (!it->is_array()) throw engine::FieldError("AdUnitsInfo: expected an array, got " + it->dump());
        for (size_t i = 0; i < it->size(); ++i) {
            try {
                r.AdUnitsInfo.push_back(AdUnitIdInfo::FromJson((*it)[i]));
            } catch (const engine::FieldError& e) {
                // The index counts from 0, as in the JSON array.
                throw engine::FieldError("AdUnitsInfo[" + std::to_string(i) + "]." + e.what());
            }
        }
    }
    return r;
}

nlohmann::json AdUnitsConfiguration::AdNetworkInfo::ToJson() const {
    // Created as an array so that an empty list is written as [] and not as null.
    nlohmann::json units = nlohmann::json::array();
    for (const auto& u : AdUnitsInfo) units.push_back(u.ToJson());
    return nlohmann::json{{"AppKey", AppKey}, {"AdUnitsInfo", std::move(units)}};
}

AdUnitsConfiguration AdUnitsConfiguration::FromJson(const nlohmann::json& j) {
    // Checked first so that a wrong root value fails with a clear message before any field is
    // read.
    if (!j.is_object()) throw engine::FieldError("expected an object, got " + j.dump());
    AdUnitsConfiguration r;
    detail::ReadField(j, "ShowAppopenOnLoad", r.ShowAppopenOnLoad);
    detail::ReadField(j, "TestAds", r.TestAds);
    ReadRecord(j, "BannerSettings", r.BannerSettings);
    ReadRecord(j, "Applovin", r.Applovin);
    ReadRecord(j, "Admob", r.Admob);
    return r;
}

nlohmann::json AdUnitsConfiguration::ToJson() const {
    return nlohmann::json{{"ShowAppopenOnLoad", ShowAppopenOnLoad},
                          {"TestAds", TestAds},
                          {"BannerSettings", BannerSettings.ToJson()},
                          {"Applovin", Applovin.ToJson()},
                          {"Admob", Admob.ToJson()}};
}

}  // namespace Monetization::Runtime::Configurations
