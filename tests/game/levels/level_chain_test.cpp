// The levels of the build as one chain, the way a player meets them: finishing a level, going home
// and opening the map again from the menu unlocks the next level of the list, and only that one;
// the last level unlocks nothing more.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/scene.hpp"
#include "game/flow/data_handler.hpp"
#include "game/flow/scene_control.hpp"
#include "game/flow/scene_unlock.hpp"
#include "level_run.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

// The shipped build's levels.
std::vector<std::string> levelList() { return level_test::shippedLevels(); }

SceneUnlock* unlockOf(engine::World& w, const std::string& scene) {
    for (engine::Component* c : w.allComponents())
        if (auto* u = dynamic_cast<SceneUnlock*>(c); u && u->sceneLock == scene) return u;
    return nullptr;
}

class LevelChain : public ::testing::TestWithParam<int> {};

TEST_P(LevelChain, FinishingALevelUnlocksTheNextOneOnTheMap) {
    const std::vector<std::string> levels = levelList();
    ASSERT_LT(static_cast<size_t>(GetParam()), levels.size());
    const int i = GetParam();
    const std::string& level = levels[static_cast<size_t>(i)];
    // A player who has finished the i levels before this one, in order, and opens this one.
    LevelRun run(level, level_test::shippedBuild(), [&](engine::World& w) {
        w.store().setInt("LevelNo", i);
        for (int k = 0; k <= i; ++k) w.store().setInt(levels[static_cast<size_t>(k)], 1);
    });
    run.control().LevelComplete();
    run.seconds(2);
    ASSERT_TRUE(run.completed()) << level;
    run.play(json::array({{{"do", "tap"}, {"at", "@ui/compHome"}},
                          {{"do", "waitUntil"}, {"scene", "Selection"}, {"timeout", 3}},
                          {{"do", "wait"}, {"frames", 2}},
                          // The map takes in what was finished when it is opened from the menu.
                          {{"do", "tap"}, {"at", "@backButton"}},
                          {{"do", "waitUntil"}, {"scene", "MainMenu"}, {"timeout", 3}},
                          {{"do", "wait"}, {"frames", 2}},
                          {{"do", "tap"}, {"at", "@playButton"}},
                          {{"do", "waitUntil"}, {"scene", "Selection"}, {"timeout", 3}},
                          {{"do", "wait"}, {"frames", 2}}}));
    engine::World& w = run.world();
    for (size_t k = 0; k < levels.size(); ++k) {
        SceneUnlock* u = unlockOf(w, levels[k]);
        ASSERT_NE(u, nullptr) << "no map button for " << levels[k];
        const bool unlocked = static_cast<int>(k) <= i + 1;
        EXPECT_EQ(w.store().getInt(levels[k]), unlocked ? 1 : 0) << levels[k] << " after " << level;
        ASSERT_NE(u->adBtn, nullptr) << levels[k];
        EXPECT_EQ(u->adBtn->activeSelf(), !unlocked) << levels[k] << " after " << level;
        // Every unlocked level shows its own picture on the map, not the generic one.
        if (unlocked) {
            auto* image = u->sceneSp;
            ASSERT_NE(image, nullptr) << levels[k];
            ASSERT_NE(image->sprite, nullptr) << levels[k];
            EXPECT_EQ(image->sprite, u->unlockSp) << levels[k];
            EXPECT_NE(image->sprite->name, "menu_level_unlocked") << levels[k];
        }
        // Every level of the list is in this build: no "coming soon" badge is left on the map.
        if (u->comingSoon) {
            EXPECT_FALSE(u->comingSoon->activeSelf()) << levels[k];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelChain, ::testing::Range(0, static_cast<int>(levelList().size())),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return levelList()[static_cast<size_t>(p.param)];
                         });

}  // namespace
