// The ads manager over both sandbox networks: serving order, pacing, rewards, app-open ads and
// banners, with every network callback arriving from the network's own thread.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"
#include "engine/core/object.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/camera.hpp"
#include "monetization/ads/admob_adapters.hpp"
#include "monetization/ads/applovin_adapters.hpp"

namespace {

using namespace runtime_testing;
using namespace Monetization::Runtime::Ads;
namespace cfg = Monetization::Runtime::Configurations;

// Plays the ads manager against simulated MAX and AdMob networks and checks what the player would
// see, and what each request leaves in the pacing timers, the trace and the log. A test starts the
// manager through the fixture, lets simulated time run while networks start and ads load, asks for
// a format, then reads the sandbox screen. Network 0 is MAX and network 1 is AdMob, and MAX is
// asked first for interstitials. Network events reach the manager in later frames, so checks on
// them need a wait after the request. Tests that start the manager twice unbind the clients and
// clear the trace in between.
class AdsManagerTest : public AdsTest {};

// Picks an ad unit by its type from one network, 0 for MAX and 1 for AdMob. T can be a shared base
// such as BannerAdUnit, or one network's own class such as ApplovinRewarded, which has to go with
// that network's index. An index with no network throws from at().
template <class T>
T* unit(size_t network) {
    return AdsManager::Networks().at(network)->GetAdType<T>();
}

// ---- serving order --------------------------------------------------------------------------------

struct ServingCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    nlohmann::json patch;
    const char* vendor;  // who shows the interstitial
    const char* extras;  // "FirstInterstitialNetworkIndex" sent
    bool maxStarted;
};

class ServingOrderTest : public AdsTest, public ::testing::WithParamInterface<ServingCase> {};

// AdMob gets its turn in two ways: MAX never started, or MAX runs but has no ad. maxStarted tells
// them apart, so the MaxHasNoFill case expects a running MAX and still an AdMob interstitial.
TEST_P(ServingOrderTest, FirstStartedNetworkWithAnAdServes) {
    const auto& c = GetParam();
    start(c.patch);
    const float delay = static_cast<float>(
        Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().NextInterstitialDelay);
    // Readiness needs the clock to be strictly past the timer, so the wait goes one second beyond
    // the delay. This also gives the networks time to start and load.
    seconds(delay + 1);
    EXPECT_EQ(AdsManager::Networks()[0]->IsInitialized(), c.maxStarted);
    EXPECT_TRUE(AdsManager::Networks()[1]->IsInitialized());
    ASSERT_TRUE(AdsManager::HasInterstitial());
    AdsManager::ShowInterstitial("Next");
    frame();
    ASSERT_TRUE(showing());
    EXPECT_EQ(showing()->vendor, c.vendor);
    EXPECT_TRUE(AdsManager::FirstInterstitialSent());
    int extras = 0;
    for (const auto& e : world.trace().ofKind("analytics"))
        if (e.details.dump().find("FirstInterstitialNetworkIndex") != std::string::npos) {
            ++extras;
            // The value is searched for with its quotes, so that an index of 1 cannot be mistaken
            // for a digit inside some longer number in the event.
            EXPECT_NE(e.details.dump().find(std::string("\"") + c.extras + "\""), std::string::npos)
                << e.details.dump();
        }
    EXPECT_EQ(extras, 1);
}

// The two memory cases sit on either side of the limit: at exactly 2048 MB MAX stays off and AdMob
// serves with index 1, while one megabyte more brings MAX back with index 0.
INSTANTIATE_TEST_SUITE_P(
    Networks, ServingOrderTest,
    ::testing::Values(ServingCase{"BothStarted", nlohmann::json::object(), "AppLovin", "0", true},
                      ServingCase{"MaxNeverStarts", {{"max", {{"start", "never"}}}}, "AdMob", "1", false},
                      ServingCase{"MaxHasNoFill", {{"max", {{"interstitial", {{"fill", 0}}}}}}, "AdMob", "1", true},
                      ServingCase{"LowMemory2048", {{"device", {{"memoryMB", 2048}}}}, "AdMob", "1", false},
                      ServingCase{"Memory2049", {{"device", {{"memoryMB", 2049}}}}, "AppLovin", "0", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsManagerTest, LowMemoryDeviceLogsWhyMaxStaysOff) {
    start({{"device", {{"memoryMB", 2048}}}});
    EXPECT_TRUE(hasLine(runtimeLines(),
                        "[Applovin] Failed to initialize MAX because 2GB devices are disabled via remote config!"));
    EXPECT_EQ(calls("max", "initializeSdk").size(), 0u);
    Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().DisableMaxOn2GBDevices = false;
}

TEST_F(AdsManagerTest, TheSwitchOffStartsMaxOnAnyDevice) {
    // Does the steps of start() by hand, because the switch has to change after the sandbox is
    // bound but before Initialize decides whether MAX may run. With 1024 MB the device is well
    // under the limit, so a started MAX can only be due to the switch.
    bind({{"device", {{"memoryMB", 1024}}}});
    Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().DisableMaxOn2GBDevices = false;
    auto units = Monetization::Runtime::Configurations::LoadConfiguration<cfg::AdUnitsConfiguration>();
    AdsManager::Initialize(*units);
    seconds(1);
    EXPECT_TRUE(AdsManager::Networks()[0]->IsInitialized());
}

TEST_F(AdsManagerTest, ExtrasEventNamesTheNetworkOnceARun) {
    start({{"max", {{"start", "never"}}}});
    auto& remote = Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration();
    remote.NextInterstitialDelay = 1;
    // Changing the delay does not move a timer that is already set. This call sets it again from
    // the new value, to one second from now, so both interstitials fit into a few seconds of play.
    AdsManager::ExtendInterstitialTime();
    // Analytics events are dropped before analytics starts; the trace still records them.
    seconds(2);
    AdsManager::ShowInterstitial("Next");
    seconds(0.1);
    hub->adScreen().close();
    // Covers both the one-second pacing delay and the loading of the next interstitial.
    seconds(3);
    AdsManager::ShowInterstitial("Next");
    seconds(0.1);
    // Without a second interstitial on screen, finding a single extras event below would prove
    // nothing about sending it once a run.
    ASSERT_TRUE(showing());
    int extras = 0;
    for (const auto& e : world.trace().ofKind("analytics"))
        if (e.details.dump().find("FirstInterstitialNetworkIndex") != std::string::npos) {
            ++extras;
            EXPECT_NE(e.details.dump().find("\"1\""), std::string::npos) << e.details.dump();
        }
    EXPECT_EQ(extras, 1);
}

// ---- interstitial pacing ------------------------------------------------------------------------

TEST_F(AdsManagerTest, NoInterstitialWithinTheDelayEvenWhenLoaded) {
    start();
    const int delay = Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().NextInterstitialDelay;
    seconds(3);
    // The unit itself has an ad, so the refusal from the manager on the next line comes from
    // pacing and not from a missing fill.
    ASSERT_TRUE(unit<IntersitialAdUnit>(0)->HasInterstitial(false));
    EXPECT_FALSE(AdsManager::HasInterstitial());
    AdsManager::ShowInterstitial("Next");
    frame();
    EXPECT_FALSE(showing());
    // Brings the total wait just past the delay. With a delay of 20, for example, 3 s have gone by
    // and 17.1 s more are played, which ends at 20.1 s.
    seconds(delay - 3 + 0.1);
    EXPECT_TRUE(AdsManager::HasInterstitial());
}

// The log shows at most 1000 seconds left, so a delay of 1200 is printed as 1000.00. The line is
// read with back(), so nothing may log between the readiness call and the check.
TEST_F(AdsManagerTest, ReadinessIsStrictlyAfterTheTimerAndTheLoggedTimeLeftIsClamped) {
    start();
    Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().NextInterstitialDelay = 1200;
    AdsManager::ExtendInterstitialTime();
    EXPECT_FALSE(AdsManager::ReadyForNextInterstitial());
    EXPECT_EQ(runtimeLines().back(), "[SDK] ReadyForNextInterstitial : False, TimeLeft : 1000.00");
    // With no delay the timer is set to the current time, which is the one moment where a strict
    // comparison and an inclusive one give different answers. One frame later the clock has passed
    // it.
    Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().NextInterstitialDelay = 0;
    AdsManager::ExtendInterstitialTime();
    // The clock equals the timer: not yet.
    EXPECT_FALSE(AdsManager::ReadyForNextInterstitial());
    frame();
    EXPECT_TRUE(AdsManager::ReadyForNextInterstitial());
}

TEST_F(AdsManagerTest, AShownInterstitialMovesBothTimers) {
    start();
    const int delay = Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().NextInterstitialDelay;
    seconds(delay + 1);
    AdsManager::ShowInterstitial("Next");
    // No frame is run between the request and this reading, so t is the very time from which both
    // timers were moved. The checks allow a small difference because the timers are floats and the
    // clock is a double.
    const double t = world.time().time;
    EXPECT_NEAR(AdsManager::InterstitialTimer(), t + delay, 1e-3);
    EXPECT_NEAR(AdsManager::AppOpenTimer(), t + AdsManager::NextAppOpenDelay, 1e-3);
}

TEST_F(AdsManagerTest, AnInterstitialRequestWithoutAnAdMovesNothing) {
    start({{"max", {{"interstitial", {{"fill", 0}}}}}, {"admob", {{"interstitial", {{"fill", 0}}}}}});
    const int delay = Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().NextInterstitialDelay;
    seconds(delay + 1);
    // Both timers are read after the wait and just before the request, so they can be compared for
    // exact equality. Unlike an app-open request, a failed interstitial request must not cost the
    // player's next one any time.
    const float before = AdsManager::InterstitialTimer(), appOpen = AdsManager::AppOpenTimer();
    AdsManager::ShowInterstitial("Next");
    EXPECT_EQ(AdsManager::InterstitialTimer(), before);
    EXPECT_EQ(AdsManager::AppOpenTimer(), appOpen);
    EXPECT_FALSE(AdsManager::FirstInterstitialSent());
}

// ---- rewarded -----------------------------------------------------------------------------------

TEST_F(AdsManagerTest, RewardOnceOnTheMainThreadAfterTheCountdown) {
    start();
    seconds(3);
    int rewards = 0;
    std::string thread;
    AdsManager::ShowRewarded("Hint", [&] {
        ++rewards;
        thread = clients::sandbox::currentThreadName();
    });
    frame();
    ASSERT_TRUE(showing());
    EXPECT_EQ(showing()->format, "Rewarded");
    // A full-screen ad pauses the app and takes its focus, and closing it gives both back. The
    // simulated clock goes on meanwhile, which is why the countdown below can be waited for.
    EXPECT_TRUE(world.applicationPaused());
    EXPECT_FALSE(world.applicationFocused());
    seconds(showing()->countdown + 0.2);
    // The reward is paid when the countdown ends, while the ad is still open. The same check after
    // the close makes sure that closing does not pay a second time.
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(thread, "main");
    hub->adScreen().close();
    seconds(0.2);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(world.applicationPaused());
    EXPECT_TRUE(world.applicationFocused());
    // The next rewarded ad loads after the close.
    EXPECT_TRUE(until([] { return AdsManager::HasRewardedAd(); }, 3));
}

// Runs once for each network. The second pass keeps MAX from starting, so that AdMob has to serve,
// and the vendor check confirms that the intended adapter was the one tested.
TEST_F(AdsManagerTest, ClosedBeforeTheCountdownEndsPaysNothing) {
    for (int network = 0; network < 2; ++network) {
        SCOPED_TRACE(network);
        start(network == 0 ? nlohmann::json::object() : nlohmann::json{{"max", {{"start", "never"}}}});
        seconds(3);
        int rewards = 0;
        AdsManager::ShowRewarded("Hint", [&] { ++rewards; });
        seconds(1);
        ASSERT_TRUE(showing());
        EXPECT_EQ(showing()->vendor, network == 0 ? "AppLovin" : "AdMob");
        hub->adScreen().close();
        // Long enough for a reward that was wrongly tied to the countdown, and not to the open ad,
        // to turn up after the close.
        seconds(8);
        EXPECT_EQ(rewards, 0);
        // The next pass binds a new sandbox and starts the manager again, so the old clients and
        // their trace entries have to go first.
        clients::UnbindClients();
        world.trace().clear();
    }
}

struct ToastCase {
    const char* name;
    nlohmann::json patch;
    const char* toast;
    bool isLong;
};
class RewardedToastTest : public AdsTest, public ::testing::WithParamInterface<ToastCase> {};

TEST_P(RewardedToastTest, NoAdMeansAToastAndNoReward) {
    start(GetParam().patch);
    seconds(4);
    bool rewarded = false;
    AdsManager::ShowRewarded("Skip", [&] { rewarded = true; });
    frame();
    ASSERT_FALSE(world.host().visibleToasts().empty());
    EXPECT_EQ(world.host().visibleToasts().back().text, GetParam().toast);
    EXPECT_EQ(world.host().visibleToasts().back().isLong, GetParam().isLong);
    // The request must not be kept for later: an ad or a reward that came seconds after the toast
    // would fail the two checks below.
    seconds(6);
    EXPECT_FALSE(rewarded);
    EXPECT_FALSE(showing());
}

INSTANTIATE_TEST_SUITE_P(
    Toasts, RewardedToastTest,
    ::testing::Values(ToastCase{"Offline", {{"device", {{"network", "none"}}}}, "Sorry, No Internet Connection!", true},
                      ToastCase{"NoFill",
                                {{"max", {{"rewarded", {{"fill", 0}}}}}, {"admob", {{"rewarded", {{"fill", 0}}}}}},
                                "Video Ad not Available!",
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsManagerTest, MaxRewardedRetriesOnceUntilAnAdIsFoundAgain) {
    start({{"max", {{"rewarded", {{"fill", 0}, {"latency", 0.1}}}}}});
    seconds(10);
    // The first load at start fails, one retry 2 s later fails too, then nothing more.
    EXPECT_EQ(count("client_call", {{"client", "max"}, {"call", "load"}, {"format", "REWARDED"}}), 2);
    // The one retry has been used up. Together with the two loads counted above this shows that
    // the unit has stopped asking, and is not just waiting longer.
    EXPECT_FALSE(unit<ApplovinRewarded>(0)->RequestAdOnFail());
}

// The wait doubles with each failure in a row and stops growing at the sixth: 2 to the power of 1
// gives 2 s, to the power of 6 gives 64 s, and the seventh failure gets 64 s again.
TEST_F(AdsManagerTest, MaxInterstitialBacksOffUpTo64Seconds) {
    start({{"max", {{"interstitial", {{"fill", 0}, {"latency", 0}}}}}});
    auto* u = unit<ApplovinInterstitial>(0);
    std::vector<int> waits;
    for (int failure = 1; failure <= 7; ++failure) {
        // The limit must exceed the longest backoff of 64 s. The condition is tested at every
        // frame, so the remaining time is read just after the failure, and rounding takes away the
        // fraction of a second already gone.
        ASSERT_TRUE(until([&] { return u->RetryAttempt() == failure; }, 70)) << failure;
        waits.push_back(static_cast<int>(std::lround(u->NextRetryIn())));
    }
    EXPECT_EQ(waits, (std::vector<int>{2, 4, 8, 16, 32, 64, 64}));
}

// ---- app-open -----------------------------------------------------------------------------------

TEST_F(AdsManagerTest, TwoResumesWithinFiveSecondsShowOneAppOpenAd) {
    start();
    seconds(4);
    AdsManager::ShowAppOpen();
    frame();
    ASSERT_TRUE(showing());
    EXPECT_EQ(showing()->format, "AppOpen");
    EXPECT_EQ(showing()->placement, "on_app_pause");
    hub->adScreen().close();
    // Two seconds after the close is still inside the five-second pause that the first request
    // started, so the second request must be turned down even if another ad has loaded.
    seconds(2);
    AdsManager::ShowAppOpen();
    frame();
    EXPECT_FALSE(showing());
    EXPECT_EQ(hub->adScreen().shownCounts()["AppOpen"], 1);
}

// An app-open request moves its own timer whether or not an ad was there. With no fill in either
// network, the timer still ends up 5 s after the request.
TEST_F(AdsManagerTest, AppOpenTimerMovesEvenWithoutAnAd) {
    start({{"max", {{"appOpen", {{"fill", 0}}}}}, {"admob", {{"appOpen", {{"fill", 0}}}}}});
    seconds(4);
    AdsManager::ShowAppOpen();
    EXPECT_NEAR(AdsManager::AppOpenTimer(), world.time().time + 5, 1e-3);
}

struct OnLoadCase {
    const char* name;
    int session;
    bool consent;
    bool shows;
};
class AppOpenOnLoadTest : public AdsTest, public ::testing::WithParamInterface<OnLoadCase> {};

TEST_P(AppOpenOnLoadTest, OnlyFromTheSecondSessionWithConsent) {
    const auto& c = GetParam();
    // With AdMob kept from starting, an ad on screen can only come from the MAX unit whose flag is
    // checked on the next line.
    start({{"admob", {{"start", "never"}}}}, c.session, c.consent);
    EXPECT_EQ(unit<AppOpenAdUnit>(0)->showAppOpenOnLoad, c.shows);
    seconds(3);
    ASSERT_EQ(showing().has_value(), c.shows);
    if (c.shows) {
        EXPECT_EQ(showing()->placement, "on_first_load");
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, AppOpenOnLoadTest,
                         ::testing::Values(OnLoadCase{"FirstSession", 1, true, false},
                                           OnLoadCase{"NoConsent", 2, false, false},
                                           OnLoadCase{"SecondWithConsent", 2, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsManagerTest, AppOpenHidesTheWantedBannersAndResumesThemWhenClosed) {
    start();
    AdsManager::ShowBanner();
    AdsManager::ShowMRec();
    seconds(4);
    AdsManager::ShowAppOpen();
    frame();
    ASSERT_TRUE(showing());
    // While the app-open ad is up the banner counts as off, and the wish to have it back is kept
    // apart in BannerWasActive. This is why the HideBanner call below can leave that wish
    // untouched.
    EXPECT_FALSE(AdsManager::BannerStatus());
    // A hide asked for while the app-open ad is up does not lose the saved wish.
    AdsManager::HideBanner();
    EXPECT_TRUE(AdsManager::BannerWasActive());
    hub->adScreen().close();
    seconds(0.2);
    EXPECT_TRUE(AdsManager::BannerStatus());
    EXPECT_TRUE(AdsManager::MRecStatus());
}

// ---- banners ------------------------------------------------------------------------------------

TEST_F(AdsManagerTest, CollapsibleBannerLeadsOnceFromTheSecondSessionThenHandsBackToMax) {
    // In a second session with consent an app-open ad would otherwise show as soon as it loads and
    // hide the banners that this test watches.
    start({}, 2, true, [](cfg::AdUnitsConfiguration& u) { u.ShowAppopenOnLoad = false; });
    seconds(1);
    auto* collapsible = unit<BannerAdUnit>(1);
    auto* maxBanner = unit<BannerAdUnit>(0);
    // Priority 0 puts the AdMob unit ahead of MAX. Once its banner has been shown it drops to 3,
    // which is also what a unit without a configured banner reports, so it cannot lead again.
    EXPECT_EQ(collapsible->GetPriority(), 0);
    AdsManager::ShowBanner();
    EXPECT_TRUE(collapsible->IsTopPriority);
    EXPECT_FALSE(maxBanner->IsTopPriority);
    seconds(1.5);
    EXPECT_EQ(collapsible->GetPriority(), 3);
    auto banners = hub->adScreen().banners();
    // Reads the screen anew at each call, since banners come and go as time is played. It gives
    // nothing when no banner of that kind exists, so callers check the result before using it.
    auto find = [&](const char* kind) -> std::optional<clients::sandbox::BannerAdView> {
        for (auto& b : hub->adScreen().banners())
            if (b.kind == kind) return b;
        return std::nullopt;
    };
    ASSERT_TRUE(find("CollapsibleBanner"));
    EXPECT_TRUE(find("CollapsibleBanner")->visible);
    EXPECT_TRUE(find("CollapsibleBanner")->expanded);
    EXPECT_FALSE(find("Banner") && find("Banner")->visible);
    // The user collapses it: the MAX banner takes the slot 3 s later.
    ASSERT_TRUE(hub->adScreen().collapseBanner(find("CollapsibleBanner")->key));
    // Samples on both sides of the three-second handover: 2.5 s after the collapse the AdMob
    // banner is still up, and at 3.5 s MAX has the slot.
    seconds(2.5);
    EXPECT_TRUE(find("CollapsibleBanner") && find("CollapsibleBanner")->visible);
    seconds(1);
    EXPECT_FALSE(find("CollapsibleBanner") && find("CollapsibleBanner")->visible);
    ASSERT_TRUE(find("Banner"));
    EXPECT_TRUE(find("Banner")->visible);
    // Never again this run.
    AdsManager::ShowBanner();
    seconds(2);
    EXPECT_EQ(count("client_call", {{"client", "admob"}, {"call", "BannerView.loadAd"}}), 1);
}

TEST_F(AdsManagerTest, FirstSessionHasNoAdmobBanner) {
    start({}, 1, true);
    seconds(1);
    std::vector<BannerAdUnit*> configured;
    AdsManager::Networks()[1]->TryGetAdTypes(configured);
    EXPECT_TRUE(configured.empty());
    // GetAdType still finds the banner unit here although TryGetAdTypes does not list it, and its
    // priority of 3 keeps it from leading.
    EXPECT_EQ(unit<BannerAdUnit>(1)->GetPriority(), 3);
}

TEST_F(AdsManagerTest, CollapsibleBannerLoadedAfterBannersWereHiddenIsDestroyed) {
    start({}, 2, true, [](cfg::AdUnitsConfiguration& u) { u.ShowAppopenOnLoad = false; });
    seconds(1);
    AdsManager::ShowBanner();
    // No frame runs between show and hide, so the load is still on its way when the banners are
    // hidden. Its late arrival must end in a destroy, not in a banner on screen.
    AdsManager::HideBanner();
    seconds(2);
    EXPECT_EQ(count("client_call", {{"client", "admob"}, {"call", "BannerView.destroy"}}), 1);
    for (auto& b : hub->adScreen().banners()) EXPECT_NE(b.kind, "CollapsibleBanner");
}

TEST_F(AdsManagerTest, CollapsibleRequestAsksForTheSideOfItsPosition) {
    // A centred banner has no side of its own and falls back to bottom; TopLeft stands for the
    // positions that ask for top.
    for (auto [position, side] :
         {std::pair{BannerPosition::TopLeft, "top"}, std::pair{BannerPosition::Center, "bottom"}}) {
        start({}, 2, true, [&](cfg::AdUnitsConfiguration& u) { u.BannerSettings.BannerPosition = position; });
        seconds(1);
        AdsManager::ShowBanner();
        // The request is recorded during ShowBanner itself, so no frame is needed before reading
        // it.
        const auto loads = calls("admob", "BannerView.loadAd");
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0]["extras"]["collapsible"], side);
        clients::UnbindClients();
        // Left in place, the first pass's request would make the second pass count two loads where
        // one is expected.
        world.trace().clear();
    }
}

TEST_F(AdsManagerTest, EveryAdmobRequestCarriesTheNonPersonalizedFlag) {
    for (bool personalized : {true, false}) {
        // Set before start, because the flag is read when the requests are built. The extras carry
        // the opposite sense: personalized ads give npa 0, refused ones give 1.
        cfg::MonetizationPreferences::PersonalizedAds.Set(personalized);
        start({{"max", {{"start", "never"}}}});
        seconds(1);
        const auto loads = calls("admob");
        int checked = 0;
        for (const auto& l : loads)
            if (l.contains("extras")) {
                EXPECT_EQ(l["extras"]["npa"], personalized ? "0" : "1");
                ++checked;
            }
        // Keeps the loop from passing without having looked at any request that carries extras.
        EXPECT_GE(checked, 3);
        clients::UnbindClients();
        world.trace().clear();
    }
}

// Where the shown MREC is, in dp from the screen's top-left corner (none: not on screen).
std::optional<clients::sandbox::BannerAdView> shownMrec(clients::sandbox::SandboxHub& hub) {
    for (auto& b : hub.adScreen().banners())
        if (b.kind == "MRec" && b.visible) return b;
    return std::nullopt;
}

// At (30, 450) dp where that fits the screen; on a 9:16 screen that runs off the bottom and over
// the banner strip, so it sits just above the strip, in the same column.
void expectMrecAt(clients::sandbox::SandboxHub& hub, float x, float y) {
    const auto mrec = shownMrec(hub);
    // A failed ASSERT leaves only this helper, not the calling test. That is enough to protect the
    // two reads of mrec below.
    ASSERT_TRUE(mrec);
    EXPECT_NEAR(mrec->x, x, 0.01f);
    EXPECT_NEAR(mrec->y, y, 0.01f);
}

TEST_F(AdsManagerTest, MrecShowsAtTheConfiguredPlaceWhereItFits) {
    world.camera().setScreenSize({1080, 2340});  // 19.5:9: the banner is in the bar
    start();
    AdsManager::ShowMRec();  // before the networks started: nothing to show yet
    seconds(3);
    // At 3 pixels per dp the screen is 780 dp high. An MREC of 250 dp placed at 450 ends at 700,
    // clear of the 50 dp strip that starts at 730, so the configured place is kept.
    expectMrecAt(*hub, 30, 450);
    AdsManager::HideMRec();
    EXPECT_FALSE(shownMrec(*hub));
}

TEST_F(AdsManagerTest, MrecOnANineBySixteenScreenSitsAboveTheBannerStrip) {
    // The screen is 640 dp high here, while the configured place would need 450 + 250 = 700 dp.
    world.camera().setScreenSize({1080, 1920});
    start();
    AdsManager::ShowMRec();
    seconds(3);
    // The strip is 50 dp, the margin 8 dp: 640 - 50 - 8 - 250 dp from the top.
    expectMrecAt(*hub, 30, 640 - 50 - 8 - 250);
}

// Made at start-up, the MREC moves off the buttons of the panel it is shown with.
TEST_F(AdsManagerTest, MrecMovesOffTheButtonsOfThePanelItIsShownWith) {
    world.camera().setScreenSize({1080, 2340});
    start();
    seconds(3);  // created and loaded, not shown
    engine::GameObject* canvas = world.createObject("Panel");
    canvas->addComponent<engine::Canvas>()->sortingOrder = 10;
    engine::GameObject* button = world.createObject("Next", &canvas->transform());
    auto* rt = button->addComponent<engine::RectTransform>();
    // Anchored to the middle of a canvas 1920 units high, the button's centre is at 960 - 300 =
    // 660, and half its height of 140 on either side gives 590 to 730.
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->anchoredPosition = {0, -300};  // canvas y 590..730, where (30, 450) dp would put the MREC
    rt->sizeDelta = {600, 140};
    button->addComponent<engine::Image>()->raycastTarget = true;
    button->addComponent<engine::Button>();
    frame();
    AdsManager::ShowMRec();
    seconds(0.5);
    const auto mrec = shownMrec(*hub);
    ASSERT_TRUE(mrec);
    EXPECT_NEAR(mrec->x, 30, 0.01f);
    // dp from the top of a 780 dp screen whose picture starts 70 dp down: the button's top is
    // 70 + (1920 - 730) / 3 dp down, its bottom 70 + (1920 - 590) / 3.
    const float buttonTop = 70 + (1920 - 730) / 3.0f, buttonBottom = 70 + (1920 - 590) / 3.0f;
    // The button spans about 466.7 to 513.3 dp, inside the 450 to 700 that the MREC would cover.
    // To be clear of it, the MREC must start at 216.7 or higher up, or at 513.3 or lower down.
    EXPECT_TRUE(mrec->y + 250 <= buttonTop || mrec->y >= buttonBottom) << mrec->y;
    // One position update is expected: the unit made at start-up is moved, once, when it is shown.
    EXPECT_EQ(count("client_call", {{"client", "max"}, {"call", "updateMRecPosition"}}), 1);
}

}  // namespace

namespace {

using namespace runtime_testing;
using namespace Monetization::Runtime::Ads;

class AdsResumeTest : public AdsTest {};

TEST_F(AdsResumeTest, TheResumeAfterALongRewardedAdShowsNoAppOpenAd) {
    start();
    seconds(3);
    AdsManager::ShowRewarded("Hint", [] {});
    frame();
    ASSERT_TRUE(showing());
    // Longer than the app-open pause: the resume that comes with the close must not show one.
    seconds(7);
    EXPECT_TRUE(AdsManager::FullScreenAdShowing());
    // The app resumes as the ad closes, before the network has reported the close.
    hub->adScreen().close();
    // Called before any frame has run, so the close has not reached the manager and it still
    // counts a full-screen ad as showing. That state is what blocks this request.
    AdsManager::ShowAppOpen();
    seconds(0.2);
    EXPECT_FALSE(AdsManager::FullScreenAdShowing());
    // By now the manager knows of the close, so the showing state no longer blocks. The pause that
    // began with the close has to do it instead.
    AdsManager::ShowAppOpen();
    frame();
    EXPECT_FALSE(showing());
    EXPECT_EQ(hub->adScreen().shownCounts()["AppOpen"], 0);
    // Once the pause after the close has run out, a resume shows one again.
    seconds(5.5);
    AdsManager::ShowAppOpen();
    frame();
    ASSERT_TRUE(showing());
    EXPECT_EQ(showing()->format, "AppOpen");
}

}  // namespace

namespace {

using namespace runtime_testing;
using namespace Monetization::Runtime::Ads;

class AdsClickTest : public AdsTest {};

TEST_F(AdsClickTest, ABannerOrMrecClickPushesTheAppOpenAdBack) {
    start();
    seconds(1);
    AdsManager::ShowBanner();
    AdsManager::ShowMRec();
    seconds(2);
    for (const char* kind : {"Banner", "MRec"}) {
        SCOPED_TRACE(kind);
        // The gap makes the comparison with the earlier timer meaningful. If the first click at
        // time t set it to t + 5, the second comes at about t + 6.1 and sets t + 11.1, which is
        // more than the required t + 10.
        seconds(6);
        const float before = AdsManager::AppOpenTimer();
        std::string key;
        for (auto& b : hub->adScreen().banners())
            if (b.kind == kind) key = b.key;
        ASSERT_TRUE(hub->adScreen().clickBanner(key));
        seconds(0.1);
        EXPECT_GT(AdsManager::AppOpenTimer(), before + 5);
        EXPECT_NEAR(AdsManager::AppOpenTimer(), world.time().time + 5, 0.2);
    }
}

}  // namespace

namespace {

using namespace runtime_testing;
using namespace Monetization::Runtime::Ads;
namespace cfg2 = Monetization::Runtime::Configurations;

class CollapsibleFillTest : public AdsTest {};

TEST_F(CollapsibleFillTest, ANonCollapsibleFillStaysThreeSecondsThenMaxTakesTheSlot) {
    // AdMob answers the collapsible request with a plain banner, so there is no collapse by the
    // user to wait for. The three seconds must then run from the moment the banner shows.
    start({{"admob", {{"banner", {{"collapsible", false}}}}}}, 2, true,
          [](cfg2::AdUnitsConfiguration& u) { u.ShowAppopenOnLoad = false; });
    seconds(1);
    AdsManager::ShowBanner();
    auto visible = [&](const char* kind) {
        for (auto& b : hub->adScreen().banners())
            if (b.kind == kind) return b.visible;
        return false;
    };
    // Waiting frame by frame fixes the moment of appearance to within a frame, so the checks at
    // 2.5 s and 3.5 s really lie on either side of the three seconds.
    ASSERT_TRUE(until([&] { return visible("CollapsibleBanner"); }, 2));
    EXPECT_FALSE(hub->adScreen().banners().empty());
    seconds(2.5);
    EXPECT_TRUE(visible("CollapsibleBanner"));
    seconds(1);
    EXPECT_FALSE(visible("CollapsibleBanner"));
    EXPECT_TRUE(visible("Banner"));
}

}  // namespace
