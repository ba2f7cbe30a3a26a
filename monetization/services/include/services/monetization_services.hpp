#pragma once
// MonetizationServices: the only surface of the monetization runtime the game calls. Six nested
// services (Ads, Analytics, Dispatcher, Internet, Remote, SDK); each operation forwards to the
// runtime manager that serves it. The facade adds only the banner-visibility event, the mapping of
// an analytics category to its event name, and the first-value-wins "Remote_" cache of
// Remote::GetRemoteValueString.
//
// The runtime starts by itself (privacy policy, network, then analytics, ads and consent); calls
// made before a service is up are accepted: ads find no network (HasInterstitial / HasRewarded are
// false, ShowRewarded shows "Video Ad not Available!" when online), analytics events are dropped,
// GetRemoteValue answers from the registered defaults.
//
// All operations are for the main thread except Dispatcher::Add. Every call reaches the current
// app instance (engine::world()).
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "services/atomic_event.hpp"

class MonetizationServices {
public:
    MonetizationServices() = delete;

    class Ads {
    public:
        Ads() = delete;

        enum class BannerStatus : int32_t { Show = 0, Hide = 1, Destroy = 2 };
        static const char* Name(BannerStatus status);

        // Raised after each banner request (ShowBanner / HideBanner / DestroyBanner), on the
        // caller's thread, whether or not a banner exists. Subscription is atomic.
        //   MonetizationServices::Ads::OnBannerVisible.Subscribe([](BannerStatus s) { ... });
        static services::AtomicEvent<BannerStatus> OnBannerVisible;

        static void ShowBanner();
        static void HideBanner();
        static void DestroyBanner();

        // True when the interstitial pause has run out and a started network has one loaded.
        static bool HasInterstitial();
        // Shows an interstitial when the pause has run out and one is loaded; else nothing.
        static void ShowInterstitial(const std::string& placementName);
        // Restarts the pause before the next interstitial.
        static void ExtendInterstitialTime();

        static bool HasRewarded();
        // `onRewarded` runs once, on the main thread, only when the reward is earned. Offline: the
        // long toast "Sorry, No Internet Connection!"; online with no ad: the short toast
        // "Video Ad not Available!"; `onRewarded` does not run in either case.
        static void ShowRewarded(std::function<void()> onRewarded, const std::string& placementName);
        static void ExtendAppOpenTime();

        // The medium rectangle; no event is raised.
        static void ShowMREC();
        static void HideMREC();
        static void DestroyMREC();

        // A rectangle of the picture, bottom-left corner and size.
        struct Area {
            float x = 0, y = 0, width = 0, height = 0;
            bool empty() const { return !(width > 0) || !(height > 0); }
            bool contains(float px, float py) const {
                return !empty() && px >= x && px <= x + width && py >= y && py <= y + height;
            }
            bool operator==(const Area&) const = default;
        };
        // What ads can cover of the 9:16 picture, so the game keeps what the player must touch
        // out of it. Canvas units are those of the 1080x1920 reference canvas (y up); world units
        // those of the main camera (orthographic, 9:16, half-height 8, at its current position).
        struct SafeArea {
            std::string bannerPosition;  // the configured position: "Top", "Bottom", ...
            // The collapsed banner strip's part of the picture: empty when the screen's bar
            // holds the whole strip. An expanded collapsible banner is transient and not in it.
            Area bannerCanvas, bannerWorld;
            // Where the MREC would be shown now (clear of the banner and the buttons on screen).
            Area mrecCanvas, mrecWorld;
        };
        // For the screen the app is drawn on now.
        static SafeArea BannerSafeArea();
        // For a screen of `screenWidth` x `screenHeight` pixels (the buttons on screen now).
        static SafeArea BannerSafeArea(float screenWidth, float screenHeight);
    };

    class Analytics {
    public:
        Analytics() = delete;

        // The member's name is the event name sent.
        enum class AnalyticsType : int32_t { Extras = 0, GameData = 1, Monetization = 2 };
        // "Extras", "GameData" or "Monetization".
        static const char* Name(AnalyticsType type);

        // One event named after `type`, its body the parameters nested as JSON:
        // {"a","b","c"} -> {"a":{"b":"c"}}, {"a","b"} -> {"a":"b"}, {"a"} -> "a". Quotes,
        // backslashes and control characters in a parameter are escaped, so the body is always
        // valid JSON. At least one parameter is required (an empty list sends nothing and logs one
        // line). Dropped silently until analytics has started.
        static void SendEvent(AnalyticsType type, const std::vector<std::string>& parameters);
    };

    class Dispatcher {
    public:
        Dispatcher() = delete;
        // Queues `action` for the main thread during a later frame; safe from any thread.
        static void Add(std::function<void()> action);
    };

    class Internet {
    public:
        Internet() = delete;
        // True unless the device reports no reachability at all (spelled so on purpose).
        static bool IsAvaialble();
        // Offline: shows the no-internet panel (when the remote switch allows it).
        static void ShowPanelIfRequired();
    };

    class Remote {
    public:
        Remote() = delete;

        // Raised on the main thread once the remote fetch of the run has been activated.
        // Subscribing forwards to the remote-configuration front.
        struct FetchCompleteEvent {
            services::SubscriptionId Subscribe(std::function<void()> handler) const;
            void Unsubscribe(services::SubscriptionId id) const;
        };
        static const FetchCompleteEvent OnFetchComplete;

        // Adds or replaces the default for `key` (bool, int, float, std::string ...; a C string
        // is kept as std::string).
        static void AddOrUpdateValue(const std::string& key, std::any value);
        template <class T>
        static void AddOrUpdateValue(const std::string& key, const T& value) {
            if constexpr (std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, std::string>)
                AddOrUpdateValue(key, std::any(std::string(std::string_view(value))));
            else
                AddOrUpdateValue(key, std::any(value));
        }

        // The resolved value of `key`: remote, else the registered default, else T's zero value.
        // Throws std::runtime_error when the key's default was registered with another type.
        template <class T>
        static T GetRemoteValue(const std::string& key) {
            std::any v = GetRemoteValueBoxed(key, typeid(T));
            if (!v.has_value()) return T{};
            return std::any_cast<T>(v);
        }

        // First value wins, for all later runs: a stored "Remote_" + key answers at once;
        // otherwise the remote client's current text is stored and returned (calling
        // `OnValueFetch` first) when it is not empty, else `defaultValue` is stored and returned.
        static std::string GetRemoteValueString(const std::string& key, const std::string& defaultValue,
                                                std::function<void()> OnValueFetch = {});

        static constexpr const char* kCachePrefix = "Remote_";

    private:
        // Empty any: T's zero value.
        static std::any GetRemoteValueBoxed(const std::string& key, const std::type_info& type);
    };

    class SDK {
    public:
        SDK() = delete;

        // A handler added after the privacy policy was accepted (this run or an earlier one) runs
        // at once, inside Subscribe, and is not kept (id 0); otherwise it runs on acceptance.
        struct PolicyAcceptedEvent {
            services::SubscriptionId Subscribe(std::function<void()> handler) const;
            void Unsubscribe(services::SubscriptionId id) const;
        };
        static const PolicyAcceptedEvent OnPolicyAccepted;

        // Runs the runtime's start-up sequence (it also runs by itself at launch).
        static void Initialize();
        // Pushes back the next app-open ad and opens the privacy-policy page.
        static void VisitPrivacyPolicy();
    };
};

// Binds one remote key; a convenience for declaring remote settings as fields.
template <class T>
struct RemoteValue {
    std::string Key;
    explicit RemoteValue(std::string key) : Key(std::move(key)) {}
    T Value() const { return MonetizationServices::Remote::GetRemoteValue<T>(Key); }
    void SetDefault(const T& value) const { MonetizationServices::Remote::AddOrUpdateValue(Key, value); }
};
