#pragma once
// AppLovin MAX, reduced to what the runtime calls. Shaped after the published client API: settings
// set before initializing (test devices, verbose logging, main-thread delivery, privacy flags),
// initialize with the SDK configuration, then per format and by ad-unit identifier load, is-ready
// and show with a placement; banners and MRECs created at a position with auto refresh. Events come
// in one listener per format, each with the ad-unit identifier and the ad or error information;
// once main-thread delivery is switched off they all run on the client's own thread.
#include <functional>
#include <string>
#include <vector>

namespace clients::max {

struct SdkConfiguration {
    bool isSuccessfullyInitialized = false;
    std::string countryCode;
};

struct AdInfo {
    std::string adUnitIdentifier;
    std::string format;       // "INTER", "REWARDED", "APPOPEN", "BANNER", "MREC"
    std::string networkName;  // the network that served the impression
    std::string placement;
    double revenue = 0;  // USD
};

struct ErrorInfo {
    int code = 0;
    std::string message;
};

struct Reward {
    std::string label;
    int amount = 0;
};

enum class AdFormat { Interstitial, Rewarded, AppOpen, Banner, MRec };

// The published error codes.
namespace ErrorCode {
constexpr int NO_FILL = 204, UNSPECIFIED = -1, NO_NETWORK = -1009, FULLSCREEN_AD_ALREADY_SHOWING = -23;
}

struct AdListener {
    std::function<void(const std::string& adUnitId, const AdInfo&)> onAdLoaded;
    std::function<void(const std::string& adUnitId, const ErrorInfo&)> onAdLoadFailed;
    std::function<void(const std::string& adUnitId, const AdInfo&)> onAdDisplayed;
    std::function<void(const std::string& adUnitId, const ErrorInfo&, const AdInfo&)> onAdDisplayFailed;
    std::function<void(const std::string& adUnitId, const AdInfo&)> onAdHidden;
    std::function<void(const std::string& adUnitId, const AdInfo&)> onAdClicked;
    std::function<void(const std::string& adUnitId, const AdInfo&)> onAdRevenuePaid;
    // Rewarded ads only.
    std::function<void(const std::string& adUnitId, const Reward&, const AdInfo&)> onAdReceivedReward;
};

enum class BannerPosition { TopCenter, TopLeft, TopRight, Centered, BottomCenter, BottomLeft, BottomRight };

class MaxSdk {
public:
    virtual ~MaxSdk() = default;
    virtual void setTestDeviceAdvertisingIdentifiers(const std::vector<std::string>& ids) = 0;
    virtual void setVerboseLogging(bool enabled) = 0;
    virtual void setInvokeEventsOnMainThread(bool onMain) = 0;
    virtual void setHasUserConsent(bool consent) = 0;
    virtual void setDoNotSell(bool doNotSell) = 0;
    virtual void initializeSdk(std::function<void(const SdkConfiguration&)> onSdkInitialized) = 0;
    virtual bool isInitialized() const = 0;

    // One listener per format for all its units; a later one replaces the earlier.
    virtual void setListener(AdFormat format, AdListener listener) = 0;

    // Interstitial, rewarded and app-open ads.
    virtual void loadAd(AdFormat format, const std::string& adUnitId) = 0;
    virtual bool isAdReady(AdFormat format, const std::string& adUnitId) const = 0;
    virtual void showAd(AdFormat format, const std::string& adUnitId, const std::string& placement) = 0;

    // Banners.
    virtual void createBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void setBannerWidth(const std::string& adUnitId, float width) = 0;
    virtual void setBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                         const std::string& value) = 0;
    virtual void startBannerAutoRefresh(const std::string& adUnitId) = 0;
    virtual void showBanner(const std::string& adUnitId) = 0;
    virtual void hideBanner(const std::string& adUnitId) = 0;
    virtual void destroyBanner(const std::string& adUnitId) = 0;

    // MRECs, at x/y in density-independent pixels.
    virtual void createMRec(const std::string& adUnitId, float x, float y) = 0;
    virtual void updateMRecPosition(const std::string& adUnitId, float x, float y) = 0;
    virtual void startMRecAutoRefresh(const std::string& adUnitId) = 0;
    virtual void stopMRecAutoRefresh(const std::string& adUnitId) = 0;
    virtual void showMRec(const std::string& adUnitId) = 0;
    virtual void hideMRec(const std::string& adUnitId) = 0;
    virtual void destroyMRec(const std::string& adUnitId) = 0;
};

}  // namespace clients::max
