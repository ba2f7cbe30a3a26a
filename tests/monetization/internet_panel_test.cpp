// The no-internet panel: the watcher of the update-loop mode, the panel asked for by code, the
// remote switch, retry, the toast and the Wi-Fi settings through the Java bridge.
#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/host.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "monetization/internet/internet_panel_manager.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_behaviour.hpp"
#include "testing/assets_overlay.hpp"

using Monetization::Runtime::Internet::InternetPanelManager;
using Monetization::Runtime::Internet::InternetPanelObject;
using Monetization::Runtime::Sdk::MonetizationBehaviour;

namespace {

// Checks when the no-internet panel appears, what it freezes and what takes it away. Each test
// runs in a fresh world whose popup settings are replaced by an overlay file, and the visibility
// written there picks the mode. In UpdateLoop mode a watcher added when the runtime starts follows
// the network by itself; in ViaCode mode the panel waits for a call and leaves on a successful
// retry. Network state and the remote switch must be set before the step that reads them, so the
// order of calls in each test matters.
std::string settings(const char* visibility) {
    // Pausing and muting are on in both modes, so a visible panel is expected to stop both time
    // and sound.
    return std::string(R"({"Visibility": ")") + visibility +
           R"(", "PauseTimeScale": true, "MuteAudioListener": true, "PanelPath": "Prefabs/NoInternetPanel"})";
}

class InternetPanelTest : public ::testing::Test {
protected:
    // The overlay is built in the initializer list because the world takes its path as the assets
    // root and needs the settings file to be there already.
    explicit InternetPanelTest(const char* visibility = "UpdateLoop")
        : assets(testing_support::shippedAssetsWith(
              {{"Resources/Configurations/InternetPopupSettings.json", settings(visibility)}})) {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        Monetization::Runtime::registerRuntimeTypes();
        world =
            std::make_unique<engine::World>(engine::WorldOptions{.assetsRoot = assets->str(), .temporaryStore = true});
    }
    void network(bool online) {
        world->host().setNetworkOverride(online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                : engine::NetworkReachability::NotReachable);
    }
    // Adding the component is what starts the runtime, so anything meant to hold at start has to
    // be set before this call.
    void startRuntime() { world->createObject("MonetizationObject")->addComponent<MonetizationBehaviour>(); }
    // A frame is a sixtieth of a second: 62 frames are about 1.03 s, just past the one second the
    // watcher is given to react.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
    }
    std::vector<std::string> warnings() {
        std::vector<std::string> out;
        // Falls back to an empty string for a missing field, so an entry without a level is
        // skipped and does not throw.
        for (const auto& e : world->trace().ofKind("runtime_log"))
            if (e.details.value("level", "") == "warning") out.push_back(e.details.value("line", ""));
        return out;
    }
    // Declared before the world so that it is destroyed after it; the asset folder must outlast
    // the world that reads from it.
    std::unique_ptr<testing_support::TempDir> assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(InternetPanelTest, UpdateLoopOfflineAtStartShowsThePanelInTheFirstFrameAndFreezesTheGame) {
    network(false);
    startRuntime();
    frames(2);
    InternetPanelObject* panel = InternetPanelManager::panelObject();
    ASSERT_NE(panel, nullptr);
    // The panel has to stay up when the game changes scenes, or a scene load would remove it while
    // still offline.
    EXPECT_TRUE(panel->gameObject().survivesSceneLoads());
    EXPECT_EQ(world->time().timeScale, 0.0f);
    EXPECT_TRUE(world->audio().paused());
}

TEST_F(InternetPanelTest, UpdateLoopOnlineAgainRemovesThePanelWithinASecondAndTheScaleIsOne) {
    startRuntime();
    frames(2);
    EXPECT_EQ(InternetPanelManager::panelObject(), nullptr) << "online at start: nothing";
    // An unusual scale shows which rule applies on removal. The consent form brings the earlier
    // value back, but this panel sets 1.
    world->time().timeScale = 0.5f;
    network(false);
    frames(62);
    ASSERT_NE(InternetPanelManager::panelObject(), nullptr);
    EXPECT_EQ(world->time().timeScale, 0.0f);
    network(true);
    frames(62);
    EXPECT_EQ(InternetPanelManager::panelObject(), nullptr);
    EXPECT_EQ(world->find("NoInternetPanel"), nullptr);
    EXPECT_EQ(world->time().timeScale, 1.0f) << "set to 1, not to the earlier 0.5";
    EXPECT_FALSE(world->audio().paused());
}

TEST_F(InternetPanelTest, AWatcherIsAddedOnlyWhenTheRemoteSwitchAllowsItAtStart) {
    // The switch is read when the runtime starts. Turning it on again further down comes too late
    // to add a watcher.
    Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().ShowInternetPopup = false;
    network(false);
    startRuntime();
    frames(3);
    EXPECT_EQ(InternetPanelManager::panelObject(), nullptr);
    Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().ShowInternetPopup = true;
    // One and a half seconds, longer than a watcher would need to notice the lost network.
    frames(90);
    EXPECT_EQ(InternetPanelManager::panelObject(), nullptr) << "no watcher was added";
    // Two tickables remain when no watcher has been added.
    EXPECT_EQ(world->find("MonetizationObject")->getComponent<MonetizationBehaviour>()->tickablesCount, 2u);
}

class ViaCodePanelTest : public InternetPanelTest {
protected:
    ViaCodePanelTest() : InternetPanelTest("ViaCode") {}
};

TEST_F(ViaCodePanelTest, ShownOnlyWhenAskedOnceAndRemovedOnlyByARetryWhenOnline) {
    startRuntime();
    network(false);
    // Offline for 1.5 s without a panel: in this mode nothing watches the network.
    frames(90);
    EXPECT_EQ(InternetPanelManager::panelObject(), nullptr);
    InternetPanelManager::ShowIfNoInternetAvailable();
    InternetPanelManager::ShowIfNoInternetAvailable();
    frames(1);
    ASSERT_NE(InternetPanelManager::panelObject(), nullptr);
    // Counted over the world's objects, because panelObject() returns a single panel and could not
    // reveal a duplicate made by the second call.
    int panels = 0;
    for (auto* o : world->objects())
        if (o->getComponent<InternetPanelObject>()) ++panels;
    EXPECT_EQ(panels, 1);
    InternetPanelObject* panel = InternetPanelManager::panelObject();
    panel->PanelRetryButton();  // still offline
    frames(1);
    EXPECT_EQ(InternetPanelManager::panelObject(), panel);
    network(true);
    // Long enough for a watcher to have removed the panel, so its presence shows that the return
    // of the network alone does nothing here.
    frames(90);
    EXPECT_EQ(InternetPanelManager::panelObject(), panel) << "online again, but no retry yet";
    panel->PanelRetryButton();
    frames(1);
    EXPECT_EQ(InternetPanelManager::panelObject(), nullptr);
    EXPECT_EQ(world->time().timeScale, 1.0f);
}

TEST_F(ViaCodePanelTest, TheRemoteSwitchForbidsThePanelWithAWarning) {
    Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().ShowInternetPopup = false;
    network(false);
    // No runtime object is needed: the call checks the switch itself, and the refusal leaves its
    // warning at once.
    InternetPanelManager::ShowIfNoInternetAvailable();
    EXPECT_EQ(InternetPanelManager::panelObject(), nullptr);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(warnings()[0], "[AppCycle] Failed to show internet panel because panel is disabled via remote config!");
}

TEST_F(ViaCodePanelTest, TheToastButtonToastsInEnglishAndOpensTheWifiPickerOtherwise) {
    network(false);
    InternetPanelManager::ShowIfNoInternetAvailable();
    InternetPanelObject* panel = InternetPanelManager::panelObject();
    ASSERT_NE(panel, nullptr);
    // Replaces the command for opening network settings with the system's "true", which does
    // nothing and succeeds, so no real settings window opens.
    world->host().setNetworkSettingsCommand({"true"});
    world->host().setLanguageOverride("English");
    panel->ShowToast();
    ASSERT_EQ(world->host().visibleToasts().size(), 1u);
    EXPECT_EQ(world->host().visibleToasts()[0].text, "No Internet Connection!");
    EXPECT_TRUE(world->trace().ofKind("network_settings").empty());
    // The same button takes its other path as soon as the language is not English.
    world->host().setLanguageOverride("German");
    panel->ShowToast();
    const auto opened = world->trace().ofKind("network_settings");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].details["opened"], true);
    // Waits for the spawned command so that it does not outlive the test.
    world->host().waitForSpawned();
}

TEST_F(ViaCodePanelTest, WifiSettingsThatCannotBeOpenedFallBackToTheToast) {
    network(false);
    InternetPanelManager::ShowIfNoInternetAvailable();
    InternetPanelObject* panel = InternetPanelManager::panelObject();
    ASSERT_NE(panel, nullptr);
    // Makes the Java call that opens the settings fail, which leaves the toast as the way to tell
    // the player.
    world->host().failJavaCall(engine::HostPlatform::kActivityClass, "startActivity", "no activity");
    panel->OpenWifiSettings();
    ASSERT_EQ(world->host().visibleToasts().size(), 1u);
    EXPECT_EQ(world->host().visibleToasts()[0].text, "No Internet Connection!");
}

}  // namespace
