#pragma once
// Sandbox ad networks: AdMob and MAX stand-ins that fill, fail, pay and show like the services,
// driven by the profile's "admob" and "max" sections, and the ad screen both draw on: the one
// full-screen ad that is up (its countdown, reward and close) and the banners and MRECs on
// screen. Every network callback runs on the network's own thread; the screen is acted on from
// the main thread (the window's clicks, the scenario's ad steps) and ticks at the hand-over point.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clients/applovin_max.hpp"
#include "clients/google_mobile_ads.hpp"

namespace clients::sandbox {

class SandboxHub;

// One format's behaviour from the profile ("max": {"interstitial": {...}}).
struct AdFormatProfile {
    double fill = 1.0;      // share of loads that fill, spread evenly over the loads (0..1)
    double latency = 1.0;   // seconds from load to answer
    double revenue = 0.01;  // USD per impression
    int errorCode = 0;      // the no-fill error
    std::string errorMessage;
    std::string showError;    // non-empty: every show fails with this message
    double refresh = 30;      // banners and MRECs: seconds between refreshes
    bool collapsible = true;  // AdMob banners asked to collapse serve collapsible
};

// What the screen shows of a full-screen ad (no callbacks).
struct FullScreenAdView {
    uint64_t id = 0;
    std::string vendor;    // "AdMob" or "AppLovin"
    std::string servedBy;  // the ad source's name
    std::string format;    // "Interstitial", "Rewarded", "AppOpen"
    std::string adUnitId, placement;
    double shownAt = 0, countdown = 0;
    bool rewardEarned = false;
    // Seconds left of the countdown at `now`.
    double remaining(double now) const;
};

struct BannerAdView {
    std::string key;  // vendor + ":" + ad-unit id
    std::string vendor, servedBy, adUnitId;
    std::string kind;              // "Banner", "CollapsibleBanner", "MRec"
    std::string position;          // "Top", "Bottom", ..., or "XY"
    float x = 0, y = 0;            // MREC coordinates (dp) for "XY"
    int width = 320, height = 50;  // -1 width: the screen's width
    bool loaded = false, visible = false, expanded = false;
};

class SandboxAdScreen {
public:
    struct Actions {
        std::function<void()> earned, closed, clicked;
    };
    // Puts a full-screen ad up; false when one is up already.
    bool present(FullScreenAdView view, Actions actions);
    std::optional<FullScreenAdView> fullScreen() const;
    // Closes the ad up (main thread); the reward counts only once the countdown has run out.
    bool close();
    bool click();
    // Hand-over point: the countdown running out earns a rewarded ad's reward; an ad left up past
    // `autoClose` seconds (when set) closes itself.
    void tick(double now, std::optional<double> autoClose);

    void putBanner(BannerAdView view, Actions actions);
    void removeBanner(const std::string& key);
    std::vector<BannerAdView> banners() const;
    // The user collapses an expanded banner / clicks a banner or MREC (main thread).
    bool collapseBanner(const std::string& key);
    bool clickBanner(const std::string& key);
    bool updateBanner(const std::string& key, const std::function<void(BannerAdView&)>& change);

    // Ads shown so far, by format ("Interstitial": 2).
    std::map<std::string, int> shownCounts() const;

private:
    mutable std::mutex mutex_;
    std::optional<FullScreenAdView> up_;
    Actions upActions_;
    uint64_t nextId_ = 1;
    std::map<std::string, BannerAdView> banners_;
    std::map<std::string, Actions> bannerActions_;
    std::map<std::string, int> shown_;
    double now_ = 0;
};

// The AdMob stand-in.
class SandboxMobileAds : public gma::MobileAds, public std::enable_shared_from_this<SandboxMobileAds> {
public:
    explicit SandboxMobileAds(SandboxHub& hub) : hub_(hub) {}
    void setRequestConfiguration(const gma::RequestConfiguration& configuration) override;
    void setIosAppPauseOnBackground(bool pause) override;
    void setDeliverEventsOnMainThread(bool onMain) override;
    void initialize(std::function<void(const gma::InitializationStatus&)> onComplete) override;
    void loadInterstitial(const std::string& adUnitId, const gma::AdRequest& request,
                          gma::AdLoadCallback<gma::FullScreenAd> callback) override;
    void loadRewarded(const std::string& adUnitId, const gma::AdRequest& request,
                      gma::AdLoadCallback<gma::FullScreenAd> callback) override;
    void loadAppOpen(const std::string& adUnitId, const gma::AdRequest& request,
                     gma::AdLoadCallback<gma::FullScreenAd> callback) override;
    std::shared_ptr<gma::BannerView> createBannerView(const std::string& adUnitId, gma::AdSize size,
                                                      gma::AdPosition position) override;

    SandboxHub& hub() { return hub_; }
    bool started() const;
    std::optional<gma::RequestConfiguration> requestConfiguration() const;
    // The requests of every load so far, in order.
    std::vector<gma::AdRequest> requests() const;
    // Whether the next load of `format` ("interstitial", ...) fills; counts the load.
    bool nextFills(const std::string& format);

private:
    void load(gma::AdKind kind, const std::string& adUnitId, const gma::AdRequest& request,
              gma::AdLoadCallback<gma::FullScreenAd> callback);
    SandboxHub& hub_;
    mutable std::mutex mutex_;
    bool started_ = false;
    std::optional<gma::RequestConfiguration> configuration_;
    std::vector<gma::AdRequest> requests_;
    std::map<std::string, int> loads_;
};

// The MAX stand-in.
class SandboxMax : public max::MaxSdk, public std::enable_shared_from_this<SandboxMax> {
public:
    explicit SandboxMax(SandboxHub& hub) : hub_(hub) {}
    void setTestDeviceAdvertisingIdentifiers(const std::vector<std::string>& ids) override;
    void setVerboseLogging(bool enabled) override;
    void setInvokeEventsOnMainThread(bool onMain) override;
    void setHasUserConsent(bool consent) override;
    void setDoNotSell(bool doNotSell) override;
    void initializeSdk(std::function<void(const max::SdkConfiguration&)> onSdkInitialized) override;
    bool isInitialized() const override;
    void setListener(max::AdFormat format, max::AdListener listener) override;
    void loadAd(max::AdFormat format, const std::string& adUnitId) override;
    bool isAdReady(max::AdFormat format, const std::string& adUnitId) const override;
    void showAd(max::AdFormat format, const std::string& adUnitId, const std::string& placement) override;
    void createBanner(const std::string& adUnitId, max::BannerPosition position) override;
    void setBannerWidth(const std::string& adUnitId, float width) override;
    void setBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                 const std::string& value) override;
    void startBannerAutoRefresh(const std::string& adUnitId) override;
    void showBanner(const std::string& adUnitId) override;
    void hideBanner(const std::string& adUnitId) override;
    void destroyBanner(const std::string& adUnitId) override;
    void createMRec(const std::string& adUnitId, float x, float y) override;
    void updateMRecPosition(const std::string& adUnitId, float x, float y) override;
    void startMRecAutoRefresh(const std::string& adUnitId) override;
    void stopMRecAutoRefresh(const std::string& adUnitId) override;
    void showMRec(const std::string& adUnitId) override;
    void hideMRec(const std::string& adUnitId) override;
    void destroyMRec(const std::string& adUnitId) override;

    std::vector<std::string> testDevices() const;
    bool hasUserConsent() const;
    bool doNotSell() const;

private:
    struct View {
        bool banner = true;
        std::string position;
        float x = 0, y = 0;
        int width = 320;
        std::map<std::string, std::string> extras;
        bool refreshing = false;
        uint64_t generation = 0;
    };
    void refreshView(const std::string& adUnitId, bool banner, uint64_t generation);
    // Banners and MRECs are both views on the ad screen: `call` names the client call traced.
    void showView(const char* call, const std::string& adUnitId);
    void hideView(const char* call, const std::string& adUnitId);
    void destroyView(const char* call, const std::string& adUnitId);
    max::AdListener listener(max::AdFormat format) const;
    SandboxHub& hub_;
    mutable std::mutex mutex_;
    bool initialized_ = false, consent_ = false, doNotSell_ = false;
    std::vector<std::string> testDevices_;
    std::map<int, max::AdListener> listeners_;
    std::map<std::pair<int, std::string>, max::AdInfo> ready_;
    std::set<std::pair<int, std::string>> loading_;
    std::map<std::string, View> views_;  // banners and MRECs by ad-unit id
    std::map<std::string, int> loads_;
    uint64_t nextGeneration_ = 1;
};

// "interstitial", "rewarded", "appOpen", "banner", "mrec"
AdFormatProfile FormatProfile(const SandboxHub& hub, const char* vendor, const std::string& format);
// Even spreading of `fill` over loads, the first load filling whenever fill > 0: load n (from 0)
// fills when ceil((n + 1) * fill) > ceil(n * fill).
bool FillsAt(double fill, int n);

}  // namespace clients::sandbox
