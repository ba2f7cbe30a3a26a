// Plays the shipped PoolClean walkthrough: the level reaches its complete panel through
// SceneControl.LevelComplete within its time limit, every step's work is visible in the scene, and
// the progress keys are stored.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/erase/erase_mask.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "engine/scenario/scenario.hpp"
#include "game/flow/data_handler.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Pool/pool_manager.hpp"
#include "pool_level_fixture.hpp"

namespace {

using pool_test::PoolRun;

TEST(PoolPlaythrough, WalkthroughCompletesTheLevelWithinItsTimeLimit) {
    PoolRun run;
    const float limit = run.control().timeToDisplay;
    const engine::ScenarioResult r = run.runner().run(pool_test::walkthrough());
    ASSERT_TRUE(r.ok) << r.error;

    // Completed through the session controller, once, and before the countdown ran out.
    EXPECT_TRUE(run.active("ui/lvlComp"));
    EXPECT_FALSE(run.active("ui/lvlFail"));
    EXPECT_FALSE(run.active("ui/timeReview"));
    int completes = 0;
    double completedAt = -1;
    for (const auto& e : run.runner().trace())
        if (e.kind == "analytics" && e.details.value("event", "") == "GameData" &&
            e.details["params"].back() == "Complete") {
            ++completes;
            completedAt = e.time;
        }
    EXPECT_EQ(completes, 1);
    EXPECT_GT(completedAt, 0);
    EXPECT_LT(completedAt, limit);
    EXPECT_GT(run.control().timeToDisplay, 0);
    EXPECT_EQ(run.logLines("Level Finish"), 1);

    // Progress: unlocked, graded, counted.
    auto& store = run.world().store();
    EXPECT_EQ(store.getInt("PoolClean"), 1);
    EXPECT_EQ(store.getInt("PoolCleanstar"), 2);
    EXPECT_EQ(store.getInt("LevelNo"), 1);
    EXPECT_EQ(store.getInt("LvlNo"), 2);

    // Every step did its work.
    PoolManager& level = run.level();
    EXPECT_EQ(level.fungusNo, 3);
    EXPECT_EQ(level.trashNo, 5);
    EXPECT_EQ(level.toyNo, 3);
    for (engine::GameObject* piece : level.fungus)
        EXPECT_EQ(piece->transform().parent(), &level.netCaught->transform());
    for (engine::GameObject* item : level.grabage) EXPECT_FLOAT_EQ(item->transform().position().x, -15);
    EXPECT_FLOAT_EQ(level.shineScratch->progress(), 1);
    EXPECT_FLOAT_EQ(level.dirtScratch->progress(), 1);
    EXPECT_FALSE(run.active("dirtBody"));
    EXPECT_FALSE(run.active("mop"));
    const engine::Vec3 lid = level.lid->transform().position();
    EXPECT_FLOAT_EQ(lid.x, level.lidPosition.x);
    EXPECT_FLOAT_EQ(lid.y, level.lidPosition.y);
    EXPECT_FLOAT_EQ(level.waterSp->color.a, 1);
    EXPECT_FALSE(run.active("waterFlow"));
    for (size_t i = 0; i < level.toy.size(); ++i) {
        const engine::Vec3 p = level.toy[i]->transform().position();
        EXPECT_FLOAT_EQ(p.x, level.toyPos[i].x) << i;
        EXPECT_FLOAT_EQ(p.y, level.toyPos[i].y) << i;
    }
    EXPECT_FALSE(run.active("fly"));
    EXPECT_FALSE(run.active("beetle"));
}

// Reached from the menu, the run's DataHandler is already there: the level's own copy gives way
// and the completion is counted by the one that came first.
TEST(PoolPlaythrough, FromTheMenuTheRunsDataHandlerIsKept) {
    engine::ObjectRef menuData;
    PoolRun run([&menuData](engine::World& w) {
        engine::GameObject* o = w.createObject("MenuDataHandler");
        o->addComponent<DataHandler>()->sceneName = {"ToiletClean", "PoolClean", "WindowClean"};
        o->dontDestroyOnLoad();
        menuData = o->ref();
    });
    const engine::ScenarioResult r = run.runner().run(pool_test::walkthrough());
    ASSERT_TRUE(r.ok) << r.error;
    engine::GameObject* kept = run.world().resolve(menuData);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(DataHandler::Instance.get(), kept->getComponent<DataHandler>());
    EXPECT_EQ(run.world().findById("poolDataHandler"), nullptr);
    EXPECT_EQ(run.world().store().getInt("LevelNo"), 1);
}

}  // namespace
