// Headless scripts on the shipped game with its runtime and the sandbox ad networks filling: the
// level session's buttons around the level's last seconds, the sorting board under the session's
// buttons, and the app-open ad of a returning player's launch.
#include <gtest/gtest.h>

#include <string>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "engine/core/log.hpp"
#include "engine/scenario/scenario.hpp"
#include "runtime_on_launch.hpp"

namespace {

const std::string kScripts = std::string(SPOTLESS_SOURCE_DIR) + "/tests/fixtures/scenarios/session_ads/";

class SessionAdsScriptsTest : public ::testing::TestWithParam<const char*> {
protected:
    runtime_testing::RuntimeOnLaunch runtime_;
};

TEST_P(SessionAdsScriptsTest, ScriptPasses) {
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

INSTANTIATE_TEST_SUITE_P(Scripts, SessionAdsScriptsTest,
                         ::testing::Values("skip_in_closing_seconds.json", "sorting_press_on_hint_button.json",
                                           "app_open_after_touching_a_level.json"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
