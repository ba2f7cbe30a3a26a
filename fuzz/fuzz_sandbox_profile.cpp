// Sandbox profiles: the loader lays a profile text over the shipped default or refuses it with a
// message; a profile it takes drives a hub on a headless world through a short session of every
// client's calls (start, fetch, consent, review, loads and shows of every ad format, banners)
// without a crash, a hang or an error thrown at the caller or on a client thread.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

namespace {

using namespace clients;
using clients::sandbox::SandboxHub;

// Long enough for the shipped profiles' delays (the slowest answers after 8 s) and a few banner
// refreshes, in few frames so the target stays fast.
constexpr double kFrameSeconds = 0.4;
constexpr int kFrames = 20;

struct Env {
    std::unique_ptr<engine::World> world;
    nlohmann::json base;
};

Env& env() {
    static Env e = [] {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        sandbox::RegisterConsentTypes();
        Env made;
        made.world = std::make_unique<engine::World>(engine::WorldOptions{.temporaryStore = true});
        made.base = sandbox::LoadProfile(made.world->options().assetsRoot, "default");
        return made;
    }();
    return e;
}

// What the clients' callbacks hand over; they run on the clients' threads.
struct Session {
    std::mutex mutex;
    std::vector<std::shared_ptr<gma::FullScreenAd>> admobAds;
    std::atomic<bool> consentUpdated{false}, reviewReady{false};
    std::atomic<int> callbacks{0};
};

void start(SandboxHub& hub, Session& s) {
    auto count = [&s] { ++s.callbacks; };
    hub.firebaseApp().CheckAndFixDependenciesAsync().OnCompletion([count](const auto&) { count(); });
    auto& rc = hub.remoteConfig();
    rc.SetDefaults({{"AdsSettings", Variant(std::string("{}"))}, {"Taichi_Enabled", Variant(false)}});
    rc.Fetch(0).OnCompletion([count](const auto&) { count(); });
    rc.Activate();

    hub.appMetrica().Activate({.ApiKey = "fuzz"});
    hub.appMetrica().ReportEvent("fuzz", "{}");
    hub.appMetrica().ReportAdRevenue({.Amount = 0.01, .Currency = "USD"});
    adjust::AdjustConfig config("fuzz", adjust::AdjustEnvironment::Sandbox);
    config.AttributionChangedDelegate = [count](const adjust::AdjustAttribution&) { count(); };
    hub.adjust().InitSdk(config);

    hub.consent().RequestConsentInfoUpdate(
        {}, [&s] { s.consentUpdated = true; }, [count](const ump::FormError&) { count(); });
    hub.review().RequestReviewFlow().OnCompletion([&s](const auto&) { s.reviewReady = true; });

    auto& admob = hub.mobileAds();
    admob.initialize([count](const gma::InitializationStatus&) { count(); });
    auto keep = [&s](std::shared_ptr<gma::FullScreenAd> ad, const std::optional<gma::LoadAdError>&) {
        if (!ad) return;
        std::lock_guard lock(s.mutex);
        s.admobAds.push_back(std::move(ad));
    };
    admob.loadInterstitial("admob-inter", {}, keep);
    admob.loadRewarded("admob-rewarded", {}, keep);
    admob.loadAppOpen("admob-appopen", {}, keep);
    auto banner = admob.createBannerView("admob-banner", gma::AdSize::AnchoredAdaptive(gma::AdSize::FULL_WIDTH),
                                         gma::AdPosition::Bottom);
    banner->loadAd({{{"collapsible", "bottom"}}});
    banner->show();

    auto& max = hub.maxSdk();
    max.initializeSdk([count](const max::SdkConfiguration&) { count(); });
    for (auto format : {max::AdFormat::Interstitial, max::AdFormat::Rewarded, max::AdFormat::AppOpen,
                        max::AdFormat::Banner, max::AdFormat::MRec}) {
        max::AdListener l;
        l.onAdLoadFailed = [count](const std::string&, const max::ErrorInfo&) { count(); };
        l.onAdRevenuePaid = [count](const std::string&, const max::AdInfo&) { count(); };
        max.setListener(format, l);
    }
    max.loadAd(max::AdFormat::Interstitial, "max-inter");
    max.loadAd(max::AdFormat::Rewarded, "max-rewarded");
    max.loadAd(max::AdFormat::AppOpen, "max-appopen");
    max.createBanner("max-banner", max::BannerPosition::BottomCenter);
    max.startBannerAutoRefresh("max-banner");
    max.showBanner("max-banner");
    max.createMRec("max-mrec", 10, 10);
    max.startMRecAutoRefresh("max-mrec");
    max.showMRec("max-mrec");
}

// The main thread's part of a frame: what the game and the player do with what has come.
void play(SandboxHub& hub, Session& s, int frame) {
    auto& screen = hub.adScreen();
    if (auto up = screen.fullScreen()) {
        if (frame % 7 == 0) screen.click();
        if (up->remaining(hub.now()) <= 0 || frame % 11 == 0) screen.close();
        return;
    }
    auto& max = hub.maxSdk();
    for (auto [format, unit] : {std::pair{max::AdFormat::Interstitial, "max-inter"},
                                {max::AdFormat::Rewarded, "max-rewarded"},
                                {max::AdFormat::AppOpen, "max-appopen"}})
        if (max.isAdReady(format, unit)) {
            max.showAd(format, unit, "fuzz");
            max.loadAd(format, unit);
            return;
        }
    std::shared_ptr<gma::FullScreenAd> ad;
    {
        std::lock_guard lock(s.mutex);
        if (!s.admobAds.empty()) {
            ad = s.admobAds.back();
            s.admobAds.pop_back();
        }
    }
    if (ad) {
        if (ad->kind() == gma::AdKind::Rewarded)
            ad->show([&s](const gma::RewardItem&) { ++s.callbacks; });
        else
            ad->show();
        return;
    }
    if (s.consentUpdated.exchange(false)) hub.consent().LoadAndShowConsentFormIfRequired({});
    if (hub.consent().formShown() && frame % 5 == 0) hub.consent().Answer(frame % 2 ? "acceptAll" : "rejectAll");
    if (s.reviewReady.exchange(false)) hub.review().LaunchReviewFlow({"fuzz"});
    for (const auto& b : screen.banners()) {
        if (b.expanded) screen.collapseBanner(b.key);
        if (frame % 13 == 0) screen.clickBanner(b.key);
    }
}

// The world as the next input finds it: no objects, no trace, an empty store.
void reset(engine::World& w) {
    for (auto* o : w.objects())
        if (o) w.destroy(o);
    w.step(0);
    w.trace().clear();
    w.sharedPreferences().deleteAll();
    w.store().deleteAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Env& e = env();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json profile;
    try {
        profile = sandbox::ParseProfile(e.base, text, "fuzz.json");
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()).find("fuzz.json") == std::string::npos) std::abort();
        return 0;
    }
    engine::World& w = *e.world;
    Session session;
    auto hub = SandboxHub::Create(w, profile);
    start(*hub, session);
    for (int frame = 0; frame < kFrames; ++frame) {
        w.step(kFrameSeconds);
        play(*hub, session, frame);
    }
    hub->Shutdown();
    hub.reset();
    reset(w);
    return 0;
}
