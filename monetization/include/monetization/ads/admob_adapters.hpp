#pragma once
// The AdMob adapters: the network's start-up and its units. Every client callback is moved to the
// main thread before it touches a unit or the ads manager.
#include <memory>
#include <string>

#include "clients/google_mobile_ads.hpp"
#include "monetization/ads/ad_network_controller.hpp"
#include "monetization/ads/app_open_ad_unit.hpp"
#include "monetization/ads/banner_ad_unit.hpp"
#include "monetization/ads/intersitial_ad_unit.hpp"
#include "monetization/ads/rewarded_ad_unit.hpp"

namespace Monetization::Runtime::Ads {

class AdNetworkAdmob : public IAdNetworkService {
public:
    void Initialize(const std::string& appID, std::function<void()> onInitialized) override;

private:
    // Kept as a member so that the action can outlive the Initialize call that passed it in.
    std::function<void()> callback;
};

// Calling shared_from_this on an instance that no shared_ptr owns throws std::bad_weak_ptr, so a
// unit placed on the stack or in a unique_ptr cannot hand out references to itself.
class AdmobInterstitial : public IntersitialAdUnit, public std::enable_shared_from_this<AdmobInterstitial> {
public:
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    void LoadInterstitial() override;
    void ShowInterstitial(const std::string& placementName) override;
    bool HasInterstitial(bool doRequest) override;

private:
    void OnLoaded(std::shared_ptr<clients::gma::FullScreenAd> ad);
    std::shared_ptr<clients::gma::FullScreenAd> interstitialAd;
};

class AdmobRewarded : public RewardedAdUnit, public std::enable_shared_from_this<AdmobRewarded> {
public:
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    void LoadRewarded() override;
    void ShowRewarded(const std::string& placementName, std::function<void()> onRewardedCallback) override;
    bool HasRewarded(bool doRequest) override;

private:
    void OnLoaded(std::shared_ptr<clients::gma::FullScreenAd> ad);
    std::shared_ptr<clients::gma::FullScreenAd> rewardedAd;
};

class AdmobAppOpen : public AppOpenAdUnit, public std::enable_shared_from_this<AdmobAppOpen> {
public:
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    void LoadAppOpen() override;
    void ShowAppOpen(const std::string& placementName) override;
    bool HasAppOpen(bool doRequest) override;
    bool IsLoading() const { return isLoadingAd; }

private:
    void OnLoadResult(std::shared_ptr<clients::gma::FullScreenAd> ad);
    void Destroy();
    // Tracks a load apart from appOpenAd, because a null ad alone cannot tell "nothing requested"
    // from "still loading".
    bool isLoadingAd = false;
    std::shared_ptr<clients::gma::FullScreenAd> appOpenAd;
};

class AdmobCollapsibleBanner : public BannerAdUnit, public std::enable_shared_from_this<AdmobCollapsibleBanner> {
public:
    AdFormat AdType() const override { return AdFormat::CollapsibleBanner; }
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    bool HasBanner() override;
    void ShowBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;
    bool IsCollapsible() const { return isCollapsible; }
    bool BannerFlag() const { return bannerFlag; }
    bool HeldForAppOpen() const { return heldForAppOpen; }

protected:
    void LoadBanner() override;

private:
    void OnLoaded();
    // A loaded banner finds its place: shown when wanted, held for the resume when hidden for an
    // app-open ad, destroyed for the run when the game hid the banners.
    void Settle();
    // Takes the slot as a load that lands while wanted: expanded, it hides the others; otherwise
    // it hands back to MAX after 3 s.
    void Present();
    void OnFailed(const clients::gma::LoadAdError& error);
    void OnCollapsed();
    void HideBannerWithDelay();
    std::shared_ptr<clients::gma::BannerView> bannerView;
    bool isCollapsible = false;
    bool bannerFlag = false;
    bool heldForAppOpen = false;  // loaded while hidden for an app-open ad; shown at the resume
};

// A plain adaptive banner; not registered by the ads manager.
class AdmobBanner : public BannerAdUnit, public std::enable_shared_from_this<AdmobBanner> {
public:
    void Initialize(const std::string& id) override;
    std::string InspectorState() const override;
    bool HasBanner() override;
    void ShowBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;

protected:
    void LoadBanner() override;

private:
    std::shared_ptr<clients::gma::BannerView> bannerView;
};

}  // namespace Monetization::Runtime::Ads
