// Headless scripts on the shipped game with the runtime started by itself over the sandbox
// clients, as the app runs it: the remote level order and its cache, a failed fetch.
#include <gtest/gtest.h>

#include <string>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "engine/core/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/core/process.hpp"
#include "engine/platform/host.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/sample.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"

namespace {

const std::string kScripts = std::string(SPOTLESS_SOURCE_DIR) + "/tests/fixtures/scenarios/runtime/";

class RuntimeScriptsTest : public ::testing::TestWithParam<const char*> {
protected:
    RuntimeScriptsTest() {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        engine::registerSampleTypes();
        registerGameTypes();
        Monetization::Runtime::registerRuntimeTypes();
        Monetization::Runtime::registerRuntimeSteps();
        clients::sandbox::RegisterSandboxStep();
        Monetization::Runtime::Sdk::MonetizationInitializeOnLoad::RegisterBootstrap();
    }
    ~RuntimeScriptsTest() override {
        clients::UnbindClients();
        // The other game tests load scenes without the runtime starting by itself.
        engine::ProcessRegistry::addBeforeFirstSceneLoad("MonetizationInitializeOnLoad.Activate",
                                                         [](engine::World&) {});
        engine::ProcessRegistry::addAfterFirstSceneLoad("MonetizationInitializeOnLoad.OnGameInitialized",
                                                        [](engine::World&) {});
        engine::setLogToStderr(true);
    }
};

TEST_P(RuntimeScriptsTest, ScriptPasses) {
    engine::ScenarioOptions options;
    options.world.assetsRoot = std::string(SPOTLESS_SOURCE_DIR) + "/assets";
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

INSTANTIATE_TEST_SUITE_P(Scripts, RuntimeScriptsTest,
                         ::testing::Values("remote_level_order.json", "fetch_fails.json", "ads_time_review.json",
                                           "ads_hint_skip_next.json", "ads_next_interstitial.json",
                                           "ads_low_memory.json", "ads_no_fill.json"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
