#pragma once
// The AppLovin MAX adapters: the network's start-up and its five units. MAX keeps the loaded ads;
// the units ask it by identifier. Every client event is moved to the main thread before it
// touches a unit or the ads manager.
#include <memory>
#include <string>

#include "clients/ad_layout.hpp"
#include "clients/applovin_max.hpp"
#include "monetization/ads/ad_network_controller.hpp"
#include "monetization/ads/app_open_ad_unit.hpp"
#include "monetization/ads/banner_ad_unit.hpp"
#include "monetization/ads/intersitial_ad_unit.hpp"
#include "monetization/ads/mrec_ad_unit.hpp"
#include "monetization/ads/rewarded_ad_unit.hpp"

namespace Monetization::Runtime::Ads {

class AdNetworkAppLovin : public IAdNetworkService {
public:
    void Initialize(const std::string& appID, std::function<void()> onInitialized) override;

private:
    std::function<void()> callback;
};

class ApplovinInterstitial : public IntersitialAdUnit, public std::enable_shared_from_this<ApplovinInterstitial> {
public:
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    void LoadInterstitial() override;
    void ShowInterstitial(const std::string& placementName) override;
    bool HasInterstitial(bool doRequest) override;
    int RetryAttempt() const { return retryAttempt; }
    // Seconds until the scheduled retry (0 when none is pending).
    double NextRetryIn() const;

private:
    void ListenEvents();
    // The interstitial is the one unit here with retry state of its own.
    int retryAttempt = 0;
    // Negative while no retry has ever been scheduled. It is a point in time, whereas NextRetryIn
    // gives a remainder: a retry due at 12.0 and asked about at 10.5 has 1.5 seconds left.
    double retryDue_ = -1;  // unscaled time of the pending retry
};

class ApplovinRewarded : public RewardedAdUnit, public std::enable_shared_from_this<ApplovinRewarded> {
public:
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    void LoadRewarded() override;
    void ShowRewarded(const std::string& placementName, std::function<void()> onRewardedCallback) override;
    bool HasRewarded(bool doRequest) override;
    bool RequestAdOnFail() const { return requestAdOnFail; }

private:
    void ListenEvents();
    // Starts true; outside code can read it but not change it.
    bool requestAdOnFail = true;
};

// Has no loading flag, unlike the AdMob app-open unit; its only flags are the two inherited from
// AppOpenAdUnit.
class ApplovinAppopen : public AppOpenAdUnit, public std::enable_shared_from_this<ApplovinAppopen> {
public:
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    void LoadAppOpen() override;
    void ShowAppOpen(const std::string& placementName) override;
    bool HasAppOpen(bool doRequest) override;

private:
    void ListenEvents();
};

class ApplovinBanner : public BannerAdUnit, public std::enable_shared_from_this<ApplovinBanner> {
public:
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    bool HasBanner() override;
    void ShowBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;
    bool IsCreated() const { return isCreated; }

protected:
    void LoadBanner() override;

private:
    void ListenEvents();
    bool isCreated = false;
};

class ApplovinMRec : public MRecAdUnit, public std::enable_shared_from_this<ApplovinMRec> {
public:
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    bool HasMRec() override;
    void ShowMRec() override;
    void HideMRec() override;
    // Public here, while the banner's LoadBanner is protected, so callers may start an MREC load
    // directly.
    void LoadMRec() override;
    void DestroyMRec() override;
    bool IsCreated() const { return isCreated; }

private:
    void ListenEvents();
    // Where the layout puts the MREC on the screen now (dp from the screen's top-left corner).
    static clients::ad_layout::DpPoint PlaceNow();
    bool isCreated = false;
    clients::ad_layout::DpPoint placedAt;  // where the MREC was created or last moved
};

}  // namespace Monetization::Runtime::Ads
