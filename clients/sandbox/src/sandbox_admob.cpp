/*
 * A fake Google Mobile Ads client. Loads are recorded, settled from the profile and answered
 * through the hub after the profile's latency; a filled full-screen load yields a one-shot
 * SandboxGmaAd, while a SandboxGmaBanner publishes its state to the hub's ad screen. The ad screen
 * then runs the actions these objects gave it, which come back as the game's callbacks, again
 * through the hub. Each object guards its state with its own mutex and calls the game's callbacks
 * without holding it. Delivered work holds a shared pointer to its object, so the ads and the
 * client must be owned by shared_ptr.
 */
#include <cmath>

#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_ads.hpp"
#include "sandbox_ad_names.hpp"
#include "sandbox_ad_network.hpp"

namespace clients::sandbox {

namespace {

nlohmann::json extrasJson(const gma::AdRequest& r) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : r.extras) j[k] = v;
    return j;
}

// One loaded full-screen ad, good for a single showing. Once it is on the ad screen, its actions
// hold a shared pointer to it, so it lives until it is closed even if the game drops its own
// reference.
class SandboxGmaAd : public gma::FullScreenAd, public std::enable_shared_from_this<SandboxGmaAd> {
public:
    SandboxGmaAd(SandboxMobileAds& owner, gma::AdKind kind, std::string adUnitId, AdFormatProfile profile)
        : owner_(owner), kind_(kind), adUnitId_(std::move(adUnitId)), profile_(std::move(profile)) {}
    gma::AdKind kind() const override { return kind_; }
    std::string getAdUnitId() const override { return adUnitId_; }
    // Tells only whether this ad is unused. A true here does not promise that show succeeds: the
    // profile's showError or another ad on the screen can still make it fail.
    bool canShow() const override {
        std::lock_guard lock(mutex_);
        return !shown_ && !destroyed_;
    }
    void setFullScreenContentCallback(gma::FullScreenContentCallback callback) override {
        std::lock_guard lock(mutex_);
        callback_ = std::move(callback);
    }
    void setOnPaidEventListener(gma::OnPaidEventListener listener) override {
        std::lock_guard lock(mutex_);
        paid_ = std::move(listener);
    }
    // Without a reward callback the ad runs the same way, but no reward is delivered.
    void show() override { present(nullptr); }
    void show(std::function<void(const gma::RewardItem&)> onUserEarnedReward) override {
        present(std::move(onUserEarnedReward));
    }
    void destroy() override {
        std::lock_guard lock(mutex_);
        destroyed_ = true;
    }

private:
    // Checks that the ad may show, hands a view and its actions to the ad screen, then delivers
    // the shown, impression and paid callbacks. Either failure path ends in
    // onAdFailedToShowFullScreenContent and skips those.
    void present(std::function<void(const gma::RewardItem&)> onReward) {
        SandboxHub& hub = owner_.hub();
        hub.record("client_call", "admob", {{"call", "show"}, {"format", names::name(kind_)}, {"adUnitId", adUnitId_}});
        std::string failure;
        {
            // Checking and claiming under one lock keeps two simultaneous shows from both passing.
            // A failure from showError leaves shown_ false, so canShow stays true afterwards.
            std::lock_guard lock(mutex_);
            if (destroyed_)
                failure = "The ad has been destroyed.";
            else if (shown_)
                failure = "The ad has already been shown.";
            else if (!profile_.showError.empty())
                failure = profile_.showError;
            if (failure.empty()) shown_ = true;
        }
        auto self = shared_from_this();
        // Failures take the same route through the hub as this ad's other callbacks. The message
        // is captured by value because the local string is gone once present returns.
        auto fail = [self, &hub](std::string message) {
            hub.deliver("admob", 0, [self, &hub, message] {
                hub.record("client_callback", "admob",
                           {{"callback", "onAdFailedToShowFullScreenContent"}, {"message", message}});
                auto cb = self->callback();
                if (cb.onAdFailedToShowFullScreenContent) cb.onAdFailedToShowFullScreenContent({1, message});
            });
        };
        if (!failure.empty()) return fail(failure);
        FullScreenAdView view;
        view.vendor = "AdMob";
        view.servedBy = servedBy(hub, kAdmob);
        view.format = names::name(kind_);
        view.adUnitId = adUnitId_;
        view.countdown = countdownOf(hub, view.format);
        SandboxAdScreen::Actions actions;
        // Run by SandboxAdScreen::close, whether a tap on the close button or the auto-close in
        // tick led to it.
        actions.closed = [self, &hub] {
            hub.deliver("admob", 0, [self, &hub] {
                hub.record("client_callback", "admob", {{"callback", "onAdDismissedFullScreenContent"}});
                // The callback is read at delivery, not at show, so one the game sets while the ad
                // is up is still used.
                auto cb = self->callback();
                if (cb.onAdDismissedFullScreenContent) cb.onAdDismissedFullScreenContent();
            });
        };
        actions.clicked = [self, &hub] {
            hub.deliver("admob", 0, [self, &hub] {
                hub.record("client_callback", "admob", {{"callback", "onAdClicked"}});
                auto cb = self->callback();
                if (cb.onAdClicked) cb.onAdClicked();
            });
        };
        // The ad screen marks the reward as earned when the countdown ends either way; this action
        // only adds the message to the game. The reward is a fixed 1 "coins".
        if (onReward)
            actions.earned = [&hub, onReward] {
                hub.deliver("admob", 0, [&hub, onReward] {
                    hub.record("client_callback", "admob", {{"callback", "onUserEarnedReward"}, {"amount", 1}});
                    onReward({"coins", 1});
                });
            };
        // The screen takes one full-screen ad at a time and refuses this one while another is up.
        if (!hub.adScreen().present(view, std::move(actions))) return fail("An ad is already showing.");
        // Revenue is in whole currency units and the event in millionths: 0.012 becomes 12000.
        // Rounding matters because the product can land just below the whole number, which a plain
        // cast would cut to 11999.
        const int64_t micros = static_cast<int64_t>(std::llround(profile_.revenue * 1e6));
        hub.deliver("admob", 0, [self, &hub, micros] {
            hub.record("client_callback", "admob", {{"callback", "onAdShowedFullScreenContent"}});
            auto cb = self->callback();
            if (cb.onAdShowedFullScreenContent) cb.onAdShowedFullScreenContent();
            if (cb.onAdImpression) cb.onAdImpression();
            hub.record("client_callback", "admob", {{"callback", "onPaidEvent"}, {"valueMicros", micros}});
            auto paid = self->paid();
            if (paid) paid(gma::AdValue{micros, "USD", gma::AdValue::PRECISION_ESTIMATED});
        });
    }
    // Returns a copy so the caller can run it without the lock; a callback that calls destroy or
    // sets a new callback would otherwise deadlock.
    gma::FullScreenContentCallback callback() const {
        std::lock_guard lock(mutex_);
        return callback_;
    }
    gma::OnPaidEventListener paid() const {
        std::lock_guard lock(mutex_);
        return paid_;
    }

    SandboxMobileAds& owner_;
    gma::AdKind kind_;
    std::string adUnitId_;
    AdFormatProfile profile_;
    mutable std::mutex mutex_;
    gma::FullScreenContentCallback callback_;
    gma::OnPaidEventListener paid_;
    bool shown_ = false, destroyed_ = false;
};

// A banner whose flags say what it should look like and whose publish turns them into the ad
// screen's view. loadAd, show and hide change flags and then publish; destroy is final, and
// publish does nothing after it.
class SandboxGmaBanner : public gma::BannerView, public std::enable_shared_from_this<SandboxGmaBanner> {
public:
    SandboxGmaBanner(SandboxMobileAds& owner, std::string adUnitId, gma::AdSize size, gma::AdPosition position)
        : owner_(owner), adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}
    std::string getAdUnitId() const override { return adUnitId_; }
    void setAdListener(gma::AdListener listener) override {
        std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
    }
    void setOnPaidEventListener(gma::OnPaidEventListener listener) override {
        std::lock_guard lock(mutex_);
        paid_ = std::move(listener);
    }
    void loadAd(const gma::AdRequest& request) override {
        SandboxHub& hub = owner_.hub();
        hub.record("client_call", "admob",
                   {{"call", "BannerView.loadAd"}, {"adUnitId", adUnitId_}, {"extras", extrasJson(request)}});
        const AdFormatProfile p = FormatProfile(hub, kAdmob, "banner");
        // Decided at the call, not at delivery, so the fill pattern follows the order of the
        // requests. All banners share the one "banner" count, whatever their ad unit.
        const bool fills = owner_.nextFills("banner");
        // Only the presence of the extra counts, not its value; the profile must allow collapsible
        // banners as well.
        const bool askedCollapsible = request.extras.count("collapsible") > 0;
        auto self = shared_from_this();
        hub.deliver("admob", p.latency, [self, &hub, p, fills, askedCollapsible] {
            bool gone;
            {
                // A banner destroyed during the latency drops the result without a callback. A
                // load that does not fill leaves loaded_ alone, so a banner already on screen
                // stays there.
                std::lock_guard lock(self->mutex_);
                gone = self->destroyed_;
                if (!gone && fills) {
                    self->loaded_ = true;
                    self->collapsible_ = askedCollapsible && p.collapsible;
                }
            }
            if (gone) return;
            auto l = self->listener();
            if (!fills) {
                hub.record("client_callback", "admob",
                           {{"callback", "onAdFailedToLoad"}, {"code", p.errorCode}, {"message", p.errorMessage}});
                if (l.onAdFailedToLoad) l.onAdFailedToLoad({p.errorCode, p.errorMessage});
                return;
            }
            // Published before onAdLoaded, so the listener finds the banner already on the ad
            // screen. It must also come after the lock above is released, since publish takes the
            // same mutex.
            self->publish();
            hub.record(
                "client_callback", "admob",
                {{"callback", "onAdLoaded"}, {"adUnitId", self->adUnitId_}, {"collapsible", self->isCollapsible()}});
            if (l.onAdLoaded) l.onAdLoaded();
            // Each load that fills pays at most once, and only if the banner is not hidden at that
            // moment.
            self->payIfVisible(p.revenue);
        });
    }
    void show() override { setVisible(true, "BannerView.show"); }
    void hide() override { setVisible(false, "BannerView.hide"); }
    void destroy() override {
        owner_.hub().record("client_call", "admob", {{"call", "BannerView.destroy"}, {"adUnitId", adUnitId_}});
        {
            std::lock_guard lock(mutex_);
            // Set before the removal, so a publish that starts later returns early instead of
            // putting the banner back.
            destroyed_ = true;
        }
        owner_.hub().adScreen().removeBanner(key());
    }
    bool isCollapsible() const override {
        std::lock_guard lock(mutex_);
        return collapsible_;
    }

private:
    // The ad screen's key for this view. It depends only on the ad unit, so it stays the same
    // across reloads and publish updates the existing entry.
    std::string key() const { return "AdMob:" + adUnitId_; }
    gma::AdListener listener() const {
        std::lock_guard lock(mutex_);
        return listener_;
    }
    // Works before a load too: the choice is kept in hidden_, so a banner hidden while loading
    // comes up hidden when the load arrives.
    void setVisible(bool visible, const char* call) {
        owner_.hub().record("client_call", "admob", {{"call", call}, {"adUnitId", adUnitId_}});
        {
            std::lock_guard lock(mutex_);
            if (destroyed_) return;
            hidden_ = !visible;
        }
        publish();
    }
    // The view as the screen shows it: on screen once loaded unless hidden; a collapsible one
    // comes up expanded the first time.
    void publish() {
        BannerAdView v;
        {
            std::lock_guard lock(mutex_);
            if (destroyed_) return;
            v.key = key();
            v.vendor = "AdMob";
            v.servedBy = servedBy(owner_.hub(), kAdmob);
            v.adUnitId = adUnitId_;
            v.kind = "CollapsibleBanner";
            v.position = names::name(position_);
            v.width = size_.width;
            v.height = size_.height;
            v.loaded = loaded_;
            v.visible = loaded_ && !hidden_;
            // Expansion is spent on the first publish that is really visible. A collapsible banner
            // loaded while hidden therefore expands at its first show, and later publishes ask for
            // no new expansion.
            v.expanded = collapsible_ && v.visible && !expandedOnce_;
            if (v.expanded) expandedOnce_ = true;
        }
        SandboxHub& hub = owner_.hub();
        auto self = shared_from_this();
        // An existing entry takes the new state but stays expanded if it was. Without this a hide
        // and show would collapse the banner, since v.expanded is true only once. After the player
        // collapses it both flags are false and it stays small. The function runs under the ad
        // screen's lock, so it only copies fields.
        const bool existed = hub.adScreen().updateBanner(v.key, [&](BannerAdView& b) {
            const bool keepExpanded = b.expanded;
            b = v;
            b.expanded = v.expanded || keepExpanded;
        });
        if (existed) return;
        // Actions are registered with the first publish only. They look the listener up when
        // delivered, so a listener set later needs no new registration.
        SandboxAdScreen::Actions a;
        a.clicked = [self, &hub] {
            hub.deliver("admob", 0, [self, &hub] {
                hub.record("client_callback", "admob", {{"callback", "onAdClicked"}, {"adUnitId", self->adUnitId_}});
                auto l = self->listener();
                if (l.onAdClicked) l.onAdClicked();
            });
        };
        // Run when the expanded banner is collapsed, not when the banner is removed.
        a.closed = [self, &hub] {
            hub.deliver("admob", 0, [self, &hub] {
                hub.record("client_callback", "admob", {{"callback", "onAdClosed"}, {"adUnitId", self->adUnitId_}});
                auto l = self->listener();
                if (l.onAdClosed) l.onAdClosed();
            });
        };
        hub.adScreen().putBanner(v, std::move(a));
    }
    // Copies the listener under the lock and calls it outside. A revenue of 0.0004 is reported as
    // 400 micros.
    void payIfVisible(double revenue) {
        gma::OnPaidEventListener paid;
        {
            std::lock_guard lock(mutex_);
            if (hidden_ || destroyed_) return;
            paid = paid_;
        }
        const int64_t micros = static_cast<int64_t>(std::llround(revenue * 1e6));
        owner_.hub().record("client_callback", "admob", {{"callback", "onPaidEvent"}, {"valueMicros", micros}});
        if (paid) paid(gma::AdValue{micros, "USD", gma::AdValue::PRECISION_ESTIMATED});
    }

    SandboxMobileAds& owner_;
    std::string adUnitId_;
    gma::AdSize size_;
    gma::AdPosition position_;
    mutable std::mutex mutex_;
    gma::AdListener listener_;
    gma::OnPaidEventListener paid_;
    bool loaded_ = false, hidden_ = false, destroyed_ = false, collapsible_ = false, expandedOnce_ = false;
};

}  // namespace

void SandboxMobileAds::setRequestConfiguration(const gma::RequestConfiguration& c) {
    hub_.record("client_call", "admob",
                {{"call", "setRequestConfiguration"},
                 {"tagForChildDirectedTreatment", c.tagForChildDirectedTreatment},
                 {"tagForUnderAgeOfConsent", c.tagForUnderAgeOfConsent}});
    std::lock_guard lock(mutex_);
    configuration_ = c;
}

void SandboxMobileAds::setIosAppPauseOnBackground(bool pause) {
    hub_.record("client_call", "admob", {{"call", "setIosAppPauseOnBackground"}, {"value", pause}});
}

void SandboxMobileAds::setDeliverEventsOnMainThread(bool onMain) {
    // The sandbox always delivers on its own thread, as the runtime asks.
    hub_.record("client_call", "admob", {{"call", "setDeliverEventsOnMainThread"}, {"value", onMain}});
}

void SandboxMobileAds::initialize(std::function<void(const gma::InitializationStatus&)> onComplete) {
    hub_.record("client_call", "admob", {{"call", "initialize"}});
    // With "never" the start stays open: onComplete is not called and started() remains false.
    if (hub_.setting(kAdmob, "start", "success") == "never") return;
    auto self = shared_from_this();
    hub_.deliver("admob", hub_.delay(kAdmob, "startDelay", 0.4), [self, onComplete] {
        {
            std::lock_guard lock(self->mutex_);
            // Set before onComplete runs, so started() is already true inside it.
            self->started_ = true;
        }
        self->hub_.record("client_callback", "admob", {{"callback", "initialize"}, {"result", "ready"}});
        if (onComplete) onComplete(gma::InitializationStatus{{{"com.google.android.gms.ads.MobileAds", true}}});
    });
}

// Advances the format's load count, so call it exactly once per load. With a fill of 0.5 the first
// load fills, the second does not and the third does.
bool SandboxMobileAds::nextFills(const std::string& format) {
    const double fill = FormatProfile(hub_, kAdmob, format).fill;
    std::lock_guard lock(mutex_);
    return FillsAt(fill, loads_[format]++);
}

// The shared path of the three full-screen loads. The profile and the fill are fixed at the call,
// and the callback gets either an ad or an error, never both.
void SandboxMobileAds::load(gma::AdKind kind, const std::string& adUnitId, const gma::AdRequest& request,
                            gma::AdLoadCallback<gma::FullScreenAd> callback) {
    hub_.record(
        "client_call", "admob",
        {{"call", std::string("load") + names::name(kind)}, {"adUnitId", adUnitId}, {"extras", extrasJson(request)}});
    {
        std::lock_guard lock(mutex_);
        // Kept for requests(); banner loads do not pass through here and are not in that list.
        requests_.push_back(request);
    }
    const AdFormatProfile p = FormatProfile(hub_, kAdmob, names::key(kind));
    const bool fills = nextFills(names::key(kind));
    auto self = shared_from_this();
    hub_.deliver("admob", p.latency, [self, kind, adUnitId, p, fills, callback] {
        if (!fills) {
            self->hub_.record("client_callback", "admob",
                              {{"callback", std::string("load") + names::name(kind)},
                               {"code", p.errorCode},
                               {"message", p.errorMessage}});
            if (callback) callback(nullptr, gma::LoadAdError{p.errorCode, p.errorMessage});
            return;
        }
        // The ad carries the profile read at the load call, so its revenue and showError do not
        // follow later profile changes.
        auto ad = std::make_shared<SandboxGmaAd>(*self, kind, adUnitId, p);
        self->hub_.record("client_callback", "admob",
                          {{"callback", std::string("load") + names::name(kind)}, {"result", "loaded"}});
        if (callback) callback(ad, std::nullopt);
    });
}

void SandboxMobileAds::loadInterstitial(const std::string& id, const gma::AdRequest& r,
                                        gma::AdLoadCallback<gma::FullScreenAd> cb) {
    load(gma::AdKind::Interstitial, id, r, std::move(cb));
}
void SandboxMobileAds::loadRewarded(const std::string& id, const gma::AdRequest& r,
                                    gma::AdLoadCallback<gma::FullScreenAd> cb) {
    load(gma::AdKind::Rewarded, id, r, std::move(cb));
}
void SandboxMobileAds::loadAppOpen(const std::string& id, const gma::AdRequest& r,
                                   gma::AdLoadCallback<gma::FullScreenAd> cb) {
    load(gma::AdKind::AppOpen, id, r, std::move(cb));
}

std::shared_ptr<gma::BannerView> SandboxMobileAds::createBannerView(const std::string& adUnitId, gma::AdSize size,
                                                                    gma::AdPosition position) {
    hub_.record("client_call", "admob",
                {{"call", "createBannerView"},
                 {"adUnitId", adUnitId},
                 {"width", size.width},
                 {"height", size.height},
                 {"position", names::name(position)}});
    // The new view is not on the ad screen yet; its first publish, from a filled load or from show
    // or hide, puts it there.
    return std::make_shared<SandboxGmaBanner>(*this, adUnitId, size, position);
}

bool SandboxMobileAds::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}
// Empty until setRequestConfiguration is called, then the last configuration given.
std::optional<gma::RequestConfiguration> SandboxMobileAds::requestConfiguration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}
std::vector<gma::AdRequest> SandboxMobileAds::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace clients::sandbox
