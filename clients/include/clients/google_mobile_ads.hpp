#pragma once
// Google Mobile Ads, reduced to what the runtime calls. Shaped after the Android client API:
// MobileAds.initialize with a completion, a request configuration, ad requests with network extras,
// static loads of full-screen ads with a load callback, ad objects with full-screen content
// callbacks and a paid-event listener, and banner views. Like the real SDK once main-thread delivery
// is switched off, every callback runs on the client's own thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clients::gma {

struct AdRequest {
    // Network extras ("npa" = "1" for non-personalized ads, "collapsible" = "top"/"bottom").
    std::map<std::string, std::string> extras;
};

struct RequestConfiguration {
    static constexpr int TAG_FOR_CHILD_DIRECTED_TREATMENT_FALSE = 0;
    static constexpr int TAG_FOR_UNDER_AGE_OF_CONSENT_FALSE = 0;
    static constexpr int TAG_UNSPECIFIED = -1;
    int tagForChildDirectedTreatment = TAG_UNSPECIFIED;
    int tagForUnderAgeOfConsent = TAG_UNSPECIFIED;
    std::vector<std::string> testDeviceIds;
};

struct AdError {
    int code = 0;
    std::string message;
    std::string domain = "com.google.android.gms.ads";
    // "Code: 3, Message: No fill., Domain: com.google.android.gms.ads"
    std::string toString() const;
};
using LoadAdError = AdError;

struct AdValue {
    static constexpr int PRECISION_UNKNOWN = 0, PRECISION_ESTIMATED = 1, PRECISION_PUBLISHER_PROVIDED = 2,
                         PRECISION_PRECISE = 3;
    int64_t valueMicros = 0;
    std::string currencyCode = "USD";
    int precisionType = PRECISION_UNKNOWN;
};

struct RewardItem {
    std::string type;
    int amount = 0;
};

struct InitializationStatus {
    // Adapter name -> ready.
    std::map<std::string, bool> adapterStatusMap;
};

struct FullScreenContentCallback {
    std::function<void()> onAdShowedFullScreenContent;
    std::function<void()> onAdDismissedFullScreenContent;
    std::function<void(const AdError&)> onAdFailedToShowFullScreenContent;
    std::function<void()> onAdClicked;
    std::function<void()> onAdImpression;
};
// A paid event; the value is absent when the network sent none.
using OnPaidEventListener = std::function<void(const std::optional<AdValue>&)>;

enum class AdKind { Interstitial, Rewarded, AppOpen };

// A loaded interstitial, rewarded or app-open ad.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual AdKind kind() const = 0;
    virtual std::string getAdUnitId() const = 0;
    // False once shown or destroyed.
    virtual bool canShow() const = 0;
    virtual void setFullScreenContentCallback(FullScreenContentCallback callback) = 0;
    virtual void setOnPaidEventListener(OnPaidEventListener listener) = 0;
    // Interstitial and app-open ads.
    virtual void show() = 0;
    // Rewarded ads: the earned-reward callback runs when the user has watched enough.
    virtual void show(std::function<void(const RewardItem&)> onUserEarnedReward) = 0;
    virtual void destroy() = 0;
};

struct AdSize {
    static constexpr int FULL_WIDTH = -1;
    int width = 320;
    int height = 50;
    bool adaptive = false;
    static AdSize Banner() { return {320, 50, false}; }
    // The anchored adaptive size for the current orientation; FULL_WIDTH for the screen's width.
    static AdSize AnchoredAdaptive(int width) { return {width, 50, true}; }
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdListener {
    std::function<void()> onAdLoaded;
    std::function<void(const LoadAdError&)> onAdFailedToLoad;
    std::function<void()> onAdClicked;
    std::function<void()> onAdOpened;
    // The expanded collapsible banner was collapsed.
    std::function<void()> onAdClosed;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual std::string getAdUnitId() const = 0;
    virtual void setAdListener(AdListener listener) = 0;
    virtual void setOnPaidEventListener(OnPaidEventListener listener) = 0;
    virtual void loadAd(const AdRequest& request) = 0;
    // A loaded view comes on screen by itself unless hidden.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    // Whether the served banner can expand.
    virtual bool isCollapsible() const = 0;
};

template <class Ad>
using AdLoadCallback = std::function<void(std::shared_ptr<Ad> ad, const std::optional<LoadAdError>& error)>;

class MobileAds {
public:
    virtual ~MobileAds() = default;
    virtual void setRequestConfiguration(const RequestConfiguration& configuration) = 0;
    virtual void setIosAppPauseOnBackground(bool pause) = 0;
    // false: events and load completions arrive on the client's own thread.
    virtual void setDeliverEventsOnMainThread(bool onMain) = 0;
    virtual void initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;

    virtual void loadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                  AdLoadCallback<FullScreenAd> callback) = 0;
    virtual void loadRewarded(const std::string& adUnitId, const AdRequest& request,
                              AdLoadCallback<FullScreenAd> callback) = 0;
    virtual void loadAppOpen(const std::string& adUnitId, const AdRequest& request,
                             AdLoadCallback<FullScreenAd> callback) = 0;
    virtual std::shared_ptr<BannerView> createBannerView(const std::string& adUnitId, AdSize size,
                                                         AdPosition position) = 0;
};

// The published error codes of ad loads.
namespace ErrorCode {
constexpr int INTERNAL_ERROR = 0, INVALID_REQUEST = 1, NETWORK_ERROR = 2, NO_FILL = 3;
}

}  // namespace clients::gma
