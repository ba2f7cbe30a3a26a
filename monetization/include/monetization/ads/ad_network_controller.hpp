#pragma once
// One ad network as the ads manager sees it: its units in serving order, its entry of the ad-units
// configuration and the service that starts it. Until the network reports its start the manager
// skips it; then every unit with an identifier in the entry is handed it.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "monetization/ads/ad_unit.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"

namespace Monetization::Runtime::Ads {

class IAdNetworkService {
public:
    virtual ~IAdNetworkService() = default;
    // Starts the network's client; `onInitialized` runs on the main thread once it has started
    // (never, when it does not start).
    virtual void Initialize(const std::string& appID, std::function<void()> onInitialized) = 0;
};

namespace detail {
// "Monetization.Runtime.Ads.MRecAdUnit" for the warning of a missing unit.
void WarnNoUnit(const char* className);
}  // namespace detail

class IntersitialAdUnit;
class RewardedAdUnit;
class AppOpenAdUnit;
class BannerAdUnit;
class MRecAdUnit;

namespace detail {
template <class T>
constexpr const char* UnitClassName() {
    if constexpr (std::is_same_v<T, IntersitialAdUnit>)
        return "Monetization.Runtime.Ads.IntersitialAdUnit";
    else if constexpr (std::is_same_v<T, RewardedAdUnit>)
        return "Monetization.Runtime.Ads.RewardedAdUnit";
    else if constexpr (std::is_same_v<T, AppOpenAdUnit>)
        return "Monetization.Runtime.Ads.AppOpenAdUnit";
    else if constexpr (std::is_same_v<T, BannerAdUnit>)
        return "Monetization.Runtime.Ads.BannerAdUnit";
    else if constexpr (std::is_same_v<T, MRecAdUnit>)
        return "Monetization.Runtime.Ads.MRecAdUnit";
    else
        return "Monetization.Runtime.Ads.AdUnit";
}
}  // namespace detail

class AdNetworkController : public std::enable_shared_from_this<AdNetworkController> {
public:
    AdNetworkController(std::vector<std::shared_ptr<AdUnit>> adUnits, std::shared_ptr<IAdNetworkService> network,
                        Configurations::AdUnitsConfiguration::AdNetworkInfo info);

    bool IsInitialized() const { return isInitialized_; }
    void Initialize();
    // The start-up callback (main thread).
    void OnCompelete();

    // The first unit that is a T, configured or not (null, with a platform-log warning, if none).
    template <class T>
    T* GetAdType() const {
        for (const auto& u : adUnits_)
            if (auto* t = dynamic_cast<T*>(u.get())) return t;
        detail::WarnNoUnit(detail::UnitClassName<T>());
        return nullptr;
    }
    // Appends every configured unit that is a T, in array order.
    template <class T>
    void TryGetAdTypes(std::vector<T*>& result) const {
        for (const auto& u : adUnits_)
            if (auto* t = dynamic_cast<T*>(u.get()); t && !t->IsAdUnitEmpty()) result.push_back(t);
    }
    const std::vector<std::shared_ptr<AdUnit>>& Units() const { return adUnits_; }
    const Configurations::AdUnitsConfiguration::AdNetworkInfo& Info() const { return adUnitInfo_; }

private:
    bool isInitialized_ = false;
    std::vector<std::shared_ptr<AdUnit>> adUnits_;
    Configurations::AdUnitsConfiguration::AdNetworkInfo adUnitInfo_;
    std::shared_ptr<IAdNetworkService> adNetwork_;
};

}  // namespace Monetization::Runtime::Ads
