// The services facade: the remote-string cache, nested analytics bodies, the banner event, the
// rewarded-ad toasts before the networks start, the policy-accepted event and remote defaults.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/analytics/json_params.hpp"
#include "monetization/consent/privacy_policy_panel.hpp"
#include "monetization/remote/firebase_remote_config_service.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"
#include "services/monetization_services.hpp"
#include "testing/temp_dir.hpp"

namespace {

using MS = MonetizationServices;
using BannerStatus = MS::Ads::BannerStatus;
using AnalyticsType = MS::Analytics::AnalyticsType;
namespace rc = Monetization::Runtime::RemoteConfig;

// A remote-configuration service whose client holds the values a test gives it.
class ClientValues : public rc::FirebaseRemoteConfigService {
public:
    explicit ClientValues(std::map<std::string, std::string> values) : values_(std::move(values)) {}
    // A key that is not held gives an empty string, so to the caller a missing value and an empty
    // one look the same. The cache cases below rely on both leading to the default.
    std::string GetClientString(const std::string& key) override {
        auto it = values_.find(key);
        return it == values_.end() ? "" : it->second;
    }
    // Filled once by the constructor. A test changes the remote value by installing a new service
    // with another map.
    std::map<std::string, std::string> values_;
};

class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override { engine::setLogToStderr(false); }
    // A launch on the test's data folder (the same store across launches).
    void launch() {
        // The old world must be gone before the new one opens the same folder. Assigning alone
        // would build the new world first and destroy the old one afterwards.
        world.reset();
        world = std::make_unique<engine::World>(engine::WorldOptions{.dataDir = data.str()});
    }
    // Covers the world's whole trace so far; a test that sends several events clears the trace in
    // between.
    std::vector<engine::TraceEntry> analytics() const { return world->trace().ofKind("analytics"); }

    // Declared before the world, so the folder is removed after the world that uses it has been
    // destroyed.
    testing_support::TempDir data;
    std::unique_ptr<engine::World> world;
};

// ---- the cached remote string ---------------------------------------------------------------------

struct CacheCase {
    const char* name;
    std::optional<std::string> clientValue;  // what the client holds on the first call
    std::string firstAnswer;
    // One when a remote value is taken, zero when the default is used.
    int callbacksOnFirst;
};

class RemoteCacheTest : public FacadeTest, public ::testing::WithParamInterface<CacheCase> {};

// Asks for one key three times: at first, after the remote value has changed, and after a new
// launch on the same folder. The first answer must come back each time, whether it was the remote
// value or the default.
TEST_P(RemoteCacheTest, FirstValueWinsAndTheCallbackRunsOnlyWhenARemoteValueIsStored) {
    const CacheCase& c = GetParam();
    launch();
    std::map<std::string, std::string> values;
    // Without a client value the key is left out of the map altogether.
    if (c.clientValue) values["Level_Order"] = *c.clientValue;
    rc::RemoteConfigManager::UseService(std::make_unique<ClientValues>(values));

    // One counter serves all three calls, so a callback from a later call would push it above the
    // first count.
    int calls = 0;
    EXPECT_EQ(MS::Remote::GetRemoteValueString("Level_Order", "builtin", [&] { ++calls; }), c.firstAnswer);
    EXPECT_EQ(calls, c.callbacksOnFirst);
    // The default is stored just like a remote value. That is why "builtin" still answers once the
    // client holds "changed".
    EXPECT_EQ(world->store().getString("Remote_Level_Order"), c.firstAnswer);

    // The remote value changes (or arrives): the stored one still answers, with no callback.
    rc::RemoteConfigManager::UseService(
        std::make_unique<ClientValues>(std::map<std::string, std::string>{{"Level_Order", "changed"}}));
    // Passes a different default, so the answer can be told from both the new remote value and the
    // new default.
    EXPECT_EQ(MS::Remote::GetRemoteValueString("Level_Order", "other default", [&] { ++calls; }), c.firstAnswer);
    EXPECT_EQ(calls, c.callbacksOnFirst);

    // And in the next launch.
    launch();
    // The service is installed again after the launch, so the new run does have a changed remote
    // value to ignore.
    rc::RemoteConfigManager::UseService(
        std::make_unique<ClientValues>(std::map<std::string, std::string>{{"Level_Order", "changed"}}));
    EXPECT_EQ(MS::Remote::GetRemoteValueString("Level_Order", "other default", [&] { ++calls; }), c.firstAnswer);
    EXPECT_EQ(calls, c.callbacksOnFirst);
}

// An empty client value counts as none: the default answers and the callback stays silent. Just
// the last case has text to store, and it runs the callback once.
INSTANTIATE_TEST_SUITE_P(Cases, RemoteCacheTest,
                         ::testing::Values(CacheCase{"NoClientValue", std::nullopt, "builtin", 0},
                                           CacheCase{"EmptyClientValue", std::string(), "builtin", 0},
                                           CacheCase{"ClientValue", std::string("{\"SetCode\":[2,1]}"),
                                                     "{\"SetCode\":[2,1]}", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FacadeTest, CachedStringBeforeTheRuntimeStartsStoresTheDefault) {
    launch();  // the built-in service: no client is up yet
    bool called = false;
    EXPECT_EQ(MS::Remote::GetRemoteValueString("Order", "fallback", [&] { called = true; }), "fallback");
    EXPECT_FALSE(called);
    // The default is now fixed for this key; as the cases above show, a remote value that arrives
    // later will not replace it.
    EXPECT_TRUE(world->store().hasKey("Remote_Order"));
}

TEST_F(FacadeTest, CachedStringCallbackRunsBeforeTheValueIsStored) {
    launch();
    rc::RemoteConfigManager::UseService(std::make_unique<ClientValues>(std::map<std::string, std::string>{{"k", "v"}}));
    // Starts as true, so the test also fails if the callback never runs.
    bool storedDuringCallback = true;
    // The callback looks into the store while the call is still in progress. Code that runs there
    // must not expect to find the new value yet.
    MS::Remote::GetRemoteValueString("k", "d", [&] { storedDuringCallback = world->store().hasKey("Remote_k"); });
    EXPECT_FALSE(storedDuringCallback);
    EXPECT_EQ(world->store().getString("Remote_k"), "v");
}

// ---- analytics --------------------------------------------------------------------------------

struct BodyCase {
    // Each parameter becomes the key of an object around the rest, and the last one is the value.
    std::vector<std::string> params;
    std::string body;
};

class NestedBodyTest : public FacadeTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(NestedBodyTest, ParametersNestAsJson) {
    launch();
    MS::Analytics::SendEvent(AnalyticsType::GameData, GetParam().params);
    // The event is recorded even though analytics has not started, which lets the body be checked
    // without a client.
    const auto events = analytics();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].details["event"], "GameData");
    EXPECT_EQ(events[0].details["body"], GetParam().body);
    // Not started yet: handed over, but dropped.
    EXPECT_EQ(events[0].details["sent"], false);
    // Checks the expected text itself, so a case with broken JSON cannot pass by matching an
    // equally broken body.
    EXPECT_NO_THROW({
        const auto parsed = nlohmann::json::parse(GetParam().body);
        (void)parsed;
    });
}

// A single parameter becomes a bare JSON string with no object around it. With four, "Start" holds
// "PToilet", which holds "Level", which holds "12"; the number stays a string.
INSTANTIATE_TEST_SUITE_P(
    Bodies, NestedBodyTest,
    ::testing::Values(BodyCase{{"Play"}, "\"Play\""}, BodyCase{{"Mode", "PToilet"}, "{\"Mode\":\"PToilet\"}"},
                      BodyCase{{"a", "b", "c"}, "{\"a\":{\"b\":\"c\"}}"},
                      BodyCase{{"Start", "PToilet", "Level", "12"}, "{\"Start\":{\"PToilet\":{\"Level\":\"12\"}}}"}));

TEST_F(FacadeTest, EachCategorySendsItsOwnName) {
    launch();
    for (auto [type, name] :
         {std::pair{AnalyticsType::Extras, "Extras"}, std::pair{AnalyticsType::GameData, "GameData"},
          std::pair{AnalyticsType::Monetization, "Monetization"}}) {
        // Cleared on each pass so that the count of one refers to this category alone.
        world->trace().clear();
        MS::Analytics::SendEvent(type, {"x"});
        const auto events = analytics();
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0].details["event"], name);
        EXPECT_STREQ(MS::Analytics::Name(type), name);
    }
}

// With no parameters there is no body to build, so not even an unsent event is recorded.
TEST_F(FacadeTest, AnEmptyParameterListSendsNothing) {
    launch();
    MS::Analytics::SendEvent(AnalyticsType::GameData, {});
    EXPECT_TRUE(analytics().empty());
}

struct EscapeCase {
    std::string param;
    std::string inside;  // the escaped text between the quotes
};

// Needs no world, because the body is built from the parameters alone.
class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, BodyStaysValidJsonAndKeepsTheText) {
    const EscapeCase& c = GetParam();
    namespace an = Monetization::Runtime::Analytics;
    // A lone parameter gives the escaped text between two quotes, which compares the escaping
    // character by character.
    const std::vector<std::string> one{c.param};
    EXPECT_EQ(an::GetJsonFromParams(one), "\"" + c.inside + "\"");

    // The text is used as the outermost key and as the innermost value, so escaping has to work in
    // both places. Finding it again after parsing shows that nothing was lost.
    const std::vector<std::string> nested{c.param, "Level", c.param};
    const auto body = an::GetJsonFromParams(nested);
    ASSERT_TRUE(body);
    const auto parsed = nlohmann::json::parse(*body);  // throws on invalid JSON
    EXPECT_EQ(parsed.at(c.param).at("Level"), c.param);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    ::testing::Values(EscapeCase{"PToilet", "PToilet"}, EscapeCase{"12", "12"}, EscapeCase{"0.35", "0.35"},
                      EscapeCase{"two words", "two words"}, EscapeCase{"say \"hi\"", "say \\\"hi\\\""},
                      EscapeCase{"C:\\dir", "C:\\\\dir"}, EscapeCase{"line\nbreak\t", "line\\nbreak\\t"},
                      EscapeCase{std::string("nul\x01", 4), "nul\\u0001"}, EscapeCase{"caf\xC3\xA9", "caf\xC3\xA9"}));

// ---- the banner event -----------------------------------------------------------------------------

struct BannerCase {
    // A plain function pointer is enough, since the banner calls are static and take no arguments.
    void (*call)();
    BannerStatus status;
    const char* action;
};

class BannerEventTest : public FacadeTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerEventTest, RaisedOnceAfterTheManagerCallEvenWithNoBanner) {
    launch();
    std::vector<BannerStatus> seen;
    // Read inside the subscriber, because after the call the count would be 1 whichever came
    // first. A 1 at that moment means the manager had recorded its request before the event was
    // raised.
    size_t requestsAtRaise = 0;
    MS::Ads::OnBannerVisible.Subscribe([&](BannerStatus s) {
        seen.push_back(s);
        requestsAtRaise = world->trace().count("ad_request");
    });
    GetParam().call();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], GetParam().status);
    EXPECT_EQ(requestsAtRaise, 1u);  // the manager had been asked first
    const auto req = world->trace().ofKind("ad_request");
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].details["format"], "Banner");
    EXPECT_EQ(req[0].details["action"], GetParam().action);
    // The manager's flag is true after a show and false after a hide or a destroy.
    EXPECT_EQ(Monetization::Runtime::Ads::AdsManager::BannerStatus(), GetParam().status == BannerStatus::Show);
}

INSTANTIATE_TEST_SUITE_P(Calls, BannerEventTest,
                         ::testing::Values(BannerCase{&MS::Ads::ShowBanner, BannerStatus::Show, "show"},
                                           BannerCase{&MS::Ads::HideBanner, BannerStatus::Hide, "hide"},
                                           BannerCase{&MS::Ads::DestroyBanner, BannerStatus::Destroy, "destroy"}));

TEST_F(FacadeTest, BannerUnsubscribeAndANewLaunchDropSubscribers) {
    launch();
    int a = 0, b = 0;
    const auto idA = MS::Ads::OnBannerVisible.Subscribe([&](BannerStatus) { ++a; });
    MS::Ads::OnBannerVisible.Subscribe([&](BannerStatus) { ++b; });
    // Removes the first subscriber by its id; the second must still be called.
    MS::Ads::OnBannerVisible.Unsubscribe(idA);
    MS::Ads::HideBanner();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // A new launch starts with no subscribers, so the hide that follows leaves b at 1.
    launch();
    MS::Ads::HideBanner();
    EXPECT_EQ(b, 1);
}

TEST_F(FacadeTest, BannerSubscriptionIsSafeFromManyThreads) {
    launch();
    // Eight threads add 200 subscriptions each, 1600 in all, and remove every second one, which
    // leaves 800, or 801 with the keeper.
    constexpr int kThreads = 8, kEach = 200;
    std::atomic<int> raisedCalls{0};
    std::atomic<bool> stop{false};
    const auto keeper = MS::Ads::OnBannerVisible.Subscribe([&](BannerStatus) { ++raisedCalls; });
    // Raises without pause while the other threads add and remove, so the list changes during
    // calls to its subscribers.
    std::thread raiser([&] {
        while (!stop) MS::Ads::OnBannerVisible.Raise(BannerStatus::Show);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            std::vector<services::SubscriptionId> ids;
            for (int i = 0; i < kEach; ++i) ids.push_back(MS::Ads::OnBannerVisible.Subscribe([](BannerStatus) {}));
            // Each thread removes just the ids it was given, those at even positions, so no two
            // threads remove the same one.
            for (int i = 0; i < kEach; i += 2) MS::Ads::OnBannerVisible.Unsubscribe(ids[i]);
        });
    for (auto& t : threads) t.join();
    // Set after the other threads have been joined, so that raising covers the whole time of their
    // changes.
    stop = true;
    raiser.join();
    // No subscription was lost or duplicated: the kept half of each thread plus the keeper.
    EXPECT_EQ(MS::Ads::OnBannerVisible.SubscriberCount(), static_cast<size_t>(kThreads * kEach / 2 + 1));
    MS::Ads::OnBannerVisible.Unsubscribe(keeper);
    EXPECT_EQ(MS::Ads::OnBannerVisible.SubscriberCount(), static_cast<size_t>(kThreads * kEach / 2));
}

// ---- ads before the networks start ----------------------------------------------------------------

TEST_F(FacadeTest, RewardedBeforeStartShowsAToastAndNeverRewards) {
    struct Case {
        engine::NetworkReachability net;
        const char* toast;
        // The missing connection gets the long toast, the missing ad the short one.
        bool isLong;
    };
    for (const Case& c :
         {Case{engine::NetworkReachability::NotReachable, "Sorry, No Internet Connection!", true},
          Case{engine::NetworkReachability::ReachableViaLocalAreaNetwork, "Video Ad not Available!", false},
          Case{engine::NetworkReachability::ReachableViaCarrierDataNetwork, "Video Ad not Available!", false}}) {
        // A new launch for each case gives an empty trace, so one toast and one request are
        // expected every time.
        launch();
        world->host().setNetworkOverride(c.net);
        bool rewarded = false;
        EXPECT_FALSE(MS::Ads::HasRewarded());
        MS::Ads::ShowRewarded([&] { rewarded = true; }, "Hint");
        // Ten frames give a reward that was wrongly queued the chance to run before the check.
        for (int i = 0; i < 10; ++i) world->step(1.0 / 60);
        EXPECT_FALSE(rewarded);
        const auto toasts = world->trace().ofKind("toast");
        ASSERT_EQ(toasts.size(), 1u) << c.toast;
        EXPECT_EQ(toasts[0].details["text"], c.toast);
        EXPECT_EQ(toasts[0].details["long"], c.isLong);
        const auto req = world->trace().ofKind("ad_request");
        // The request is recorded with its placement although no ad could be shown.
        ASSERT_EQ(req.size(), 1u);
        EXPECT_EQ(req[0].details["format"], "Rewarded");
        EXPECT_EQ(req[0].details["placement"], "Hint");
    }
}

TEST_F(FacadeTest, InterstitialBeforeStartIsRecordedButNotShown) {
    launch();
    world->step(1.0 / 60);
    EXPECT_FALSE(MS::Ads::HasInterstitial());
    // There is nothing to show yet, but the attempt still leaves one request carrying the caller's
    // placement.
    MS::Ads::ShowInterstitial("Next");
    const auto req = world->trace().ofKind("ad_request");
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].details["format"], "Interstitial");
    EXPECT_EQ(req[0].details["placement"], "Next");
}

TEST_F(FacadeTest, ExtendTimersCountFromTheGameClockAndTheLiveAdSettings) {
    using Monetization::Runtime::Ads::AdsManager;
    // Three inputs for the interstitial delay: no settings at all and text that is not JSON both
    // give the default of 10 seconds, while valid settings give their own 30.
    for (auto [settings, delay] :
         {std::pair<std::string, float>{"", 10}, {"{\"NextInterstitialDelay\":30}", 30}, {"not json", 10}}) {
        launch();
        if (!settings.empty()) MS::Remote::AddOrUpdateValue("AdsSettings", settings);
        // Moves the clock to about one second. At time zero, a timer counted from the clock would
        // look the same as the bare delay.
        for (int i = 0; i < 60; ++i) world->step(1.0 / 60);
        const double now = world->time().time;
        MS::Ads::ExtendAppOpenTime();
        // The app-open timer moves 5 seconds ahead in all three cases; the remote delay applies to
        // the interstitial timer alone.
        EXPECT_NEAR(AdsManager::AppOpenTimer(), now + 5, 1e-3);
        MS::Ads::ExtendInterstitialTime();
        EXPECT_NEAR(AdsManager::InterstitialTimer(), now + delay, 1e-3) << settings;
        // The timer now lies ahead of the clock, so the next interstitial has to wait.
        EXPECT_FALSE(AdsManager::ReadyForNextInterstitial());
        // The bools keep their code defaults when the remote text names only the delay.
        EXPECT_TRUE(rc::RemoteConfigManager::Configuration().ShowInternetPopup);
    }
}

// ---- the policy-accepted event --------------------------------------------------------------------

TEST_F(FacadeTest, PolicyAcceptedInAnEarlierRunRunsTheSubscriberInsideSubscribe) {
    launch();
    int early = 0;
    // Nothing has been accepted yet, so this subscription waits and runs when AcceptPolicy is
    // called.
    MS::SDK::OnPolicyAccepted.Subscribe([&] { ++early; });
    EXPECT_EQ(early, 0);
    Monetization::Runtime::Consent::PrivacyPolicyPanel::AcceptPolicy();
    EXPECT_EQ(early, 1);

    // The second launch uses the same data folder, which is how the acceptance is still known.
    launch();
    int late = 0;
    const auto id = MS::SDK::OnPolicyAccepted.Subscribe([&] { ++late; });
    EXPECT_EQ(late, 1);
    // The subscriber has already run and is not kept, so there is nothing to unsubscribe and the
    // id is 0.
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(early, 1);  // the earlier run's subscriber went with it
}

TEST_F(FacadeTest, PolicyUnsubscribeBeforeAcceptance) {
    launch();
    int a = 0, b = 0;
    const auto idA = MS::SDK::OnPolicyAccepted.Subscribe([&] { ++a; });
    MS::SDK::OnPolicyAccepted.Subscribe([&] { ++b; });
    // Removed before the acceptance, so the first subscriber must stay silent while the second
    // runs once.
    MS::SDK::OnPolicyAccepted.Unsubscribe(idA);
    Monetization::Runtime::Consent::PrivacyPolicyPanel::AcceptPolicy();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

// ---- the dispatcher -----------------------------------------------------------------------------

TEST_F(FacadeTest, DispatcherAddFromAnotherThreadRunsOnTheMainThreadAtTheNextTick) {
    launch();
    const auto mainThread = std::this_thread::get_id();
    // Plain variables are enough here: the action that writes them runs in the tick, on the same
    // thread that reads them.
    std::thread::id ranOn;
    int runs = 0;
    std::thread worker([&] {
        MS::Dispatcher::Add([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
        });
    });
    // Joined first, so the action is certainly in the queue when the next line finds that it has
    // not run.
    worker.join();
    EXPECT_EQ(runs, 0);  // queued, not run
    Monetization::Runtime::Utilities::ThreadDispatcher::GetTickable().Tick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, mainThread);
    // A second tick must find the queue empty; an action left in it would run again.
    Monetization::Runtime::Utilities::ThreadDispatcher::GetTickable().Tick();
    EXPECT_EQ(runs, 1);
}

// ---- remote defaults ---------------------------------------------------------------------------------

TEST_F(FacadeTest, RemoteValuesAnswerFromRegisteredDefaultsBeforeStart) {
    launch();
    MS::Remote::AddOrUpdateValue("Taichi_MaxValue", 0.15f);
    MS::Remote::AddOrUpdateValue("Taichi_Enabled", false);
    MS::Remote::AddOrUpdateValue("Count", 3);
    MS::Remote::AddOrUpdateValue("Text", "hello");
    EXPECT_FLOAT_EQ(MS::Remote::GetRemoteValue<float>("Taichi_MaxValue"), 0.15f);
    EXPECT_FALSE(MS::Remote::GetRemoteValue<bool>("Taichi_Enabled"));
    EXPECT_EQ(MS::Remote::GetRemoteValue<int>("Count"), 3);
    EXPECT_EQ(MS::Remote::GetRemoteValue<std::string>("Text"), "hello");
    // A key without a default gives the zero value of the requested type: 0 here, and an empty
    // string below.
    EXPECT_EQ(MS::Remote::GetRemoteValue<int>("Unknown"), 0);
    EXPECT_EQ(MS::Remote::GetRemoteValue<std::string>("Unknown"), "");

    const auto v = rc::RemoteConfigManager::GetRemoteValue<float>("Taichi_MaxValue");
    // The source separates a registered default from a made-up zero: DefaultValue for a known key,
    // StaticValue for an unknown one.
    EXPECT_EQ(v.Source, rc::FetchSource::DefaultValue);
    EXPECT_EQ(rc::RemoteConfigManager::GetRemoteValue<int>("Unknown").Source, rc::FetchSource::StaticValue);

    MS::Remote::AddOrUpdateValue("Count", 7);  // replaces
    EXPECT_EQ(MS::Remote::GetRemoteValue<int>("Count"), 7);
    // The type must match the stored default. The int 7 is not converted to a float; the call
    // throws.
    EXPECT_THROW(MS::Remote::GetRemoteValue<float>("Count"), std::runtime_error);

    launch();  // a new run starts with no defaults
    EXPECT_EQ(MS::Remote::GetRemoteValue<int>("Count"), 0);
}

TEST_F(FacadeTest, RemoteValueBindsOneKey) {
    launch();
    // Bound to its key before a default exists, so it reads 0 at first. The value is looked up on
    // each read, which is why the same object gives 2.5 afterwards.
    RemoteValue<float> delay("Delay");
    EXPECT_FLOAT_EQ(delay.Value(), 0.0f);
    delay.SetDefault(2.5f);
    EXPECT_FLOAT_EQ(delay.Value(), 2.5f);
    // The default set through the object goes into the shared set, where a plain lookup by key
    // finds it as well.
    EXPECT_FLOAT_EQ(MS::Remote::GetRemoteValue<float>("Delay"), 2.5f);
}

TEST_F(FacadeTest, FetchCompleteSubscriptionReachesTheRemoteFront) {
    launch();
    int calls = 0;
    MS::Remote::OnFetchComplete.Subscribe([&] { ++calls; });
    EXPECT_TRUE(rc::RemoteConfigManager::remoteConfig().OnFetchComplete.HasSubscribers());
    // Raised on the remote configuration's own event, not on the facade's, to show that the
    // subscription was passed through to it.
    rc::RemoteConfigManager::remoteConfig().OnFetchComplete.Raise();
    EXPECT_EQ(calls, 1);
}

}  // namespace
