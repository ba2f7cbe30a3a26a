// Headless scripts on the shipped game with the runtime started by itself over the sandbox
// clients, as the app runs it: the remote level order and its cache, a failed fetch, the first
// launch behind the privacy policy (online and offline) and a consent form whose purposes are
// rejected.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/log.hpp"
#include "engine/core/process.hpp"
#include "engine/platform/host.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/sample.hpp"
#include "engine/world/engine_types.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"
#include "runtime_on_launch.hpp"
#include "testing/assets_overlay.hpp"

namespace {

const std::string kScripts = std::string(SPOTLESS_SOURCE_DIR) + "/tests/fixtures/scenarios/runtime/";

class RuntimeScriptsTest : public ::testing::TestWithParam<std::string> {
protected:
    runtime_testing::RuntimeOnLaunch runtime_;
};

TEST_P(RuntimeScriptsTest, ScriptPasses) {
    engine::ScenarioOptions options;
    options.world.assetsRoot = std::string(SPOTLESS_ASSETS_DIR);
    options.world.temporaryStore = true;
    options.onLaunch = [](engine::World& w) {
        engine::setLogToStderr(false);
        auto hub =
            clients::sandbox::SandboxHub::Create(w, clients::sandbox::LoadProfile(w.options().assetsRoot, "default"));
        clients::BindClients(hub->Clients());
    };
    engine::ScenarioRunner runner(options);
    const auto result = runner.run(engine::ScenarioScript::load(kScripts + GetParam()));
    EXPECT_TRUE(result.ok) << result.error;
}

// The app's no-internet panel set to watch by itself: offline mid-level, the game is frozen under
// the panel within a second, and runs again at scale 1 once online.
TEST_F(RuntimeScriptsTest, OfflineMidLevelTheUpdateLoopPanelFreezesTheGameUntilOnline) {
    const auto assets = testing_support::shippedAssetsWith(
        {{"Resources/Configurations/InternetPopupSettings.json",
          R"({"Visibility": "UpdateLoop", "PauseTimeScale": true, "MuteAudioListener": true, "PanelPath": "Prefabs/NoInternetPanel"})"}});
    engine::ScenarioOptions options;
    options.world.assetsRoot = assets->str();
    options.world.temporaryStore = true;
    options.onLaunch = [](engine::World& w) {
        engine::setLogToStderr(false);
        auto hub =
            clients::sandbox::SandboxHub::Create(w, clients::sandbox::LoadProfile(w.options().assetsRoot, "default"));
        clients::BindClients(hub->Clients());
    };
    engine::ScenarioRunner runner(options);
    auto script = engine::ScenarioScript::load(kScripts + "offline_mid_level.json");
    const auto result = runner.run(script);
    ASSERT_TRUE(result.ok) << result.error;
    double frozenFrom = -1, runningFrom = -1;
    for (const auto& e : runner.trace())
        if (e.kind == "step" && e.details.value("do", "") == "set") {
            const auto& args = e.details["args"];
            if (args.value("network", "") == "offline") frozenFrom = static_cast<double>(e.frame);
            if (args.value("network", "") == "wifi") runningFrom = static_cast<double>(e.frame);
        }
    ASSERT_GT(frozenFrom, 0);
    ASSERT_GT(runningFrom, frozenFrom);
    EXPECT_EQ(runner.world().time().timeScale, 1.0f);
    // Frozen between the panel and the return of the network: the game clock did not move.
    const double gameTimeLost = runner.world().time().unscaledTime - runner.world().time().time;
    EXPECT_GT(gameTimeLost, (runningFrom - frozenFrom) / 60.0 - 1.1);
    EXPECT_LT(gameTimeLost, (runningFrom - frozenFrom) / 60.0 + 1.1);
}

// Every script in the folder plays here, but for those with a test of their own above.
std::vector<std::string> scriptsInFolder() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kScripts)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".json" && name != "offline_mid_level.json") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, RuntimeScriptsTest, ::testing::ValuesIn(scriptsInFolder()), [](const auto& info) {
    std::string n = info.param;
    return n.substr(0, n.find('.'));
});

}  // namespace
