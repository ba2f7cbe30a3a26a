#include <algorithm>
#include <optional>
#include <stdexcept>

#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_ad_overlay.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/host.hpp"
#include "engine/scenario/scenario.hpp"

namespace clients::sandbox {

namespace {

std::mutex g_currentMutex;
// Weak, so this global never keeps a hub alive: once the last owner lets go, Current() returns
// null.
std::weak_ptr<SandboxHub> g_current;

}  // namespace

// Builds the hub in two stages, since each client takes a reference to a finished hub. A null
// profile counts as empty, and CheckProfile throws before anything is built or hooked if a field
// is wrong. The hub created last becomes the one Current() returns, replacing an earlier hub that
// may still be alive.
std::shared_ptr<SandboxHub> SandboxHub::Create(engine::World& world, nlohmann::json profile) {
    if (profile.is_null()) profile = nlohmann::json::object();
    CheckProfile(profile, "sandbox profile");
    std::shared_ptr<SandboxHub> hub(new SandboxHub(world, std::move(profile)));
    hub->firebaseApp_ = std::make_shared<SandboxFirebaseApp>(*hub);
    hub->remoteConfig_ = std::make_shared<SandboxRemoteConfig>(*hub);
    hub->analytics_ = std::make_shared<SandboxAnalytics>(*hub);
    hub->appMetrica_ = std::make_shared<SandboxAppMetrica>(*hub);
    hub->adjust_ = std::make_shared<SandboxAdjust>(*hub);
    hub->consent_ = std::make_shared<SandboxConsent>(*hub);
    hub->review_ = std::make_shared<SandboxReview>(*hub);
    hub->mobileAds_ = std::make_shared<SandboxMobileAds>(*hub);
    hub->max_ = std::make_shared<SandboxMax>(*hub);
    std::weak_ptr<SandboxHub> weak = hub;
    // The hook holds a weak pointer because the world keeps the hook: a strong one would keep the
    // hub alive for as long as the hook stays registered, and the destructor that removes the hook
    // would not run.
    hub->hookId_ = world.addFrameStartHook([weak](engine::World& w) {
        if (auto h = weak.lock()) h->handOver(w);
    });
    hub->applyNetwork();
    std::lock_guard lock(g_currentMutex);
    g_current = hub;
    return hub;
}

SandboxHub::SandboxHub(engine::World& world, nlohmann::json profile) : world_(world), profile_(std::move(profile)) {
    if (!profile_.is_object()) profile_ = nlohmann::json::object();
    now_ = world.time().unscaledTime;
    // One thread per client, in the order their callbacks are handed over.
    for (const char* name : {"firebase", "remoteconfig", "appmetrica", "adjust", "ump", "review", "max", "admob"})
        threads_.push_back(std::make_unique<ClientThread>(name));
}

SandboxHub::~SandboxHub() { Shutdown(); }

ClientSet SandboxHub::Clients() {
    ClientSet set;
    set.firebaseApp = firebaseApp_;
    set.remoteConfig = remoteConfig_;
    set.analytics = analytics_;
    set.appMetrica = appMetrica_;
    set.adjust = adjust_;
    set.consent = consent_;
    set.review = review_;
    set.mobileAds = mobileAds_;
    set.max = max_;
    set.host = shared_from_this();
    return set;
}

std::shared_ptr<SandboxHub> SandboxHub::Current() {
    std::lock_guard lock(g_currentMutex);
    return g_current.lock();
}

// Can be called more than once, and the destructor calls it again: the flag lets only the first
// call through. After it postToMain() drops new actions.
void SandboxHub::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        shutDown_ = true;
    }
    // The lock is released before this point because a callback still running on one of these
    // threads may call setting() or profile(), which take mutex_.
    for (auto& t : threads_) t->stop();
    // The world of this launch may already be gone; it only holds the hook while it lives.
    if (engine::World::current() == &world_) world_.removeFrameStartHook(hookId_);
}

nlohmann::json SandboxHub::profile() const {
    std::lock_guard lock(mutex_);
    return profile_;
}

// Applies a JSON merge patch: objects are merged field by field and a null removes the field, so
// {"ads": {"autoClose": null}} unsets that time. The merged copy is checked before it replaces the
// profile, so a refused patch throws and leaves the old profile in force.
void SandboxHub::patchProfile(const nlohmann::json& patch) {
    nlohmann::json patched = profile();
    patched.merge_patch(patch);
    CheckProfile(patched, "sandbox patch");
    {
        std::lock_guard lock(mutex_);
        profile_ = std::move(patched);
    }
    world_.trace().record("sandbox_profile", {{"patch", patch}});
    if (patch.contains("device")) applyNetwork();
}

// Looks up the field under the lock and returns a copy, so a patch on another thread cannot pull
// the value away from the caller. A missing section, a section that is no object, a missing field
// and a null field all give the fallback.
nlohmann::json SandboxHub::setting(const char* section, const char* field, nlohmann::json fallback) const {
    std::lock_guard lock(mutex_);
    auto s = profile_.find(section);
    if (s == profile_.end() || !s->is_object()) return fallback;
    auto f = s->find(field);
    if (f == s->end() || f->is_null()) return fallback;
    return *f;
}

double SandboxHub::delay(const char* section, const char* field, double fallback) const {
    const nlohmann::json v = setting(section, field, fallback);
    return v.is_number() ? std::max(0.0, v.get<double>()) : fallback;
}

// The key joins both names, as in "remoteconfig.SetDefaults". No entry or a null means the call is
// not refused. A value that is no string is returned as its JSON text, so the number 5 becomes
// "5".
std::optional<std::string> SandboxHub::injectedError(const std::string& client, const std::string& call) const {
    std::lock_guard lock(mutex_);
    auto errors = profile_.find("errors");
    if (errors == profile_.end() || !errors->is_object()) return std::nullopt;
    auto e = errors->find(client + "." + call);
    if (e == errors->end() || e->is_null()) return std::nullopt;
    return e->is_string() ? e->get<std::string>() : e->dump();
}

void SandboxHub::applyNetwork() {
    // Headless runs are online unless the profile says otherwise; the machine's state is not used.
    const std::string network = setting("device", "network", "wifi").get<std::string>();
    std::optional<engine::NetworkReachability> r = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    if (network == "none")
        r = engine::NetworkReachability::NotReachable;
    else if (network == "carrier")
        r = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    else if (network == "real")
        r = std::nullopt;
    world_.host().setNetworkOverride(r);
    // The device's memory (MB) when the profile names one; the machine's own otherwise.
    const nlohmann::json memory = setting("device", "memoryMB", nullptr);
    world_.host().setMemoryOverride(memory.is_number() ? std::optional<int>(static_cast<int>(memory.get<double>()))
                                                       : std::nullopt);
}

double SandboxHub::now() const { return now_.load(); }

ClientThread& SandboxHub::thread(const std::string& client) {
    for (auto& t : threads_)
        if (t->name() == client) return *t;
    return *threads_.front();
}

// A delivery asked for at time 2.0 with a delay of 0.5 is due at 2.5 and is released by the first
// handOver() whose time reaches that, give or take the epsilon.
void SandboxHub::deliver(const std::string& client, double delaySeconds, std::function<void()> delivery) {
    thread(client).schedule(now() + delaySeconds, std::move(delivery));
}

void SandboxHub::record(const char* kind, const std::string& client, nlohmann::json details) {
    details["client"] = client;
    details["thread"] = currentThreadName();
    world_.trace().record(kind, std::move(details));
}

size_t SandboxHub::pendingDeliveries() const {
    size_t n = 0;
    for (auto& t : threads_) n += t->pending();
    return n;
}

// Runs at each frame start in a fixed order: clock, ads, pause state, due deliveries, main-thread
// actions. The deliveries come before the actions so that what a callback posts with postToMain()
// can still run in the same frame.
void SandboxHub::handOver(engine::World& w) {
    const double t = w.time().unscaledTime;
    now_ = t;
    // A full-screen ad covers the game as the ad's activity would: the app loses focus and is
    // paused while it is up, and gets both back when it closes.
    // The drawn ads follow the screen before this frame's input is routed, so a touch meets
    // what is on screen now.
    engine::GameObject* overlay = w.resolve(overlay_);
    // The overlay is kept as a reference and resolved anew each frame, because its object can be
    // destroyed between frames; it is then built again.
    if (!overlay || overlay->isDestroyed()) {
        overlay = &SandboxAdOverlay::Ensure(w, weak_from_this())->gameObject();
        overlay_ = overlay->ref();
    }
    if (auto* o = overlay->getComponent<SandboxAdOverlay>()) o->sync();
    // Read every frame, so a patch takes effect on an ad that is already up; when unset, no
    // closing time is passed on.
    const nlohmann::json autoClose = setting("ads", "autoClose", nullptr);
    adScreen_.tick(t, autoClose.is_number() ? std::optional<double>(autoClose.get<double>()) : std::nullopt);
    const bool up = adScreen_.fullScreen().has_value();
    // Acts on the change alone, so a long ad pauses the game once and not on every frame. Closing
    // undoes the three calls in reverse order.
    if (up != adPaused_) {
        adPaused_ = up;
        if (up) {
            w.setApplicationFocus(false);
            w.setApplicationPaused(true);
            w.suspendGame(kAdSuspension);
        } else {
            // The close's own deliveries (the hidden event, a reward) are handed over below; the
            // world runs what the runtime makes of them before the game's first frame back.
            w.resumeGame(kAdSuspension);
            w.setApplicationPaused(false);
            w.setApplicationFocus(true);
        }
    }
    nlohmann::json delivered = nlohmann::json::object();

    // The same slack as the engine's waits: 30 steps of 1/60 s reach a delivery due at 0.5 s.
    for (auto& thread : threads_)
        if (size_t n = thread->deliverDue(t + engine::Time::kEpsilon)) delivered[thread->name()] = n;
    if (!delivered.empty()) w.trace().record("handover", {{"deliveries", delivered}});
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock and run without it, so an action may call postToMain() or
        // read a setting. An action posted by one of these waits for the next frame.
        actions.swap(mainQueue_);
    }
    for (auto& a : actions) a();
}

void SandboxHub::postToMain(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    if (!shutDown_ && action) mainQueue_.push_back(std::move(action));
}

// ---- the scenario step ------------------------------------------------------------------------

void RegisterAdSteps();
void RegisterAdCover();

void RegisterSandboxStep() {
    RegisterAdSteps();
    RegisterAdCover();
    engine::ScenarioRunner::registerStep("sandbox", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({"set"});
        nlohmann::json patch = a.object("set");  // a patch of the profile
        return [patch](engine::StepContext& ctx) {
            auto hub = SandboxHub::Current();
            if (!hub) ctx.fail("no sandbox clients are bound in this launch");
            try {
                hub->patchProfile(patch);
            } catch (const std::runtime_error& e) {
                ctx.fail(e.what());
            }
            return engine::StepStatus::Done;
        };
    });
}

}  // namespace clients::sandbox

// ---- the ad steps ------------------------------------------------------------------------------

namespace clients::sandbox {

namespace {

std::shared_ptr<SandboxHub> requireHub(engine::StepContext& ctx) {
    auto hub = SandboxHub::Current();
    if (!hub) ctx.fail("no sandbox clients are bound in this launch");
    return hub;
}

// Matches the kind exactly, for example "Banner" or "MRec" as SandboxMax sets them, and skips
// hidden ones. With several it returns the first, as a copy.
std::optional<BannerAdView> bannerOfKind(SandboxHub& hub, const std::string& kind) {
    for (auto& b : hub.adScreen().banners())
        if (b.kind == kind && b.visible) return b;
    return std::nullopt;
}

std::string describeScreen(SandboxHub& hub) {
    std::string s;
    if (auto up = hub.adScreen().fullScreen())
        s = up->format + " (" + up->vendor + ", " + up->servedBy + ")";
    else
        s = "no full-screen ad";
    for (auto& b : hub.adScreen().banners())
        if (b.visible) s += ", " + b.kind + " (" + b.vendor + ")";
    return s;
}

}  // namespace

// The steps that wait do so by polling: they return Running to be called again, and their patience
// is counted in frames at 60 per second, so 30 s is 1800 frames whatever the real frame rate.
void RegisterAdSteps() {
    using engine::StepStatus;
    engine::ScenarioRunner::registerStep("closeAd", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({"reward", "timeout", "within"});
        const bool reward = a.boolean("reward", true);
        const double timeout = a.seconds("timeout", 30);
        // "within": the player closes the full-screen ad that comes up in that many seconds, if
        // one does (a walkthrough that plays on with ads filling or not, or with no clients).
        const std::optional<double> within =
            a.has("within") ? std::optional<double>(a.seconds("within", 0)) : std::nullopt;
        return [reward, timeout, within](engine::StepContext& ctx) {
            if (within && !SandboxHub::Current()) return StepStatus::Done;
            auto hub = requireHub(ctx);
            auto up = hub->adScreen().fullScreen();
            // With "within" at 2 the step keeps waiting up to a frame count of 120 and ends
            // quietly at 121; no ad is then a success, not a failure.
            if (!up && within) return ctx.framesWaited() > *within * 60 ? StepStatus::Done : StepStatus::Running;
            if (!up) ctx.fail("no full-screen ad is showing");
            // With the reward: watch until the countdown has run out and the reward was earned.
            if (reward && up->format == "Rewarded" && !up->rewardEarned) {
                if (ctx.framesWaited() > timeout * 60) ctx.fail("the rewarded ad's countdown never ran out");
                return StepStatus::Running;
            }
            // With "reward" false the ad has to be closed before the reward is earned; after that
            // an early close can no longer be played, so the step fails.
            if (!reward && up->format == "Rewarded" && up->rewardEarned)
                ctx.fail("the reward was earned already; close it earlier");
            hub->adScreen().close();
            return StepStatus::Done;
        };
    });
    engine::ScenarioRunner::registerStep("clickAd", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({"banner"});
        const std::string banner = a.string("banner", "");
        return [banner](engine::StepContext& ctx) {
            auto hub = requireHub(ctx);
            if (banner.empty()) {
                if (!hub->adScreen().click()) ctx.fail("no full-screen ad is showing");
            } else {
                auto b = bannerOfKind(*hub, banner);
                if (!b || !hub->adScreen().clickBanner(b->key)) ctx.fail("no " + banner + " is on screen");
            }
            return StepStatus::Done;
        };
    });
    engine::ScenarioRunner::registerStep("collapseBanner", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({});
        return [](engine::StepContext& ctx) {
            auto hub = requireHub(ctx);
            for (auto& b : hub->adScreen().banners())
                if (b.expanded && hub->adScreen().collapseBanner(b.key)) return StepStatus::Done;
            ctx.fail("no expanded banner is on screen");
        };
    });
    engine::ScenarioRunner::registerStep("expectAd", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({"showing", "network", "banner", "visible", "timeout"});
        const std::string showing = a.string("showing", "");
        const std::string network = a.string("network", "");
        const std::string banner = a.string("banner", "");
        const bool visible = a.boolean("visible", true);
        const double timeout = a.seconds("timeout", 0);
        if (showing.empty() && banner.empty()) a.fail("showing", "name a full-screen format, \"none\", or a banner");
        return [=](engine::StepContext& ctx) {
            auto hub = requireHub(ctx);
            bool ok = true;
            if (!showing.empty()) {
                auto up = hub->adScreen().fullScreen();
                ok = showing == "none" ? !up
                                       : (up && up->format == showing && (network.empty() || up->vendor == network));
            }
            if (ok && !banner.empty()) {
                auto b = bannerOfKind(*hub, banner);
                // With "visible" false any visible banner of that kind fails the check, whatever
                // its vendor.
                ok = visible ? (b && (network.empty() || b->vendor == network)) : !b;
            }
            if (ok) return StepStatus::Done;
            // The default timeout of 0 fails on the first look, since 0 >= 0; a timeout of 1 looks
            // again until the frame count reaches 60.
            if (ctx.framesWaited() >= timeout * 60)
                ctx.fail("expected " + (showing.empty() ? banner + (visible ? " visible" : " hidden") : showing) +
                         (network.empty() ? "" : " from " + network) + ", screen shows " + describeScreen(*hub));
            return StepStatus::Running;
        };
    });
}

}  // namespace clients::sandbox
