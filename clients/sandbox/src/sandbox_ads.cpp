/*
 * Plays the part of two ad SDKs, AdMob and AppLovin MAX, against one simulated ad screen, with
 * outcomes read from the hub's settings. A client call is recorded on the hub, FormatProfile
 * supplies fill, latency, revenue and error for the format, and the result goes back to the client
 * through hub.deliver. Full-screen ads and banners from both vendors land on the same
 * SandboxAdScreen, whose tick, close and click fire the actions the vendor classes attached. State
 * is guarded by a mutex per object, and client callbacks are copied out and run after that lock is
 * released. Queued work holds a shared_ptr to its object, so these objects must be owned by
 * shared_ptr.
 */
#include "clients/sandbox/sandbox_ads.hpp"

#include <cmath>

#include "clients/sandbox/sandbox.hpp"

namespace clients::sandbox {

namespace {

// Both strings serve as the vendor part of a settings lookup. FormatProfile and servedBy compare
// against kMax by content, not by pointer, so a caller may pass an equal string from elsewhere.
const char* kAdmob = "admob";
const char* kMax = "max";

// A setting that is missing or not an object becomes an empty object. The field lookups in
// FormatProfile then all fall back to their defaults and need no check of their own.
nlohmann::json section(const SandboxHub& hub, const char* vendor, const std::string& format) {
    nlohmann::json v = hub.setting(vendor, format.c_str(), nlohmann::json::object());
    return v.is_object() ? v : nlohmann::json::object();
}

// Reads one value and falls back when it is absent, null or of a type that cannot convert. For
// example, "fill": "high" read as a double throws inside get, is caught here and yields the
// fallback, so one bad setting does not break a load.
template <class T>
T field(const nlohmann::json& j, const char* name, T fallback) {
    auto f = j.find(name);
    if (f == j.end() || f->is_null()) return fallback;
    try {
        return f->get<T>();
    } catch (const nlohmann::json::exception&) {
        return fallback;
    }
}

// The result names the settings section and also keys the load counter. "banner" and "mrec" must
// keep this spelling, because FormatProfile tests for them to pick the cheaper, faster defaults.
std::string maxFormatKey(max::AdFormat f) {
    switch (f) {
        case max::AdFormat::Interstitial:
            return "interstitial";
        case max::AdFormat::Rewarded:
            return "rewarded";
        case max::AdFormat::AppOpen:
            return "appOpen";
        case max::AdFormat::Banner:
            return "banner";
        case max::AdFormat::MRec:
            return "mrec";
    }
    // Reached only by a value outside the listed enumerators, which is then treated as an
    // interstitial.
    return "interstitial";
}
// Gives the label used in hub records and in AdInfo. It is separate from maxFormatKey, whose
// strings address settings.
const char* maxFormatLabel(max::AdFormat f) {
    switch (f) {
        case max::AdFormat::Interstitial:
            return "INTER";
        case max::AdFormat::Rewarded:
            return "REWARDED";
        case max::AdFormat::AppOpen:
            return "APPOPEN";
        case max::AdFormat::Banner:
            return "BANNER";
        case max::AdFormat::MRec:
            return "MREC";
    }
    return "INTER";
}
// "Rewarded" must match the string that SandboxAdScreen::tick and countdownOf compare with, or the
// ad would earn no reward and get the shorter countdown. The other formats, banners included, fall
// through to "Interstitial".
const char* screenFormat(max::AdFormat f) {
    return f == max::AdFormat::Rewarded ? "Rewarded" : f == max::AdFormat::AppOpen ? "AppOpen" : "Interstitial";
}
// AdMob's counterpart of maxFormatKey: the settings section and load counter key for a full-screen
// kind.
const char* gmaKindKey(gma::AdKind k) {
    return k == gma::AdKind::Rewarded ? "rewarded" : k == gma::AdKind::AppOpen ? "appOpen" : "interstitial";
}
// Uses the same spellings as screenFormat, so the screen handles and counts ads of both vendors
// alike.
const char* gmaKindName(gma::AdKind k) {
    return k == gma::AdKind::Rewarded ? "Rewarded" : k == gma::AdKind::AppOpen ? "AppOpen" : "Interstitial";
}
// Shares its strings with gmaPositionName although the enumerators differ: TopCenter gives "Top"
// and Centered gives "Center". A reader of the screen then needs one vocabulary for both vendors.
const char* maxPositionName(max::BannerPosition p) {
    switch (p) {
        case max::BannerPosition::TopCenter:
            return "Top";
        case max::BannerPosition::TopLeft:
            return "TopLeft";
        case max::BannerPosition::TopRight:
            return "TopRight";
        case max::BannerPosition::Centered:
            return "Center";
        case max::BannerPosition::BottomCenter:
            return "Bottom";
        case max::BannerPosition::BottomLeft:
            return "BottomLeft";
        case max::BannerPosition::BottomRight:
            return "BottomRight";
    }
    return "Bottom";
}
const char* gmaPositionName(gma::AdPosition p) {
    switch (p) {
        case gma::AdPosition::Top:
            return "Top";
        case gma::AdPosition::TopLeft:
            return "TopLeft";
        case gma::AdPosition::TopRight:
            return "TopRight";
        case gma::AdPosition::Center:
            return "Center";
        case gma::AdPosition::Bottom:
            return "Bottom";
        case gma::AdPosition::BottomLeft:
            return "BottomLeft";
        case gma::AdPosition::BottomRight:
            return "BottomRight";
    }
    return "Bottom";
}
// Expects the screen's format name, "Rewarded", and not the settings key "rewarded", which would
// silently get the 3.0 default instead of 5.0.
double countdownOf(const SandboxHub& hub, const std::string& format) {
    const char* key = format == "Rewarded" ? "rewardedCountdown" : "countdown";
    return hub.delay("ads", key, format == "Rewarded" ? 5.0 : 3.0);
}
// Names the network that filled the ad, by default "AppLovin" for MAX and "AdMob" otherwise. A
// networkName setting that is not a string gives the plain vendor id instead.
std::string servedBy(const SandboxHub& hub, const char* vendor) {
    nlohmann::json v = hub.setting(vendor, "networkName", vendor == std::string(kMax) ? "AppLovin" : "AdMob");
    return v.is_string() ? v.get<std::string>() : std::string(vendor);
}

}  // namespace

// Decides whether the request with zero-based index n fills, spreading fills evenly and without
// randomness so that runs repeat. It fills when the running total ceil(n * fill) steps up. With
// fill 0.5, n = 0 goes from 0 to 1 and fills, n = 1 stays at 1 and fails, n = 2 goes from 1 to 2
// and fills. With 0.25, indexes 0, 4 and 8 fill.
bool FillsAt(double fill, int n) {
    if (fill >= 1.0) return true;
    if (fill <= 0.0) return false;
    // The 1e-9 absorbs floating-point noise: a product that should be exactly 7 but comes out a
    // hair above would otherwise round up to 8 and move a fill to the wrong request.
    return std::ceil((n + 1) * fill - 1e-9) > std::ceil(n * fill - 1e-9);
}

// Builds a snapshot of the settings for one vendor and format. Callers fetch it anew for each
// load, so a changed setting applies from the next load on, while work already queued keeps the
// copy it captured.
AdFormatProfile FormatProfile(const SandboxHub& hub, const char* vendor, const std::string& format) {
    const nlohmann::json s = section(hub, vendor, format);
    AdFormatProfile p;
    const bool isMax = std::string(vendor) == kMax;
    p.fill = field<double>(s, "fill", 1.0);
    // Negative latencies are raised to 0, since the value is handed to hub.deliver as a delay.
    p.latency = std::max(0.0, field<double>(s, "latency", format == "banner" || format == "mrec" ? 0.8 : 1.2));
    p.revenue = field<double>(s, "revenue", format == "banner" || format == "mrec" ? 0.0004 : 0.012);
    // The default code and message follow the vendor, because each SDK has its own no-fill error.
    p.errorCode = field<int>(s, "errorCode", isMax ? max::ErrorCode::NO_FILL : gma::ErrorCode::NO_FILL);
    p.errorMessage = field<std::string>(s, "errorMessage", isMax ? "No Fill" : "No fill.");
    // An empty string means the show succeeds; other text makes it fail with that message.
    p.showError = field<std::string>(s, "showError", "");
    // The floor of 1.0 keeps a zero or negative setting from making the MAX refresh loop
    // reschedule itself without a pause.
    p.refresh = std::max(1.0, field<double>(s, "refresh", 30.0));
    p.collapsible = field<bool>(s, "collapsible", true);
    return p;
}

// ---- the screen --------------------------------------------------------------------------------

double FullScreenAdView::remaining(double now) const { return std::max(0.0, shownAt + countdown - now); }

// Puts a full-screen ad up, or returns false and changes nothing when one is already there. The
// single slot is shared by both vendors, so an AdMob ad blocks a MAX ad and the other way round.
// The caller's id and shownAt are overwritten.
bool SandboxAdScreen::present(FullScreenAdView view, Actions actions) {
    std::lock_guard lock(mutex_);
    if (up_) return false;
    view.id = nextId_++;
    // The start time is the one given to the latest tick, not a wall clock, so countdowns advance
    // only as tick is called.
    view.shownAt = now_;
    // Counted only once the ad is accepted; refused attempts leave shownCounts unchanged.
    ++shown_[view.format];
    up_ = std::move(view);
    upActions_ = std::move(actions);
    return true;
}

// Returns a copy, empty when no ad is up, so the caller can read it without the lock while the
// screen moves on.
std::optional<FullScreenAdView> SandboxAdScreen::fullScreen() const {
    std::lock_guard lock(mutex_);
    return up_;
}

// Takes the ad down whatever its countdown says, so closing a rewarded ad early means its reward
// is not earned.
bool SandboxAdScreen::close() {
    Actions a;
    {
        std::lock_guard lock(mutex_);
        if (!up_) return false;
        a = std::move(upActions_);
        // The slot is emptied before the closed action runs, so that action finds the screen free
        // and can present the next ad. It runs outside the lock because it may call back into the
        // screen.
        up_.reset();
    }
    if (a.closed) a.closed();
    return true;
}

// Copies the action instead of moving it, since the ad stays up and may be clicked again.
bool SandboxAdScreen::click() {
    std::function<void()> clicked;
    {
        std::lock_guard lock(mutex_);
        if (!up_) return false;
        clicked = upActions_.clicked;
    }
    if (clicked) clicked();
    return true;
}

// Moves the screen's time forward, grants a due reward and then closes the ad if autoClose has
// passed. With a countdown of 5 and autoClose of 3, the ad closes at 3 and no reward is given;
// with autoClose of 5, both happen in the same tick.
void SandboxAdScreen::tick(double now, std::optional<double> autoClose) {
    std::function<void()> earned;
    bool closeNow = false;
    {
        std::lock_guard lock(mutex_);
        // Stored even when nothing is up, because present stamps the next ad with this value.
        now_ = now;
        if (!up_) return;
        // rewardEarned makes the reward fire once per ad, however many ticks follow. The 1e-6 lets
        // a tick that lands a rounding error short of the end still count.
        if (up_->format == "Rewarded" && !up_->rewardEarned && up_->remaining(now) <= 1e-6) {
            up_->rewardEarned = true;
            earned = upActions_.earned;
        }
        closeNow = autoClose && now - up_->shownAt >= *autoClose - 1e-6;
    }
    // The reward goes out before the close, so the client hears of it before the dismissal.
    if (earned) earned();
    if (closeNow) close();
}

// Adds a banner or replaces the one with the same key, actions included. Callers that want to keep
// the existing actions use updateBanner first and come here only when it returns false.
void SandboxAdScreen::putBanner(BannerAdView view, Actions actions) {
    std::lock_guard lock(mutex_);
    // The actions are stored first because the next statement moves view away, and its key with
    // it.
    bannerActions_[view.key] = std::move(actions);
    banners_[view.key] = std::move(view);
}

// Drops the view and its actions without running any of them; an unknown key is harmless.
void SandboxAdScreen::removeBanner(const std::string& key) {
    std::lock_guard lock(mutex_);
    banners_.erase(key);
    bannerActions_.erase(key);
}

std::vector<BannerAdView> SandboxAdScreen::banners() const {
    std::lock_guard lock(mutex_);
    std::vector<BannerAdView> out;
    for (const auto& [k, v] : banners_) out.push_back(v);
    return out;
}

// Applies the change in place and reports whether the banner exists. The change runs with the lock
// held, so it must not call back into the screen.
bool SandboxAdScreen::updateBanner(const std::string& key, const std::function<void(BannerAdView&)>& change) {
    std::lock_guard lock(mutex_);
    auto it = banners_.find(key);
    if (it == banners_.end()) return false;
    change(it->second);
    return true;
}

// Shrinks an expanded banner, which stays on the screen. The closed action runs once per
// expansion, as a second call finds expanded already false.
bool SandboxAdScreen::collapseBanner(const std::string& key) {
    std::function<void()> closed;
    {
        std::lock_guard lock(mutex_);
        auto it = banners_.find(key);
        if (it == banners_.end() || !it->second.expanded) return false;
        it->second.expanded = false;
        closed = bannerActions_[key].closed;
    }
    if (closed) closed();
    return true;
}

// A hidden or unloaded banner cannot be clicked, so the client gets no click for something a user
// could not see.
bool SandboxAdScreen::clickBanner(const std::string& key) {
    std::function<void()> clicked;
    {
        std::lock_guard lock(mutex_);
        auto it = banners_.find(key);
        if (it == banners_.end() || !it->second.visible || !it->second.loaded) return false;
        clicked = bannerActions_[key].clicked;
    }
    if (clicked) clicked();
    return true;
}

// Totals run per format name across both vendors, and cover full-screen ads only.
std::map<std::string, int> SandboxAdScreen::shownCounts() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

// ---- AdMob ---------------------------------------------------------------------------------------

namespace {

nlohmann::json extrasJson(const gma::AdRequest& r) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : r.extras) j[k] = v;
    return j;
}

// A loaded AdMob full-screen ad that can be shown once. It keeps the profile from its load, so
// revenue and showError are fixed then and later setting changes do not touch it. It refers to its
// owner without owning it, so the SandboxMobileAds must outlive the ad.
class SandboxGmaAd : public gma::FullScreenAd, public std::enable_shared_from_this<SandboxGmaAd> {
public:
    SandboxGmaAd(SandboxMobileAds& owner, gma::AdKind kind, std::string adUnitId, AdFormatProfile profile)
        : owner_(owner), kind_(kind), adUnitId_(std::move(adUnitId)), profile_(std::move(profile)) {}
    gma::AdKind kind() const override { return kind_; }
    std::string getAdUnitId() const override { return adUnitId_; }
    // Looks only at the ad's own state. A true result does not promise success, since show() can
    // still fail through showError or a busy screen.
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
    void show() override { present(nullptr); }
    void show(std::function<void(const gma::RewardItem&)> onUserEarnedReward) override {
        present(std::move(onUserEarnedReward));
    }
    // Blocks later shows but does not touch the screen: an ad already up stays there and still
    // reports its events.
    void destroy() override {
        std::lock_guard lock(mutex_);
        destroyed_ = true;
    }

private:
    // Common path of both show() forms. It claims the ad under the lock, tries to put it on the
    // screen, then queues the shown, impression and paid events. Problems are reported through the
    // failure callback and not by a return value or an exception.
    void present(std::function<void(const gma::RewardItem&)> onReward) {
        SandboxHub& hub = owner_.hub();
        hub.record("client_call", "admob", {{"call", "show"}, {"format", gmaKindName(kind_)}, {"adUnitId", adUnitId_}});
        std::string failure;
        {
            std::lock_guard lock(mutex_);
            // The order decides which message wins: an ad that was both shown and destroyed
            // reports the destruction.
            if (destroyed_)
                failure = "The ad has been destroyed.";
            else if (shown_)
                failure = "The ad has already been shown.";
            else if (!profile_.showError.empty())
                failure = profile_.showError;
            // Set in the same locked block as the check, so two simultaneous calls cannot both
            // pass. It remains set if the screen then refuses the ad, which needs a new load
            // before another attempt.
            if (failure.empty()) shown_ = true;
        }
        // Each queued step captures self, which keeps the ad alive even if the client drops its
        // pointer right after show().
        auto self = shared_from_this();
        auto fail = [self, &hub](std::string message) {
            hub.deliver("admob", 0, [self, &hub, message] {
                hub.record("client_callback", "admob",
                           {{"callback", "onAdFailedToShowFullScreenContent"}, {"message", message}});
                // The callback is fetched at delivery time, so one set after show() is still used.
                // The record above is made even when the client has set none.
                auto cb = self->callback();
                if (cb.onAdFailedToShowFullScreenContent) cb.onAdFailedToShowFullScreenContent({1, message});
            });
        };
        if (!failure.empty()) return fail(failure);
        FullScreenAdView view;
        view.vendor = "AdMob";
        view.servedBy = servedBy(hub, kAdmob);
        view.format = gmaKindName(kind_);
        view.adUnitId = adUnitId_;
        view.countdown = countdownOf(hub, view.format);
        SandboxAdScreen::Actions actions;
        actions.closed = [self, &hub] {
            hub.deliver("admob", 0, [self, &hub] {
                hub.record("client_callback", "admob", {{"callback", "onAdDismissedFullScreenContent"}});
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
        // Without a reward handler there is no earned action. The screen still marks the reward as
        // earned, but nothing is recorded or sent.
        if (onReward)
            actions.earned = [&hub, onReward] {
                hub.deliver("admob", 0, [&hub, onReward] {
                    hub.record("client_callback", "admob", {{"callback", "onUserEarnedReward"}, {"amount", 1}});
                    onReward({"coins", 1});
                });
            };
        // The screen may hold an ad from either vendor, so this can fail even when this ad is the
        // only AdMob one.
        if (!hub.adScreen().present(view, std::move(actions))) return fail("An ad is already showing.");
        // AdMob reports value in millionths of the currency unit: revenue 0.012 becomes 12000.
        // Rounding matters because a product such as 11999.999 would lose a micro if truncated.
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

// An AdMob banner whose own flags are the source of truth; publish() copies them to the screen
// after each change. As with SandboxGmaAd, the owner must outlive it, and shared_from_this needs
// it held by a shared_ptr.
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
    // Profile and fill outcome are fixed when the call is made, so the fill pattern follows the
    // order of the calls and not the order in which they finish. Only the result waits for the
    // latency.
    void loadAd(const gma::AdRequest& request) override {
        SandboxHub& hub = owner_.hub();
        hub.record("client_call", "admob",
                   {{"call", "BannerView.loadAd"}, {"adUnitId", adUnitId_}, {"extras", extrasJson(request)}});
        const AdFormatProfile p = FormatProfile(hub, kAdmob, "banner");
        const bool fills = owner_.nextFills("banner");
        const bool askedCollapsible = request.extras.count("collapsible") > 0;
        auto self = shared_from_this();
        hub.deliver("admob", p.latency, [self, &hub, p, fills, askedCollapsible] {
            bool gone;
            {
                std::lock_guard lock(self->mutex_);
                // The banner may be destroyed while the load is pending. The delivery then ends
                // without a record, a callback or a view on the screen.
                gone = self->destroyed_;
                if (!gone && fills) {
                    self->loaded_ = true;
                    // Both sides must agree: the request has to carry the "collapsible" extra,
                    // whatever its value, and the profile has to allow it.
                    self->collapsible_ = askedCollapsible && p.collapsible;
                }
            }
            if (gone) return;
            auto l = self->listener();
            // A failed reload leaves loaded_ and the screen as they were, so an ad from an earlier
            // load stays visible.
            if (!fills) {
                hub.record("client_callback", "admob",
                           {{"callback", "onAdFailedToLoad"}, {"code", p.errorCode}, {"message", p.errorMessage}});
                if (l.onAdFailedToLoad) l.onAdFailedToLoad({p.errorCode, p.errorMessage});
                return;
            }
            // The banner is on the screen before onAdLoaded runs, so a listener that inspects or
            // hides it finds it there. Payment comes last, so hiding it in that listener also
            // prevents the paid event.
            self->publish();
            hub.record(
                "client_callback", "admob",
                {{"callback", "onAdLoaded"}, {"adUnitId", self->adUnitId_}, {"collapsible", self->isCollapsible()}});
            if (l.onAdLoaded) l.onAdLoaded();
            self->payIfVisible(p.revenue);
        });
    }
    void show() override { setVisible(true, "BannerView.show"); }
    void hide() override { setVisible(false, "BannerView.hide"); }
    void destroy() override {
        owner_.hub().record("client_call", "admob", {{"call", "BannerView.destroy"}, {"adUnitId", adUnitId_}});
        {
            std::lock_guard lock(mutex_);
            // Set before the screen entry goes, so a later show() or a pending load stops at its
            // destroyed_ check instead of adding the banner again.
            destroyed_ = true;
        }
        owner_.hub().adScreen().removeBanner(key());
    }
    bool isCollapsible() const override {
        std::lock_guard lock(mutex_);
        return collapsible_;
    }

private:
    // The vendor prefix keeps AdMob and MAX banners apart in the screen's shared map, where MAX
    // keys start with "AppLovin:".
    std::string key() const { return "AdMob:" + adUnitId_; }
    gma::AdListener listener() const {
        std::lock_guard lock(mutex_);
        return listener_;
    }
    // Remembers the wish even before a load. After hide() and then a load, hidden_ is still true,
    // so the banner arrives invisible and earns nothing until a load that finds it shown.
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
            v.position = gmaPositionName(position_);
            v.width = size_.width;
            v.height = size_.height;
            v.loaded = loaded_;
            v.visible = loaded_ && !hidden_;
            // Expansion waits for the first time the banner is really visible. A collapsible ad
            // loaded while hidden comes up expanded at the later show(), and after that
            // expandedOnce_ keeps refreshes from expanding it again.
            v.expanded = collapsible_ && v.visible && !expandedOnce_;
            if (v.expanded) expandedOnce_ = true;
        }
        SandboxHub& hub = owner_.hub();
        auto self = shared_from_this();
        const bool existed = hub.adScreen().updateBanner(v.key, [&](BannerAdView& b) {
            // The old flag is kept so that a reload does not shrink a banner the user has not
            // collapsed. Only collapseBanner clears it, and b = v would otherwise overwrite it
            // with false.
            const bool keepExpanded = b.expanded;
            b = v;
            b.expanded = v.expanded || keepExpanded;
        });
        // The actions were attached at the first publish and read the listener afresh each time,
        // so an existing entry needs nothing more.
        if (existed) return;
        SandboxAdScreen::Actions a;
        a.clicked = [self, &hub] {
            hub.deliver("admob", 0, [self, &hub] {
                hub.record("client_callback", "admob", {{"callback", "onAdClicked"}, {"adUnitId", self->adUnitId_}});
                auto l = self->listener();
                if (l.onAdClicked) l.onAdClicked();
            });
        };
        a.closed = [self, &hub] {
            hub.deliver("admob", 0, [self, &hub] {
                hub.record("client_callback", "admob", {{"callback", "onAdClosed"}, {"adUnitId", self->adUnitId_}});
                auto l = self->listener();
                if (l.onAdClosed) l.onAdClosed();
            });
        };
        hub.adScreen().putBanner(v, std::move(a));
    }
    // Runs after a successful load, which is why loaded_ is not tested. The listener is copied
    // under the lock and called outside it, so it may call back into the banner.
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

// Replaces the whole stored configuration; nothing is merged with an earlier one.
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

// Reports success after startDelay. Loads here do not check started_, so they work before this
// completes, unlike SandboxMax::loadAd.
void SandboxMobileAds::initialize(std::function<void(const gma::InitializationStatus&)> onComplete) {
    hub_.record("client_call", "admob", {{"call", "initialize"}});
    // With start set to "never" the call is recorded but onComplete is not called and started()
    // stays false, which lets a client's startup timeout be exercised.
    if (hub_.setting(kAdmob, "start", "success") == "never") return;
    auto self = shared_from_this();
    hub_.deliver("admob", hub_.delay(kAdmob, "startDelay", 0.4), [self, onComplete] {
        {
            std::lock_guard lock(self->mutex_);
            // Set before onComplete runs, so started() is already true inside that handler.
            self->started_ = true;
        }
        self->hub_.record("client_callback", "admob", {{"callback", "initialize"}, {"result", "ready"}});
        if (onComplete) onComplete(gma::InitializationStatus{{{"com.google.android.gms.ads.MobileAds", true}}});
    });
}

// Draws the next fill outcome for a format and advances its counter, whatever the outcome. With
// fill 0.5 the first and third loads succeed and the second fails. Ad units of the same format
// share the counter.
bool SandboxMobileAds::nextFills(const std::string& format) {
    const double fill = FormatProfile(hub_, kAdmob, format).fill;
    std::lock_guard lock(mutex_);
    return FillsAt(fill, loads_[format]++);
}

// Shared path of the three full-screen loads. The callback gets either a null ad with an error or
// an ad with no error. Several loads may be pending at once, each with its own result.
void SandboxMobileAds::load(gma::AdKind kind, const std::string& adUnitId, const gma::AdRequest& request,
                            gma::AdLoadCallback<gma::FullScreenAd> callback) {
    hub_.record(
        "client_call", "admob",
        {{"call", std::string("load") + gmaKindName(kind)}, {"adUnitId", adUnitId}, {"extras", extrasJson(request)}});
    {
        std::lock_guard lock(mutex_);
        // Kept for requests(); banner loads go through BannerView and are not added here.
        requests_.push_back(request);
    }
    const AdFormatProfile p = FormatProfile(hub_, kAdmob, gmaKindKey(kind));
    const bool fills = nextFills(gmaKindKey(kind));
    auto self = shared_from_this();
    hub_.deliver("admob", p.latency, [self, kind, adUnitId, p, fills, callback] {
        if (!fills) {
            self->hub_.record("client_callback", "admob",
                              {{"callback", std::string("load") + gmaKindName(kind)},
                               {"code", p.errorCode},
                               {"message", p.errorMessage}});
            if (callback) callback(nullptr, gma::LoadAdError{p.errorCode, p.errorMessage});
            return;
        }
        // Each successful load creates its own ad, which carries the profile captured at the call.
        auto ad = std::make_shared<SandboxGmaAd>(*self, kind, adUnitId, p);
        self->hub_.record("client_callback", "admob",
                          {{"callback", std::string("load") + gmaKindName(kind)}, {"result", "loaded"}});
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

// Only creates the object. Nothing reaches the screen until the view is loaded, shown or hidden,
// as those are the calls that publish it.
std::shared_ptr<gma::BannerView> SandboxMobileAds::createBannerView(const std::string& adUnitId, gma::AdSize size,
                                                                    gma::AdPosition position) {
    hub_.record("client_call", "admob",
                {{"call", "createBannerView"},
                 {"adUnitId", adUnitId},
                 {"width", size.width},
                 {"height", size.height},
                 {"position", gmaPositionName(position)}});
    return std::make_shared<SandboxGmaBanner>(*this, adUnitId, size, position);
}

bool SandboxMobileAds::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}
std::optional<gma::RequestConfiguration> SandboxMobileAds::requestConfiguration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}
std::vector<gma::AdRequest> SandboxMobileAds::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// ---- MAX -----------------------------------------------------------------------------------------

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

// Works like the AdMob initialize, but here the outcome matters more: until initialized_ is set,
// loadAd ignores its calls.
void SandboxMax::initializeSdk(std::function<void(const max::SdkConfiguration&)> onSdkInitialized) {
    hub_.record("client_call", "max", {{"call", "initializeSdk"}});
    if (hub_.setting(kMax, "start", "success") == "never") return;
    auto self = shared_from_this();
    hub_.deliver("max", hub_.delay(kMax, "startDelay", 0.5), [self, onSdkInitialized] {
        {
            std::lock_guard lock(self->mutex_);
            // Set before the handler runs, so a client can call loadAd directly from
            // onSdkInitialized.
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

// Listeners belong to a format, not an ad unit: a new one replaces the old for every unit of that
// format, including loads still pending.
void SandboxMax::setListener(max::AdFormat format, max::AdListener l) {
    std::lock_guard lock(mutex_);
    listeners_[static_cast<int>(format)] = std::move(l);
}

max::AdListener SandboxMax::listener(max::AdFormat format) const {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(static_cast<int>(format));
    // An unset format yields a listener with no callbacks, so callers need only test the single
    // callback they are about to use.
    return it == listeners_.end() ? max::AdListener{} : it->second;
}

// Loads into a slot identified by format and ad unit, which is free, loading or ready. The slot
// moves to ready on a fill and back to free on a failure.
void SandboxMax::loadAd(max::AdFormat format, const std::string& adUnitId) {
    const std::string key = maxFormatKey(format);
    hub_.record("client_call", "max", {{"call", "load"}, {"format", maxFormatLabel(format)}, {"adUnitId", adUnitId}});
    const AdFormatProfile p = FormatProfile(hub_, kMax, key);
    bool fills;
    {
        std::lock_guard lock(mutex_);
        // A load in flight or an ad ready already: MAX ignores the call.
        const auto k = std::make_pair(static_cast<int>(format), adUnitId);
        // An ignored call is still recorded above, but it gets no callback and does not advance
        // the fill counter, so repeated calls leave the fill pattern intact.
        if (!initialized_ || loading_.count(k) || ready_.count(k)) return;
        loading_.insert(k);
        fills = FillsAt(p.fill, loads_[key]++);
    }
    auto self = shared_from_this();
    hub_.deliver("max", p.latency, [self, format, adUnitId, p, fills] {
        SandboxHub& hub = self->hub_;
        max::AdInfo info{adUnitId, maxFormatLabel(format), servedBy(hub, kMax), "", p.revenue};
        {
            std::lock_guard lock(self->mutex_);
            const auto k = std::make_pair(static_cast<int>(format), adUnitId);
            // The slot is updated before the listener runs. Inside onAdLoaded isAdReady is already
            // true, and inside onAdLoadFailed the client can call loadAd again without being
            // ignored as in flight.
            self->loading_.erase(k);
            if (fills) self->ready_[k] = info;
        }
        auto l = self->listener(format);
        if (fills) {
            hub.record("client_callback", "max",
                       {{"callback", "onAdLoaded"}, {"format", maxFormatLabel(format)}, {"adUnitId", adUnitId}});
            if (l.onAdLoaded) l.onAdLoaded(adUnitId, info);
        } else {
            hub.record("client_callback", "max",
                       {{"callback", "onAdLoadFailed"},
                        {"format", maxFormatLabel(format)},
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

// Shows the ad held in the ready slot. Revenue and network name come from the load, while
// showError and the countdown are read now, so a setting changed after the load still affects the
// show.
void SandboxMax::showAd(max::AdFormat format, const std::string& adUnitId, const std::string& placement) {
    hub_.record(
        "client_call", "max",
        {{"call", "show"}, {"format", maxFormatLabel(format)}, {"adUnitId", adUnitId}, {"placement", placement}});
    const AdFormatProfile p = FormatProfile(hub_, kMax, maxFormatKey(format));
    std::optional<max::AdInfo> info;
    {
        std::lock_guard lock(mutex_);
        auto it = ready_.find({static_cast<int>(format), adUnitId});
        if (it != ready_.end()) {
            info = it->second;
            // The ad is used up here whether or not it gets displayed. After a showError or a busy
            // screen the client has to load again, and the freed slot lets it.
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
    // With no ad to describe, the error carries an AdInfo that has only the ad unit id filled in.
    if (!info) return fail(max::ErrorCode::UNSPECIFIED, "Ad not ready", max::AdInfo{adUnitId});
    info->placement = placement;
    if (!p.showError.empty()) return fail(max::ErrorCode::UNSPECIFIED, p.showError, *info);
    const max::AdInfo ad = *info;
    // Builds an action that, when run, records the event and passes the format's current listener
    // to call. The name is kept as a bare pointer until delivery, so it must be a string literal
    // or otherwise outlive the queue.
    auto event = [self, &hub, format, adUnitId, ad](const char* name,
                                                    std::function<void(const max::AdListener&)> call) {
        return [self, &hub, format, name, call] {
            hub.deliver("max", 0, [self, &hub, format, name, call] {
                hub.record("client_callback", "max", {{"callback", name}, {"format", maxFormatLabel(format)}});
                call(self->listener(format));
            });
        };
    };
    FullScreenAdView view;
    view.vendor = "AppLovin";
    view.servedBy = ad.networkName;
    view.format = screenFormat(format);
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
    if (format == max::AdFormat::Rewarded)
        actions.earned = event("onAdReceivedReward", [adUnitId, ad](const max::AdListener& l) {
            if (l.onAdReceivedReward) l.onAdReceivedReward(adUnitId, {"coins", 1}, ad);
        });
    // The screen's single slot may be held by AdMob as well, in which case the client gets
    // onAdDisplayFailed and none of the actions above can fire.
    if (!hub.adScreen().present(view, std::move(actions)))
        return fail(max::ErrorCode::FULLSCREEN_AD_ALREADY_SHOWING, "Another fullscreen ad is already showing", ad);
    // The trailing parentheses run the action at once instead of storing it. Display and revenue
    // share one delivery, so revenue always follows onAdDisplayed.
    event("onAdDisplayed", [adUnitId, ad](const max::AdListener& l) {
        if (l.onAdDisplayed) l.onAdDisplayed(adUnitId, ad);
        if (l.onAdRevenuePaid) l.onAdRevenuePaid(adUnitId, ad);
    })();
}

// Registers the view without showing or loading anything; the ad appears after
// startBannerAutoRefresh and a fill. Calling it again for the same id replaces the settings.
void SandboxMax::createBanner(const std::string& adUnitId, max::BannerPosition position) {
    hub_.record("client_call", "max",
                {{"call", "createBanner"}, {"adUnitId", adUnitId}, {"position", maxPositionName(position)}});
    std::lock_guard lock(mutex_);
    View v;
    v.banner = true;
    v.position = maxPositionName(position);
    v.width = -1;  // MAX banners span the screen unless a width is set
    // A fresh number for each creation makes refresh steps queued for an earlier view with this id
    // stop in refreshView instead of driving the new one.
    v.generation = nextGeneration_++;
    views_[adUnitId] = v;
}

// The width is read when refreshView first puts the banner on the screen, and fractions are cut
// off: 320.7 becomes 320. An unknown id is ignored.
void SandboxMax::setBannerWidth(const std::string& adUnitId, float width) {
    hub_.record("client_call", "max", {{"call", "setBannerWidth"}, {"adUnitId", adUnitId}, {"width", width}});
    std::lock_guard lock(mutex_);
    if (auto it = views_.find(adUnitId); it != views_.end()) it->second.width = static_cast<int>(width);
}

void SandboxMax::setBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                         const std::string& value) {
    hub_.record("client_call", "max",
                {{"call", "setBannerExtraParameter"}, {"adUnitId", adUnitId}, {"key", key}, {"value", value}});
    std::lock_guard lock(mutex_);
    if (auto it = views_.find(adUnitId); it != views_.end()) it->second.extras[key] = value;
}

// Starts the chain of refreshView steps, the first after the banner latency. Unlike loadAd it does
// not check initialized_. It needs createBanner first, and a call while already refreshing does
// nothing, which avoids a second chain.
void SandboxMax::startBannerAutoRefresh(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "startBannerAutoRefresh"}, {"adUnitId", adUnitId}});
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = views_.find(adUnitId);
        if (it == views_.end() || it->second.refreshing) return;
        it->second.refreshing = true;
        generation = it->second.generation;
    }
    auto self = shared_from_this();
    hub_.deliver("max", FormatProfile(hub_, kMax, "banner").latency,
                 [self, adUnitId, generation] { self->refreshView(adUnitId, true, generation); });
}

// One step of the refresh loop for banners and MRecs: draw a fill, update the screen, tell the
// listener, queue the next step. The loop has no timer of its own and ends when a step returns
// early.
void SandboxMax::refreshView(const std::string& adUnitId, bool banner, uint64_t generation) {
    const char* fmtKey = banner ? "banner" : "mrec";
    const max::AdFormat format = banner ? max::AdFormat::Banner : max::AdFormat::MRec;
    const AdFormatProfile p = FormatProfile(hub_, kMax, fmtKey);
    View v;
    bool fills;
    {
        std::lock_guard lock(mutex_);
        auto it = views_.find(adUnitId);
        // Ends the loop if the view was destroyed, recreated under another generation or stopped
        // while this step was queued. The test comes before the fill draw, so a dead loop does not
        // use up a slot in the pattern.
        if (it == views_.end() || it->second.generation != generation || !it->second.refreshing) return;
        v = it->second;
        fills = FillsAt(p.fill, loads_[fmtKey]++);
    }
    const std::string key = "AppLovin:" + adUnitId;
    max::AdInfo info{adUnitId, maxFormatLabel(format), servedBy(hub_, kMax), "", p.revenue};
    auto l = listener(format);
    bool visible = false;
    if (fills) {
        // An existing entry only has loaded switched on, so its visibility, position and actions
        // survive each refresh. The full view is built just once, at the first fill.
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
            // An MRec is fixed at 300 by 250. A banner takes the stored width, which stays -1
            // unless setBannerWidth changed it.
            b.width = banner ? v.width : 300;
            b.height = banner ? 50 : 250;
            b.loaded = true;
            auto self = shared_from_this();
            SandboxAdScreen::Actions a;
            a.clicked = [self, adUnitId, format, info] {
                self->hub_.deliver("max", 0, [self, adUnitId, format, info] {
                    self->hub_.record("client_callback", "max",
                                      {{"callback", "onAdClicked"}, {"format", maxFormatLabel(format)}});
                    auto lc = self->listener(format);
                    if (lc.onAdClicked) lc.onAdClicked(adUnitId, info);
                });
            };
            hub_.adScreen().putBanner(b, std::move(a));
        }
        // Visibility lives on the screen entry, where showBanner and hideBanner change it, so it
        // is read back from there. It is sampled before onAdLoaded: a banner first shown inside
        // that callback earns revenue from the next refresh on, not this one.
        for (const auto& b : hub_.adScreen().banners())
            if (b.key == key) visible = b.visible;
        hub_.record("client_callback", "max",
                    {{"callback", "onAdLoaded"}, {"format", maxFormatLabel(format)}, {"adUnitId", adUnitId}});
        if (l.onAdLoaded) l.onAdLoaded(adUnitId, info);
        if (visible && l.onAdRevenuePaid) {
            hub_.record("client_callback", "max",
                        {{"callback", "onAdRevenuePaid"}, {"format", maxFormatLabel(format)}});
            l.onAdRevenuePaid(adUnitId, info);
        }
    } else {
        // Only loaded is cleared. The visible flag stays, so a later fill brings the banner back
        // without another show call, while clickBanner refuses clicks in the meantime.
        hub_.adScreen().updateBanner(key, [](BannerAdView& b) { b.loaded = false; });
        hub_.record("client_callback", "max",
                    {{"callback", "onAdLoadFailed"}, {"format", maxFormatLabel(format)}, {"code", p.errorCode}});
        if (l.onAdLoadFailed) l.onAdLoadFailed(adUnitId, {p.errorCode, p.errorMessage});
    }
    auto self = shared_from_this();
    // After a fill the next step waits for the refresh interval, 30 by default. After a failure it
    // waits at least 10, so a short latency such as 0.8 does not turn failures into rapid retries.
    hub_.deliver("max", fills ? p.refresh : std::max(p.latency, 10.0),
                 [self, adUnitId, banner, generation] { self->refreshView(adUnitId, banner, generation); });
}

// Acts on the entry refreshView created. Before the first fill there is none and the call is only
// recorded; after a failed refresh loaded is false, so the banner becomes invisible.
void SandboxMax::showBanner(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "showBanner"}, {"adUnitId", adUnitId}});
    hub_.adScreen().updateBanner("AppLovin:" + adUnitId, [](BannerAdView& b) { b.visible = b.loaded; });
}

void SandboxMax::hideBanner(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "hideBanner"}, {"adUnitId", adUnitId}});
    hub_.adScreen().updateBanner("AppLovin:" + adUnitId, [](BannerAdView& b) { b.visible = false; });
}

// Erasing the view also ends its refresh loop, since the queued step no longer finds the id.
void SandboxMax::destroyBanner(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "destroyBanner"}, {"adUnitId", adUnitId}});
    hub_.adScreen().removeBanner("AppLovin:" + adUnitId);
    std::lock_guard lock(mutex_);
    views_.erase(adUnitId);
}

// MRecs share views_ with banners, so an id must not be used for both. Position is given by
// coordinates, which the "XY" marker tells the screen's reader.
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

// Writes the position twice: to the stored view, from which an entry not yet on the screen will be
// built, and to the entry if it is already there.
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

// Same start rules as startBannerAutoRefresh; the false passed on makes refreshView use the "mrec"
// settings, counter and size.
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

// Cancels nothing directly: the queued step ends the loop if it still finds refreshing false when
// it runs. The ad already on the screen stays.
void SandboxMax::stopMRecAutoRefresh(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "stopMRecAutoRefresh"}, {"adUnitId", adUnitId}});
    std::lock_guard lock(mutex_);
    if (auto it = views_.find(adUnitId); it != views_.end()) it->second.refreshing = false;
}

// Has the same limits as showBanner: it needs an entry from an earlier fill, and that entry must
// be loaded.
void SandboxMax::showMRec(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "showMRec"}, {"adUnitId", adUnitId}});
    hub_.adScreen().updateBanner("AppLovin:" + adUnitId, [](BannerAdView& b) { b.visible = b.loaded; });
}

void SandboxMax::hideMRec(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "hideMRec"}, {"adUnitId", adUnitId}});
    hub_.adScreen().updateBanner("AppLovin:" + adUnitId, [](BannerAdView& b) { b.visible = false; });
}

// Removes the screen entry and the stored view, so createMRec is needed before refreshing can
// start again.
void SandboxMax::destroyMRec(const std::string& adUnitId) {
    hub_.record("client_call", "max", {{"call", "destroyMRec"}, {"adUnitId", adUnitId}});
    hub_.adScreen().removeBanner("AppLovin:" + adUnitId);
    std::lock_guard lock(mutex_);
    views_.erase(adUnitId);
}

// This and the two getters below return what the client last passed to the matching setter, copied
// under the lock.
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
