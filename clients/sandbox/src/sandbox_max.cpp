/*
 * Plays the AppLovin MAX SDK from a profile: calls are recorded in the trace and answered later by
 * callbacks on the hub's "max" thread. Full-screen ads go through loadAd(), which puts a filled ad
 * into ready_, and showAd(), which uses it up and presents it on the hub's ad screen; loads are
 * ignored until initializeSdk() has completed. Banners and MRecs are kept in views_ and live by
 * refreshView(), which schedules its own next run until the view is stopped, replaced or
 * destroyed. mutex_ guards the client's state and is released before listeners are called.
 */
#include <cmath>

#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_ads.hpp"
#include "sandbox_ad_names.hpp"
#include "sandbox_ad_network.hpp"

namespace clients::sandbox {

void SandboxMax::setTestDeviceAdvertisingIdentifiers(const std::vector<std::string>& ids) {
    hub_.record("client_call", "max", {{"call", "setTestDeviceAdvertisingIdentifiers"}, {"ids", ids}});
    std::lock_guard lock(mutex_);
    testDevices_ = ids;
}
void SandboxMax::setVerboseLogging(bool enabled) {
    hub_.record("client_call", "max", {{"call", "setVerboseLogging"}, {"value", enabled}});
}
void SandboxMax::setInvokeEventsOnMainThread(bool onMain) {
    hub_.record("client_call", "max", {{"call", "setInvokeEventsOnMainThread"}, {"value", onMain}});
}
void SandboxMax::setHasUserConsent(bool consent) {
    hub_.record("client_call", "max", {{"call", "setHasUserConsent"}, {"value", consent}});
    std::lock_guard lock(mutex_);
    consent_ = consent;
}
void SandboxMax::setDoNotSell(bool value) {
    hub_.record("client_call", "max", {{"call", "setDoNotSell"}, {"value", value}});
    std::lock_guard lock(mutex_);
    doNotSell_ = value;
}

// With "start" set to "never" no callback is scheduled and this call leaves the client
// uninitialized. Otherwise the flag is set before the callback runs, so the game may call loadAd()
// from inside it.
void SandboxMax::initializeSdk(std::function<void(const max::SdkConfiguration&)> onSdkInitialized) {
    hub_.record("client_call", "max", {{"call", "initializeSdk"}});
    if (hub_.setting(kMax, "start", "success") == "never") return;
    auto self = shared_from_this();
    hub_.deliver("max", hub_.delay(kMax, "startDelay", 0.5), [self, onSdkInitialized] {
        {
            std::lock_guard lock(self->mutex_);
            self->initialized_ = true;
        }
        self->hub_.record("client_callback", "max", {{"callback", "onSdkInitialized"}});
        if (onSdkInitialized) onSdkInitialized(max::SdkConfiguration{true, "US"});
    });
}

bool SandboxMax::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void SandboxMax::setListener(max::AdFormat format, max::AdListener l) {
    std::lock_guard lock(mutex_);
    listeners_[static_cast<int>(format)] = std::move(l);
}

// Returns a copy so the caller can invoke it without holding mutex_; a listener may then call back
// into this client. A format without a listener gives an empty one, which is why each callback is
// tested before it is called.
max::AdListener SandboxMax::listener(max::AdFormat format) const {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(static_cast<int>(format));
    return it == listeners_.end() ? max::AdListener{} : it->second;
}

// Fill, latency, revenue and error are settled at the time of the call, so a patch made while the
// load is in flight changes them for later loads only.
void SandboxMax::loadAd(max::AdFormat format, const std::string& adUnitId) {
    const std::string key = names::key(format);
    hub_.record("client_call", "max", {{"call", "load"}, {"format", names::label(format)}, {"adUnitId", adUnitId}});
    const AdFormatProfile p = FormatProfile(hub_, kMax, key);
    bool fills;
    {
        std::lock_guard lock(mutex_);
        // A load in flight or an ad ready already: MAX ignores the call.
        const auto k = std::make_pair(static_cast<int>(format), adUnitId);
        // A call before initialization is dropped as well, with no failure callback to tell the
        // caller.
        if (!initialized_ || loading_.count(k) || ready_.count(k)) return;
        loading_.insert(k);
        // Counts the accepted loads of this format across ad units: the first one asks FillsAt()
        // with index 0, the second with 1. Ignored calls do not advance the count.
        fills = FillsAt(p.fill, loads_[key]++);
    }
    auto self = shared_from_this();
    hub_.deliver("max", p.latency, [self, format, adUnitId, p, fills] {
        SandboxHub& hub = self->hub_;
        max::AdInfo info{adUnitId, names::label(format), servedBy(hub, kMax), "", p.revenue};
        {
            std::lock_guard lock(self->mutex_);
            const auto k = std::make_pair(static_cast<int>(format), adUnitId);
            // Cleared before the listener runs, so onAdLoadFailed can call loadAd() again for the
            // same ad unit. A filled ad is in ready_ by the time onAdLoaded runs.
            self->loading_.erase(k);
            if (fills) self->ready_[k] = info;
        }
        auto l = self->listener(format);
        if (fills) {
            hub.record("client_callback", "max",
                       {{"callback", "onAdLoaded"}, {"format", names::label(format)}, {"adUnitId", adUnitId}});
            if (l.onAdLoaded) l.onAdLoaded(adUnitId, info);
        } else {
            hub.record("client_callback", "max",
                       {{"callback", "onAdLoadFailed"},
                        {"format", names::label(format)},
                        {"code", p.errorCode},
                        {"message", p.errorMessage}});
            if (l.onAdLoadFailed) l.onAdLoadFailed(adUnitId, {p.errorCode, p.errorMessage});
        }
    });
}

bool SandboxMax::isAdReady(max::AdFormat format, const std::string& adUnitId) const {
    std::lock_guard lock(mutex_);
    return ready_.count({static_cast<int>(format), adUnitId}) > 0;
}

// Takes the ad out of ready_ first, so an attempt uses it up even when showing fails, and the next
// show needs a new loadAd(). Outcomes are sent as callbacks through the hub's queue and not from
// within this call.
void SandboxMax::showAd(max::AdFormat format, const std::string& adUnitId, const std::string& placement) {
    hub_.record("client_call", "max",
                {{"call", "show"}, {"format", names::label(format)}, {"adUnitId", adUnitId}, {"placement", placement}});
    const AdFormatProfile p = FormatProfile(hub_, kMax, names::key(format));
    std::optional<max::AdInfo> info;
    {
        std::lock_guard lock(mutex_);
        auto it = ready_.find({static_cast<int>(format), adUnitId});
        if (it != ready_.end()) {
            info = it->second;
            ready_.erase(it);
        }
    }
    auto self = shared_from_this();
    SandboxHub& hub = hub_;
    auto fail = [self, &hub, format, adUnitId](int code, std::string message, max::AdInfo ad) {
        hub.deliver("max", 0, [self, &hub, format, adUnitId, code, message, ad] {
            hub.record("client_callback", "max",
                       {{"callback", "onAdDisplayFailed"}, {"code", code}, {"message", message}});
            auto l = self->listener(format);
            if (l.onAdDisplayFailed) l.onAdDisplayFailed(adUnitId, {code, message}, ad);
        });
    };
    if (!info) return fail(max::ErrorCode::UNSPECIFIED, "Ad not ready", max::AdInfo{adUnitId});
    info->placement = placement;
    if (!p.showError.empty()) return fail(max::ErrorCode::UNSPECIFIED, p.showError, *info);
    const max::AdInfo ad = *info;
    // Builds a function that queues a delivery when it is called. The listener is looked up only
    // when that delivery runs, so one set while the ad is up is the one that gets the event.
    auto event = [self, &hub, format, adUnitId, ad](const char* name,
                                                    std::function<void(const max::AdListener&)> call) {
        return [self, &hub, format, name, call] {
            hub.deliver("max", 0, [self, &hub, format, name, call] {
                hub.record("client_callback", "max", {{"callback", name}, {"format", names::label(format)}});
                call(self->listener(format));
            });
        };
    };
    FullScreenAdView view;
    view.vendor = "AppLovin";
    view.servedBy = ad.networkName;
    view.format = names::screen(format);
    view.adUnitId = adUnitId;
    view.placement = placement;
    view.countdown = countdownOf(hub, view.format);
    SandboxAdScreen::Actions actions;
    actions.closed = event("onAdHidden", [adUnitId, ad](const max::AdListener& l) {
        if (l.onAdHidden) l.onAdHidden(adUnitId, ad);
    });
    actions.clicked = event("onAdClicked", [adUnitId, ad](const max::AdListener& l) {
        if (l.onAdClicked) l.onAdClicked(adUnitId, ad);
    });
    // Other formats leave this action unset, so no reward event comes from them. The reward is one
    // "coins" whatever the profile says.
    if (format == max::AdFormat::Rewarded)
        actions.earned = event("onAdReceivedReward", [adUnitId, ad](const max::AdListener& l) {
            if (l.onAdReceivedReward) l.onAdReceivedReward(adUnitId, {"coins", 1}, ad);
        });
    if (!hub.adScreen().present(view, std::move(actions)))
        return fail(max::ErrorCode::FULLSCREEN_AD_ALREADY_SHOWING, "Another fullscreen ad is already showing", ad);
    // The trailing () fires the event at once. Revenue is reported in the same delivery right
    // after the display, and the trace holds one entry for both.
    event("onAdDisplayed", [adUnitId, ad](const max::AdListener& l) {
        if (l.onAdDisplayed) l.onAdDisplayed(adUnitId, ad);
        if (l.onAdRevenuePaid) l.onAdRevenuePaid(adUnitId, ad);
    })();
}

// Only notes the view; a banner reaches the screen with the first filled refresh after
// startBannerAutoRefresh(). Creating the same id again replaces the view and its settings.
void SandboxMax::createBanner(const std::string& adUnitId, max::BannerPosition position) {
    hub_.record("client_call", "max",
                {{"call", "createBanner"}, {"adUnitId", adUnitId}, {"position", names::name(position)}});
    std::lock_guard lock(mutex_);
    View v;
    v.banner = true;
    v.position = names::name(position);
    v.width = -1;  // MAX banners span the screen unless a width is set
    // Each creation gets a new number, so a refresh scheduled for an earlier view with the same id
    // finds a mismatch and ends.
    v.generation = nextGeneration_++;
    views_[adUnitId] = v;
}

void SandboxMax::setBannerWidth(const std::string& adUnitId, float width) {
    hub_.record("client_call", "max", {{"call", "setBannerWidth"}, {"adUnitId", adUnitId}, {"width", width}});
    std::lock_guard lock(mutex_);
    // The fraction is cut off, so 320.9 becomes 320. refreshView() reads the width when it puts
    // the banner up, so it has to be set before that. An unknown id is ignored.
    if (auto it = views_.find(adUnitId); it != views_.end()) it->second.width = static_cast<int>(width);
}

void SandboxMax::setBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                         const std::string& value) {
    hub_.record("client_call", "max",
                {{"call", "setBannerExtraParameter"}, {"adUnitId", adUnitId}, {"key", key}, {"value", value}});
    std::lock_guard lock(mutex_);
    if (auto it = views_.find(adUnitId); it != views_.end()) it->second.extras[key] = value;
}

void SandboxMax::startBannerAutoRefresh(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "startBannerAutoRefresh"}, {"adUnitId", adUnitId}});
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = views_.find(adUnitId);
        // The flag makes a second start do nothing, so a view that is already refreshing gets no
        // second chain of refreshes.
        if (it == views_.end() || it->second.refreshing) return;
        it->second.refreshing = true;
        generation = it->second.generation;
    }
    auto self = shared_from_this();
    hub_.deliver("max", FormatProfile(hub_, kMax, "banner").latency,
                 [self, adUnitId, generation] { self->refreshView(adUnitId, true, generation); });
}

// One round of a view's refresh: decide the fill, update the screen, tell the listener, schedule
// the next round. It runs as a delivery on the "max" thread, so it calls the listener directly
// instead of queueing.
void SandboxMax::refreshView(const std::string& adUnitId, bool banner, uint64_t generation) {
    const char* fmtKey = banner ? "banner" : "mrec";
    const max::AdFormat format = banner ? max::AdFormat::Banner : max::AdFormat::MRec;
    const AdFormatProfile p = FormatProfile(hub_, kMax, fmtKey);
    View v;
    bool fills;
    {
        std::lock_guard lock(mutex_);
        auto it = views_.find(adUnitId);
        // Ends the chain when the view was destroyed, created anew or stopped: returning here
        // schedules no further round.
        if (it == views_.end() || it->second.generation != generation || !it->second.refreshing) return;
        v = it->second;
        fills = FillsAt(p.fill, loads_[fmtKey]++);
    }
    const std::string key = "AppLovin:" + adUnitId;
    max::AdInfo info{adUnitId, names::label(format), servedBy(hub_, kMax), "", p.revenue};
    auto l = listener(format);
    bool visible = false;
    if (fills) {
        // Updates the banner the screen already holds under this key; if there is none, one is
        // built from the copied view. Position and size are taken over only when it is built.
        if (!hub_.adScreen().updateBanner(key, [](BannerAdView& b) { b.loaded = true; })) {
            BannerAdView b;
            b.key = key;
            b.vendor = "AppLovin";
            b.servedBy = info.networkName;
            b.adUnitId = adUnitId;
            b.kind = banner ? "Banner" : "MRec";
            b.position = v.position;
            b.x = v.x;
            b.y = v.y;
            b.width = banner ? v.width : 300;
            b.height = banner ? 50 : 250;
            b.loaded = true;
            auto self = shared_from_this();
            SandboxAdScreen::Actions a;
            a.clicked = [self, adUnitId, format, info] {
                self->hub_.deliver("max", 0, [self, adUnitId, format, info] {
                    self->hub_.record("client_callback", "max",
                                      {{"callback", "onAdClicked"}, {"format", names::label(format)}});
                    auto lc = self->listener(format);
                    if (lc.onAdClicked) lc.onAdClicked(adUnitId, info);
                });
            };
            hub_.adScreen().putBanner(b, std::move(a));
        }
        // Revenue is paid only for a view that is visible, so a hidden one that refreshes reports
        // onAdLoaded without onAdRevenuePaid.
        for (const auto& b : hub_.adScreen().banners())
            if (b.key == key) visible = b.visible;
        hub_.record("client_callback", "max",
                    {{"callback", "onAdLoaded"}, {"format", names::label(format)}, {"adUnitId", adUnitId}});
        if (l.onAdLoaded) l.onAdLoaded(adUnitId, info);
        if (visible && l.onAdRevenuePaid) {
            hub_.record("client_callback", "max", {{"callback", "onAdRevenuePaid"}, {"format", names::label(format)}});
            l.onAdRevenuePaid(adUnitId, info);
        }
    } else {
        hub_.adScreen().updateBanner(key, [](BannerAdView& b) { b.loaded = false; });
        hub_.record("client_callback", "max",
                    {{"callback", "onAdLoadFailed"}, {"format", names::label(format)}, {"code", p.errorCode}});
        if (l.onAdLoadFailed) l.onAdLoadFailed(adUnitId, {p.errorCode, p.errorMessage});
    }
    auto self = shared_from_this();
    // After a failure the next try waits at least 10 s: a latency of 0.5 gives 10, a latency of 15
    // gives 15.
    hub_.deliver("max", fills ? p.refresh : std::max(p.latency, 10.0),
                 [self, adUnitId, banner, generation] { self->refreshView(adUnitId, banner, generation); });
}

void SandboxMax::showView(const char* call, const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", call}, {"adUnitId", adUnitId}});
    // A banner whose last load failed becomes hidden here rather than shown. With no banner under
    // this key there is nothing to change.
    hub_.adScreen().updateBanner("AppLovin:" + adUnitId, [](BannerAdView& b) { b.visible = b.loaded; });
}

// Leaves the view's refreshing flag alone, so loads go on while it is hidden.
void SandboxMax::hideView(const char* call, const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", call}, {"adUnitId", adUnitId}});
    hub_.adScreen().updateBanner("AppLovin:" + adUnitId, [](BannerAdView& b) { b.visible = false; });
}

// Takes the banner off the screen and forgets the view. A refresh still scheduled finds no view
// and ends there.
void SandboxMax::destroyView(const char* call, const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", call}, {"adUnitId", adUnitId}});
    hub_.adScreen().removeBanner("AppLovin:" + adUnitId);
    std::lock_guard lock(mutex_);
    views_.erase(adUnitId);
}

void SandboxMax::showBanner(const std::string& adUnitId) { showView("showBanner", adUnitId); }
void SandboxMax::hideBanner(const std::string& adUnitId) { hideView("hideBanner", adUnitId); }
void SandboxMax::destroyBanner(const std::string& adUnitId) { destroyView("destroyBanner", adUnitId); }

void SandboxMax::createMRec(const std::string& adUnitId, float x, float y) {
    hub_.record("client_call", "max", {{"call", "createMRec"}, {"adUnitId", adUnitId}, {"x", x}, {"y", y}});
    std::lock_guard lock(mutex_);
    View v;
    v.banner = false;
    v.position = "XY";
    v.x = x;
    v.y = y;
    v.width = 300;
    v.generation = nextGeneration_++;
    views_[adUnitId] = v;
}

// The stored view serves a banner that is yet to be built, the screen update one that is already
// up, so both have to change. An unknown id changes neither.
void SandboxMax::updateMRecPosition(const std::string& adUnitId, float x, float y) {
    hub_.record("client_call", "max", {{"call", "updateMRecPosition"}, {"adUnitId", adUnitId}, {"x", x}, {"y", y}});
    {
        std::lock_guard lock(mutex_);
        auto it = views_.find(adUnitId);
        if (it == views_.end()) return;
        it->second.x = x;
        it->second.y = y;
    }
    hub_.adScreen().updateBanner("AppLovin:" + adUnitId, [x, y](BannerAdView& b) {
        b.x = x;
        b.y = y;
    });
}

void SandboxMax::startMRecAutoRefresh(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "startMRecAutoRefresh"}, {"adUnitId", adUnitId}});
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = views_.find(adUnitId);
        if (it == views_.end() || it->second.refreshing) return;
        it->second.refreshing = true;
        generation = it->second.generation;
    }
    auto self = shared_from_this();
    hub_.deliver("max", FormatProfile(hub_, kMax, "mrec").latency,
                 [self, adUnitId, generation] { self->refreshView(adUnitId, false, generation); });
}

// A refresh already scheduled still runs, sees the flag and ends there. The ad stays on screen as
// it is.
void SandboxMax::stopMRecAutoRefresh(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "stopMRecAutoRefresh"}, {"adUnitId", adUnitId}});
    std::lock_guard lock(mutex_);
    if (auto it = views_.find(adUnitId); it != views_.end()) it->second.refreshing = false;
}

void SandboxMax::showMRec(const std::string& adUnitId) { showView("showMRec", adUnitId); }
void SandboxMax::hideMRec(const std::string& adUnitId) { hideView("hideMRec", adUnitId); }
void SandboxMax::destroyMRec(const std::string& adUnitId) { destroyView("destroyMRec", adUnitId); }

std::vector<std::string> SandboxMax::testDevices() const {
    std::lock_guard lock(mutex_);
    return testDevices_;
}
bool SandboxMax::hasUserConsent() const {
    std::lock_guard lock(mutex_);
    return consent_;
}
bool SandboxMax::doNotSell() const {
    std::lock_guard lock(mutex_);
    return doNotSell_;
}

}  // namespace clients::sandbox
