// The sandbox clients behave like their services: state, latency from the profile, answers from
// their own threads handed over at the frame-start point.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "clients/sandbox/sandbox.hpp"
#include "engine/platform/host.hpp"
#include "engine/scenario/scenario.hpp"
#include "sandbox_fixture.hpp"
#include "testing/temp_dir.hpp"

namespace rc = clients::firebase::remote_config;
using nlohmann::json;

namespace {

class SandboxClientsTest : public sandbox_testing::SandboxTest {};

TEST_F(SandboxClientsTest, DependencyCheckAnswersFromTheFirebaseThreadOnTheFrameItIsDue) {
    bind({{"firebase", {{"readyDelay", 0.5}}}});
    auto f = clients::Clients().firebaseApp->CheckAndFixDependenciesAsync();
    std::thread::id calledOn;
    // The callback is registered while the future is still pending, and notes the thread it runs
    // on for the comparison with the test's own thread below.
    f.OnCompletion([&](const auto&) { calledOn = std::this_thread::get_id(); });
    // 29 frames are about 0.483 s, just short of the 0.5 s delay.
    frames(29);
    EXPECT_EQ(f.status(), clients::kFutureStatusPending);
    frames(1);  // 30 frames = 0.5 s of unscaled time
    ASSERT_EQ(f.status(), clients::kFutureStatusComplete);
    EXPECT_EQ(*f.result(), clients::firebase::kAvailabilityAvailable);
    EXPECT_NE(calledOn, std::this_thread::get_id());
    const auto cb = entries("client_callback", "firebase");
    ASSERT_EQ(cb.size(), 1u);
    EXPECT_EQ(cb[0]["frame"], 30);
    EXPECT_EQ(cb[0]["thread"], "firebase thread");
    // The handover is traced on the same frame as the callback, so the answer was let in at frame
    // 30 and not left for the next one.
    const auto handovers = entries("handover");
    ASSERT_EQ(handovers.size(), 1u);
    EXPECT_EQ(handovers[0]["frame"], 30);
}

// An unavailable service is reported as the future's result, so callers have to look at the value
// and not only at completion. Even with a delay of 0 the test steps one frame, because answers are
// handed over at the start of a frame.
TEST_F(SandboxClientsTest, DependencyCheckReportsTheProfilesUnavailableReason) {
    bind({{"firebase", {{"dependencies", "missing"}, {"readyDelay", 0}}}});
    auto f = clients::Clients().firebaseApp->CheckAndFixDependenciesAsync();
    frames(1);
    ASSERT_NE(f.result(), nullptr);
    EXPECT_EQ(*f.result(), clients::firebase::kAvailabilityUnavailableMissing);
}

// Walks one key through its three sources in turn: the static empty value, the default and the
// activated remote value. Each call takes effect on completion, so the test looks both before and
// after the frames that complete it.
TEST_F(SandboxClientsTest, RemoteValuesComeFromDefaultsThenFromTheActivatedFetch) {
    bind({{"remoteConfig",
           {{"fetch", "success"},
            {"fetchDelay", 0.2},
            {"values", {{"Level_Order", "[2,1,0]"}, {"Taichi_MaxValue", 0.5}, {"AdsSettings", {{"a", 1}}}}}}}});
    auto& remote = *clients::Clients().remoteConfig;
    rc::ValueInfo info;
    EXPECT_EQ(remote.GetString("Level_Order", &info), "");
    EXPECT_EQ(info.source, rc::kValueSourceStaticValue);

    remote.SetDefaults({{"Taichi_MaxValue", 0.15}, {"Taichi_Enabled", false}, {"Level_Order", std::string("[0,1,2]")}});
    EXPECT_EQ(remote.GetString("Level_Order", &info), "") << "defaults land when the call completes";
    // Four frames are about 0.067 s, enough for SetDefaults with the client's own delay, as this
    // profile sets none for it.
    frames(4);
    EXPECT_EQ(remote.GetString("Level_Order", &info), "[0,1,2]");
    EXPECT_EQ(info.source, rc::kValueSourceDefaultValue);
    EXPECT_FALSE(remote.GetBoolean("Taichi_Enabled", &info));
    EXPECT_TRUE(info.conversion_successful);

    auto fetch = remote.Fetch(0);
    // 0.2 s is rounded to 12 frames, exactly the fetch delay.
    seconds(0.2);
    ASSERT_EQ(fetch.status(), clients::kFutureStatusComplete);
    EXPECT_EQ(remote.GetInfo().last_fetch_status, rc::kLastFetchStatusSuccess);
    EXPECT_EQ(remote.GetString("Level_Order", &info), "[0,1,2]") << "fetched values wait for activation";

    auto activate = remote.Activate();
    frames(4);
    ASSERT_NE(activate.result(), nullptr);
    EXPECT_TRUE(*activate.result());
    EXPECT_EQ(remote.GetString("Level_Order", &info), "[2,1,0]");
    EXPECT_EQ(info.source, rc::kValueSourceRemoteValue);
    EXPECT_DOUBLE_EQ(remote.GetDouble("Taichi_MaxValue", &info), 0.5);
    EXPECT_EQ(remote.GetString("AdsSettings", nullptr), "{\"a\":1}") << "a JSON value is served as its text";
    // "[2,1,0]" is not a number, so the call returns 0; only the conversion flag tells this from a
    // real zero.
    EXPECT_EQ(remote.GetLong("Level_Order", &info), 0);
    EXPECT_FALSE(info.conversion_successful);

    // The fetched values are already active, so a second call completes normally but answers
    // false.
    auto again = remote.Activate();
    frames(4);
    EXPECT_FALSE(*again.result()) << "nothing new to activate";
}

// The profile still holds a remote value for "k", which must not leak through a failed fetch:
// Activate finds nothing to take over and the default stays. SetDefaults is not waited for by
// itself, as the 12 frames stepped for the fetch also complete it.
TEST_F(SandboxClientsTest, FailedFetchCompletesWithAnErrorAndKeepsTheDefaults) {
    bind({{"remoteConfig", {{"fetch", "failure"}, {"fetchDelay", 0.1}, {"values", {{"k", "remote"}}}}}});
    auto& remote = *clients::Clients().remoteConfig;
    remote.SetDefaults({{"k", std::string("local")}});
    auto fetch = remote.Fetch(0);
    seconds(0.2);
    ASSERT_EQ(fetch.status(), clients::kFutureStatusComplete);
    EXPECT_NE(fetch.error(), 0);
    EXPECT_EQ(remote.GetInfo().last_fetch_status, rc::kLastFetchStatusFailure);
    auto activate = remote.Activate();
    frames(4);
    EXPECT_FALSE(*activate.result());
    EXPECT_EQ(remote.GetString("k", nullptr), "local");
}

TEST_F(SandboxClientsTest, AFetchThatNeverAnswersStaysPending) {
    bind({{"remoteConfig", {{"fetch", "never"}}}});
    auto fetch = clients::Clients().remoteConfig->Fetch(0);
    seconds(30);
    EXPECT_EQ(fetch.status(), clients::kFutureStatusPending);
    // With nothing queued after 30 s, "never" is shown to be a missing answer and not just a long
    // delay.
    EXPECT_EQ(hub->pendingDeliveries(), 0u);
}

// The answer is due after 15 frames. The test looks at frame 12, where nothing may have come, and
// again at frame 18.
TEST_F(SandboxClientsTest, AttributionArrivesOnTheAdjustThreadAfterStart) {
    bind({{"adjust", {{"attributionDelay", 0.25}, {"attribution", {{"network", "Organic"}, {"trackerName", "t"}}}}}});
    std::string seen, thread;
    clients::adjust::AdjustConfig config("token", clients::adjust::AdjustEnvironment::Sandbox);
    config.AttributionChangedDelegate = [&](const clients::adjust::AdjustAttribution& a) {
        seen = a.ToJson();
        // The name has to be read inside the delegate, as it describes the thread that is running
        // at that moment.
        thread = clients::sandbox::currentThreadName();
    };
    clients::Clients().adjust->InitSdk(config);
    seconds(0.2);
    EXPECT_TRUE(seen.empty());
    seconds(0.1);
    // The text follows ToJson's own field order, trackerName before network, and leaves out the
    // fields the profile did not set.
    EXPECT_EQ(seen, "{\"trackerName\":\"t\",\"network\":\"Organic\"}");
    EXPECT_EQ(thread, "adjust thread");
}

// A report made before Activate is dropped, not queued: "Early" does not turn up later. A call
// named in the profile's errors is not recorded either; it leaves a client_error entry with the
// profile's text instead.
TEST_F(SandboxClientsTest, AppMetricaReceivesOnlyOnceActivatedAndRefusesInjectedErrors) {
    bind({{"errors", {{"appmetrica.ReportAdRevenue", "quota exceeded"}}}});
    auto& m = hub->appMetrica();
    m.ReportEvent("Early", "");
    clients::appmetrica::AppMetricaConfig c;
    c.ApiKey = "k";
    m.Activate(c);
    m.ReportEvent("GameData", "\"Play\"");
    m.ReportAdRevenue({});
    ASSERT_EQ(m.events().size(), 1u);
    EXPECT_EQ(m.events()[0].name, "GameData");
    EXPECT_TRUE(m.revenues().empty());
    const auto errors = entries("client_error", "appmetrica");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["error"], "quota exceeded");
}

// The patch is merged into the running profile. The host's network changes at once, while the
// fetch outcome is read when Fetch is called. The fetchDelay of 0 is not in the patch and stays in
// force, which is why a single frame is enough for the answer.
TEST_F(SandboxClientsTest, ProfileSetsTheNetworkAndAPatchChangesItAndTheNextFetch) {
    bind({{"device", {{"network", "none"}}}, {"remoteConfig", {{"fetch", "success"}, {"fetchDelay", 0}}}});
    EXPECT_EQ(world.host().networkReachability(), engine::NetworkReachability::NotReachable);
    hub->patchProfile({{"device", {{"network", "carrier"}}}, {"remoteConfig", {{"fetch", "failure"}}}});
    EXPECT_EQ(world.host().networkReachability(), engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    auto fetch = clients::Clients().remoteConfig->Fetch(0);
    frames(1);
    EXPECT_EQ(clients::Clients().remoteConfig->GetInfo().last_fetch_status, rc::kLastFetchStatusFailure);
}

TEST_F(SandboxClientsTest, WithoutAProfileTheNetworkIsAvailableWhateverTheMachineSays) {
    bind();
    EXPECT_EQ(world.host().networkReachability(), engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

// The old check is due after 6 frames, but the hub is replaced before one has been stepped. The 60
// frames after that are ten times the delay, so an answer that was merely late would show.
TEST_F(SandboxClientsTest, RebindingJoinsTheOldThreadsSoTheirPendingAnswersNeverCome) {
    bind({{"firebase", {{"readyDelay", 0.1}}}});
    bool oldAnswered = false;
    clients::Clients().firebaseApp->CheckAndFixDependenciesAsync().OnCompletion(
        [&](const auto&) { oldAnswered = true; });
    // This second owner keeps the old hub alive past bind(), which overwrites the fixture's
    // pointer, so its queue can still be asked.
    auto old = hub;
    bind();
    EXPECT_EQ(old->pendingDeliveries(), 0u);
    seconds(1);
    EXPECT_FALSE(oldAnswered);
    EXPECT_EQ(clients::sandbox::SandboxHub::Current(), hub);
}

// The drawn ads belong to the hub bound now: after a rebinding on the same world the overlay shows
// the new hub's screen (it kept the old, shut-down hub and drew nothing).
TEST_F(SandboxClientsTest, AfterRebindingTheOverlayDrawsTheNewHubsAds) {
    // The world runs a frame with the first hub before the second is bound. Without it the overlay
    // might not have met the old hub, and the test would prove nothing.
    bind();
    frames(1);
    bind();
    frames(1);
    clients::sandbox::FullScreenAdView view;
    view.vendor = view.servedBy = "AppLovin";
    view.format = "Interstitial";
    ASSERT_TRUE(hub->adScreen().present(view, {}));
    frames(1);
    engine::GameObject* card = nullptr;
    // The object list can hold null entries, hence the check before the name is read.
    for (auto* o : world.objects())
        if (o && o->name() == "FullScreenAd") card = o;
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->activeSelf());
}

// ---- profiles -----------------------------------------------------------------------------------

TEST(SandboxProfileTest, NamedProfilesAreLaidOverTheDefault) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sandbox");
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before LoadProfile reads it.
    std::ofstream(dir.path() / "sandbox" / "default.json")
        << R"({"firebase": {"readyDelay": 0.6, "dependencies": "available"}})";
    std::ofstream(dir.path() / "sandbox" / "slow.json") << R"({"firebase": {"readyDelay": 4}})";
    // The named file is merged field by field: slow.json replaces readyDelay with 4, and
    // dependencies in the same section still comes from default.json.
    const json p = clients::sandbox::LoadProfile(dir.path().string(), "slow");
    EXPECT_EQ(p["firebase"]["readyDelay"], 4);
    EXPECT_EQ(p["firebase"]["dependencies"], "available");
    EXPECT_EQ(clients::sandbox::ProfileNames(dir.path().string()), (std::vector<std::string>{"default", "slow"}));
    try {
        clients::sandbox::LoadProfile(dir.path().string(), "fast");
        FAIL() << "an unknown profile must not load";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("'fast' not found (known: default, slow)"), std::string::npos) << e.what();
    }
}

TEST(SandboxProfileTest, ShippedProfilesAllLoad) {
    const std::string assets = SPOTLESS_ASSETS_DIR;
    const auto names = clients::sandbox::ProfileNames(assets);
    for (const char* want : {"default", "slow_network", "fetch_fails", "firebase_unavailable"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
    // The names come from the directory, so a profile added to the assets is loaded here without a
    // change to this test. The four names above must stay, and two of them are also checked for
    // the value that makes them what they are.
    for (const auto& n : names) EXPECT_NO_THROW(clients::sandbox::LoadProfile(assets, n)) << n;
    EXPECT_EQ(clients::sandbox::LoadProfile(assets, "fetch_fails")["remoteConfig"]["fetch"], "failure");
    EXPECT_EQ(clients::sandbox::LoadProfile(assets, "firebase_unavailable")["firebase"]["dependencies"], "missing");
}

// ---- the scenario step --------------------------------------------------------------------------

TEST(SandboxStepTest, PatchesTheRunningProfileAndRejectsAMissingPatch) {
    engine::setLogToStderr(false);
    // The step is registered first, so that the refusal below concerns the absent "set" and not an
    // unknown step name.
    clients::sandbox::RegisterSandboxStep();
    EXPECT_THROW(engine::ScenarioScript::parseText(R"({"steps": [{"do": "sandbox"}]})"), engine::ScenarioError);
    engine::ScenarioOptions options;
    options.world.temporaryStore = true;
    // Held outside the launch callback, so that the patched profile can be read once the run is
    // over.
    std::shared_ptr<clients::sandbox::SandboxHub> hub;
    options.onLaunch = [&](engine::World& w) {
        hub = clients::sandbox::SandboxHub::Create(w, json::object());
        clients::BindClients(hub->Clients());
    };
    engine::ScenarioRunner runner(options);
    auto r = runner.run(engine::ScenarioScript::parseText(
        R"({"steps": [{"do": "sandbox", "set": {"remoteConfig": {"fetch": "never"}}},
                      {"do": "expect", "trace": "sandbox_profile", "count": {"exactly": 1}}]})"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(hub->profile()["remoteConfig"]["fetch"], "never");
    // This test does not use the fixture, whose destructor would otherwise do this.
    clients::UnbindClients();
}

}  // namespace
