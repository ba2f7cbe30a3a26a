// The runtime's start-up over sandbox clients, played through the scenario runner: the launch
// count and AppMetrica before the first scene, the persistent runtime object, the wait for the
// network after acceptance, relaunches that leave no client thread behind, and traces that repeat.
#include <gtest/gtest.h>

#include <optional>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/process.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/sample.hpp"
#include "engine/world/engine_types.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/consent/privacy_policy_panel.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_behaviour.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"

using Monetization::Runtime::Sdk::MonetizationInitializeOnLoad;
using nlohmann::json;

namespace {

// Runs the whole start-up of the monetization runtime inside a scripted app and checks it through
// the recorded trace. The constructor registers the types, hooks and script steps that a launch
// needs; play() then creates the runner on its first call and feeds it a script, and where()
// filters what was recorded. One runner spans several launches and keeps the stored preferences
// between them, which is how relaunch tests see an accepted policy. Teardown destroys the runner
// before unbinding the clients and replaces the start-up hooks, as these are shared by the whole
// process.
class BootstrapTest : public ::testing::Test {
protected:
    BootstrapTest() {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        engine::registerSampleTypes();
        MonetizationInitializeOnLoad::RegisterBootstrap();
        Monetization::Runtime::registerRuntimeTypes();
        Monetization::Runtime::registerRuntimeSteps();
        clients::sandbox::RegisterSandboxStep();
        clients::sandbox::RegisterConsentTypes();
    }
    ~BootstrapTest() override {
        // The runner and its world go first, while the clients they use are still bound.
        runner.reset();
        clients::UnbindClients();
        // Other tests of this program load scenes without the runtime starting by itself.
        engine::ProcessRegistry::addBeforeFirstSceneLoad("MonetizationInitializeOnLoad.Activate",
                                                         [](engine::World&) {});
        engine::ProcessRegistry::addAfterFirstSceneLoad("MonetizationInitializeOnLoad.OnGameInitialized",
                                                        [](engine::World&) {});
    }

    // Later calls go on with the same app, so a test can play a step, look at objects and then
    // play a relaunch. The patch counts only on the call that creates the runner and is ignored
    // afterwards.
    engine::ScenarioResult play(const std::string& script, json patch = json::object()) {
        if (!runner) makeRunner(std::move(patch));
        return runner->run(engine::ScenarioScript::parseText(script));
    }
    void makeRunner(json patch) {
        engine::ScenarioOptions options;
        // Each runner starts with an empty store, so the session count begins at 1 whatever ran
        // before. The store does outlive a relaunch within the runner.
        options.world.temporaryStore = true;
        options.startScene = "Sample";
        // Runs at every launch, relaunches included, and so outlives makeRunner; the patch is
        // therefore captured by copy. Each launch gets its own sandbox hub with the same patched
        // profile.
        options.onLaunch = [patch](engine::World& w) {
            engine::setLogToStderr(false);
            json profile = clients::sandbox::LoadProfile(w.options().assetsRoot, "default");
            // Merges nested objects member by member, so a patch names only the settings it
            // changes. A null in the patch would remove the setting.
            profile.merge_patch(patch);
            clients::BindClients(clients::sandbox::SandboxHub::Create(w, profile)->Clients());
        };
        runner.emplace(options);
    }
    // Entries of every launch, with "kind", "frame" and a "launch" number added.
    std::vector<json> trace() {
        std::vector<json> out;
        int launch = 0;
        for (const auto& e : runner->trace()) {
            // The count goes up before the entry is stamped, so a launch entry already carries its
            // own number. Anything recorded before the first one gets 0.
            if (e.kind == "launch") ++launch;
            json j = e.details.is_object() ? e.details : json::object();
            j["kind"] = e.kind;
            j["frame"] = e.frame;
            j["launch"] = launch;
            out.push_back(j);
        }
        return out;
    }
    // Gives the entries of one kind whose members equal all those in with. Members not named there
    // are ignored, and an empty object accepts every entry of the kind.
    std::vector<json> where(const std::string& kind, const json& with) {
        std::vector<json> out;
        for (auto& e : trace()) {
            if (e["kind"] != kind) continue;
            bool ok = true;
            for (auto it = with.begin(); it != with.end(); ++it)
                ok = ok && e.contains(it.key()) && e[it.key()] == it.value();
            if (ok) out.push_back(e);
        }
        return out;
    }

    std::optional<engine::ScenarioRunner> runner;
};

TEST_F(BootstrapTest, FirstLaunchCountsOneAndActivatesAppMetricaBeforeTheFirstScene) {
    auto r = play(R"({"steps": [{"do": "wait", "frames": 2}]})");
    ASSERT_TRUE(r.ok) << r.error;
    const auto all = trace();
    // An index of -1 means the entry was not found. The first three keep the earliest match, while
    // startLine keeps the last. A missing scene or start line fails too, since -1 cannot be
    // greater than the index it is compared with.
    int countLine = -1, activate = -1, scene = -1, startLine = -1;
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const auto& e = all[static_cast<size_t>(i)];
        if (e["kind"] == "runtime_log" && e["line"] == "[SDK] Session Count : 1" && countLine < 0) countLine = i;
        if (e["kind"] == "client_call" && e["call"] == "Activate" && e["client"] == "appmetrica" && activate < 0)
            activate = i;
        if (e["kind"] == "scene" && scene < 0) scene = i;
        if (e["kind"] == "runtime_log" && e["line"] == "[SDK] Initializing QMMonetization v5.0.0-beta5") startLine = i;
    }
    ASSERT_GE(countLine, 0);
    ASSERT_GE(activate, 0);
    EXPECT_LT(countLine, activate);
    EXPECT_LT(activate, scene);
    EXPECT_GT(startLine, scene) << "the start-up sequence runs after the first scene has loaded";
    EXPECT_EQ(all[static_cast<size_t>(activate)]["firstActivationAsUpdate"], false);
    // No acceptance yet: nothing beyond AppMetrica has started.
    EXPECT_TRUE(where("client_call", {{"client", "firebase"}}).empty());
    engine::GameObject* object = runner->world().find("MonetizationObject");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->survivesSceneLoads());
    EXPECT_EQ(runner->world().host().sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

TEST_F(BootstrapTest, ThePersistentObjectTicksTheDispatcherEveryFrame) {
    ASSERT_TRUE(play(R"({"steps": [{"do": "wait", "frames": 1}]})").ok);
    int ran = 0;
    // Work put in the queue runs in the next frame's tick and not during Enqueue. A single stepped
    // frame is therefore enough, and must run it exactly once.
    Monetization::Runtime::Utilities::ThreadDispatcher::Enqueue([&] { ++ran; });
    runner->stepFrames(1);
    EXPECT_EQ(ran, 1);
}

TEST_F(BootstrapTest, AfterAcceptanceAnalyticsAndTheRemoteStartAndTheNextLaunchNeedsNoAcceptance) {
    // The relaunch waits for the event that reports the remote values, so the first run has
    // finished its fetch by then. The later count of 2 covers both launches, so the second run
    // must activate its remote values as well.
    auto r = play(R"({"steps": [
        {"do": "acceptPrivacyPolicy"},
        {"do": "waitUntil", "trace": "client_call", "with": {"client": "appmetrica", "call": "ReportEvent", "name": "Monetization",
                                                        "body": {"$contains": "\"NextInterstitialDelay\":20"}}, "timeout": 5},
        {"do": "relaunch"},
        {"do": "expect", "trace": "runtime_log", "with": {"line": "[SDK] Session Count : 2"}, "count": {"exactly": 1}},
        {"do": "waitUntil", "trace": "client_call", "with": {"client": "remoteconfig", "call": "Activate"}, "count": 2, "timeout": 5}
    ]})");
    ASSERT_TRUE(r.ok) << r.error;
    const auto activations = where("client_call", {{"client", "appmetrica"}, {"call", "Activate"}});
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0]["firstActivationAsUpdate"], false);
    EXPECT_EQ(activations[1]["firstActivationAsUpdate"], true);
    const auto checks = where("client_call", {{"client", "firebase"}, {"call", "CheckAndFixDependenciesAsync"}});
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[1]["launch"], 2);
    // Frame numbers start again at each launch, so 0 here is the first frame of the second run.
    EXPECT_EQ(checks[1]["frame"], 0) << "the policy accepted before: analytics start with the runtime";
    EXPECT_EQ(where("client_call", {{"client", "remoteconfig"}, {"call", "Fetch"}}).size(), 2u) << "one fetch per run";
}

TEST_F(BootstrapTest, OfflineAfterAcceptanceNothingStartsUntilTheDeviceIsOnline) {
    // Three seconds offline give a wrong start time to show itself. After the network returns, the
    // timeout of 1.05 s lets the runtime notice it up to about a second late, but no later.
    auto r = play(R"({"steps": [
        {"do": "acceptPrivacyPolicy"},
        {"do": "wait", "seconds": 3},
        {"do": "expect", "trace": "client_call", "with": {"client": "firebase"}, "count": {"exactly": 0}},
        {"do": "set", "network": "wifi"},
        {"do": "waitUntil", "trace": "client_call", "with": {"client": "firebase"}, "timeout": 1.05}
    ]})",
                  {{"device", {{"network", "none"}}}});
    ASSERT_TRUE(r.ok) << r.error;
}

// Firebase answers after 3 s and the app is relaunched after 1 s, so the first launch's answer
// would fall 2 s into the second. The final wait of 4 s covers that moment as well as the second
// launch's own answer.
TEST_F(BootstrapTest, ARelaunchLeavesNoCallbackOfTheEarlierLaunch) {
    auto r = play(R"({"steps": [
        {"do": "acceptPrivacyPolicy"},
        {"do": "wait", "seconds": 1},
        {"do": "relaunch"},
        {"do": "wait", "seconds": 4}
    ]})",
                  {{"firebase", {{"readyDelay", 3.0}}}, {"adjust", {{"attributionDelay", 2.0}}}});
    ASSERT_TRUE(r.ok) << r.error;
    const auto callbacks = where("client_callback", {{"client", "firebase"}});
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0]["launch"], 2);
    // Three seconds at 60 frames a second, counted from the second launch.
    EXPECT_EQ(callbacks[0]["frame"], 180);
    EXPECT_EQ(callbacks[0]["thread"], "firebase thread");
    for (const auto& a : where("client_callback", {{"client", "adjust"}})) EXPECT_EQ(a["launch"], 2);
}

TEST_F(BootstrapTest, ASandboxStepMakesTheNextFetchFailAndTheGameGoesOnWithTheDefaults) {
    // The failure is set before the acceptance, because accepting is what leads to the fetch. The
    // two seconds after the failed fetch leave room for a repeated fetch or a late event, and
    // neither may occur.
    auto r = play(R"({"steps": [
        {"do": "sandbox", "set": {"remoteConfig": {"fetch": "failure"}}},
        {"do": "acceptPrivacyPolicy"},
        {"do": "waitUntil", "trace": "log", "with": {"message": "RemoteConfig FetchComplete was unsuccessful info.LastFetchStatus : Failure"}, "timeout": 5},
        {"do": "wait", "seconds": 2},
        {"do": "expect", "trace": "client_call", "with": {"client": "appmetrica", "name": "Monetization"}, "count": {"exactly": 0}},
        {"do": "expect", "trace": "client_call", "with": {"client": "remoteconfig", "call": "Fetch"}, "count": {"exactly": 1}}
    ]})");
    ASSERT_TRUE(r.ok) << r.error;
}

TEST_F(BootstrapTest, TheSameScriptGivesTheSameTraceOnEveryRun) {
    const std::string script =
        R"({"steps": [{"do": "acceptPrivacyPolicy"}, {"do": "wait", "seconds": 3}, {"do": "relaunch"},
                                              {"do": "wait", "seconds": 3}]})";
    auto runOnce = [&] {
        // Without the reset, play() would carry on in the old app, with the policy already
        // accepted and the session count moved on.
        runner.reset();
        clients::UnbindClients();
        EXPECT_TRUE(play(script).ok);
        std::vector<json> out;
        // The kept entries still hold their frame and launch numbers, so the comparison covers
        // when things happened and on which thread, not just their order.
        for (auto& e : trace())
            if (e["kind"] == "client_call" || e["kind"] == "client_callback" || e["kind"] == "handover" ||
                e["kind"] == "runtime_log")
                out.push_back(e);
        return out;
    };
    const auto first = runOnce();
    const auto second = runOnce();
    // Two empty lists would be equal as well, so the run must first have recorded something worth
    // comparing.
    ASSERT_GT(first.size(), 20u);
    EXPECT_EQ(first, second);
}

TEST_F(BootstrapTest, ThePanelIsShownOnlyOnTheFirstLaunchAndItsAcceptHidesIt) {
    ASSERT_TRUE(play(R"({"steps": [{"do": "wait", "frames": 2}]})").ok);
    auto* panel = runner->world().findObjectOfType<Monetization::Runtime::Consent::PrivacyPolicyPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->m_Canvas, nullptr);
    EXPECT_TRUE(panel->m_Canvas->enabled());
    EXPECT_NE(runner->world().find("MonetizationDebugger"), nullptr) << "the panel brings the hidden log switch";
    panel->Accept();
    EXPECT_FALSE(panel->m_Canvas->enabled());
    EXPECT_TRUE(runner->world().store().getInt("QMPrefs_PrivacyPolicy") == 1);
    // The same runner goes on, so the stored acceptance is still there at the relaunch. The panel
    // pointer belongs to the earlier launch's world, which is why the panel is looked up again and
    // the pointer is no longer used.
    auto r = play(R"({"steps": [{"do": "relaunch"}, {"do": "wait", "frames": 2}]})");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(runner->world().findObjectOfType<Monetization::Runtime::Consent::PrivacyPolicyPanel>(), nullptr);
}

TEST_F(BootstrapTest, ThePanelsLinkOpensThePolicyAsOneArgumentAndPushesBackTheAppOpenAd) {
    // Names the standard command true as the opener, which does nothing and succeeds, so the test
    // opens no browser.
    setenv("SPOTLESS_OPENER", "true", 1);
    ASSERT_TRUE(play(R"({"steps": [{"do": "wait", "seconds": 1}]})").ok);
    auto* panel = runner->world().findObjectOfType<Monetization::Runtime::Consent::PrivacyPolicyPanel>();
    ASSERT_NE(panel, nullptr);
    panel->VisitLink();
    // The started command has to finish before the variable is taken away again.
    runner->world().host().waitForSpawned();
    unsetenv("SPOTLESS_OPENER");
    const auto opened = where("open_url", json::object());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], "https://privacy.sandbox.example/spotless");
    EXPECT_NEAR(Monetization::Runtime::Ads::AdsManager::AppOpenTimer(), runner->world().time().time + 5, 0.05);
}

TEST_F(BootstrapTest, PauseAndFocusAreLoggedAndFocusIsRaisedWithItsState) {
    ASSERT_TRUE(play(R"({"steps": [{"do": "wait", "seconds": 4}]})").ok);
    std::vector<bool> focus;
    // Subscribed after the launch has settled, so the list holds only what the script below
    // causes. Blur and focus add one value each, and pause and resume add none.
    Monetization::Runtime::Sdk::MonetizationBehaviour::SubscribeOnAppFocus([&](bool f) { focus.push_back(f); });
    auto r = play(R"({"steps": [{"do": "app", "event": "pause"}, {"do": "app", "event": "resume"},
                               {"do": "app", "event": "blur"}, {"do": "app", "event": "focus"}, {"do": "wait", "frames": 1}]})");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(where("runtime_log", {{"line", "[AppCycle] OnApplicationPause : True"}}).size(), 1u);
    EXPECT_EQ(where("runtime_log", {{"line", "[AppCycle] OnApplicationPause : False"}}).size(), 1u);
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    // The resume asked for an app-open ad: its timer moved on from the start value.
    EXPECT_GT(Monetization::Runtime::Ads::AdsManager::AppOpenTimer(), 4.0f);
}

}  // namespace
