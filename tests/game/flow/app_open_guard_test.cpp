// The on-load app-open ad must not come up over a screen the player is already touching: every
// scene a player can be touching when that ad finishes loading (the menu, the map, every level)
// holds the guard that cancels it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/scene/sample.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/scene_control.hpp"
#include "game/game_types.hpp"
#include "monetization/ads/ad_components.hpp"
#include "monetization/runtime_types.hpp"

namespace {

using Monetization::Runtime::Ads::AvoidAppOpen;

class AppOpenGuardPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        engine::registerSampleTypes();
        registerGameTypes();
        Monetization::Runtime::registerRuntimeTypes();
    }
    void TearDown() override { engine::setLogToStderr(true); }

    engine::World world{engine::WorldOptions{.assetsRoot = std::string(SPOTLESS_ASSETS_DIR), .temporaryStore = true}};

    void load(const std::string& scene) {
        world.scenes().loadNow(scene);
        world.step(1.0 / 60.0);  // everything has started
    }
    // The guard of the loaded scene, armed and on an active object.
    bool guarded() {
        const AvoidAppOpen* guard = world.findObjectOfType<AvoidAppOpen>();
        return guard && guard->enabled() && guard->gameObject().activeInHierarchy() && AvoidAppOpen::Armed();
    }
};

TEST_F(AppOpenGuardPlacement, TheMenuTheMapAndEveryLevelHoldAnArmedGuard) {
    load("Selection");
    const MainMenu* map = world.findObjectOfType<MainMenu>();
    ASSERT_NE(map, nullptr);
    std::vector<std::string> scenes{"MainMenu", "Selection"};
    scenes.insert(scenes.end(), map->sceneName.begin(), map->sceneName.end());
    ASSERT_GT(map->sceneName.size(), 0u);

    std::vector<std::string> unguarded;
    for (const std::string& scene : scenes) {
        load(scene);
        if (!guarded()) unguarded.push_back(scene);
    }
    EXPECT_EQ(unguarded, std::vector<std::string>{});

    // Any other scene of the build that runs a level session is a level too.
    unguarded.clear();
    for (int i = 0; i < world.scenes().sceneCount(); ++i) {
        const std::string scene = world.scenes().sceneNameAt(i);
        if (scene == "Splash") continue;  // nothing to touch yet: the app-open ad may show over it
        load(scene);
        if (world.findObjectOfType<SceneControl>() && !guarded()) unguarded.push_back(scene);
    }
    EXPECT_EQ(unguarded, std::vector<std::string>{});
}

}  // namespace
