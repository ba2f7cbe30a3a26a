// Plays the shipped WindowClean walkthrough end to end: both windows cleaned by dragging their
// tools, the finished picture shown and the level completed through the session.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Window/window_manager.hpp"
#include "window_level_fixture.hpp"

using nlohmann::json;

namespace {

constexpr float kTimeLimit = 90;  // the scene's timeToDisplay

TEST(WindowPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    window_test::registerAll();
    window_test::WindowRun run;
    const engine::ScenarioResult r = run.runner().run(window_test::walkthrough());
    ASSERT_TRUE(r.ok) << r.error;

    EXPECT_TRUE(run.shown("ui/lvlComp"));
    EXPECT_FALSE(run.shown("ui/lvlFail"));
    EXPECT_FALSE(run.shown("ui/timeReview"));

    // Finished inside the limit: the clock never ran out.
    EXPECT_GT(run.control().timeToDisplay, 0);
    EXPECT_LT(r.gameTime, kTimeLimit);
    EXPECT_TRUE(SceneControl::gameStatus.get());

    // One completion through the session: one "Complete" event, keys and counters stored once.
    int starts = 0, completes = 0;
    for (const auto& e : run.runner().trace()) {
        if (e.kind != "analytics" || e.details.value("event", "") != "GameData") continue;
        const json& p = e.details["params"];
        if (p.back() == "Start") ++starts;
        if (p.back() == "Complete") {
            ++completes;
            EXPECT_EQ(p, json::array({"New", "Level1", "WindowClean", "Complete"}));
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 1);
    auto& store = run.world().store();
    EXPECT_EQ(store.getInt("WindowCleanstar"), 2);
    EXPECT_EQ(store.getInt("WindowClean"), 1);
    EXPECT_EQ(store.getInt("LevelNo"), 1);  // counted by the scene's own DataHandler
    EXPECT_EQ(store.getInt("LvlNo"), 2);

    // Both chains ran to their ends, and the finished picture replaced the second window.
    EXPECT_EQ(run.manager("level1").stepNo, 3);
    EXPECT_EQ(run.manager("level2").stepNo, 3);
    EXPECT_FALSE(run.shown("window1"));
    EXPECT_TRUE(run.object("window2").activeSelf());
    EXPECT_EQ(run.object("window2").transform().localScale(), (engine::Vec3{0, 0, 0}));
    EXPECT_FALSE(run.object("cloth2").activeSelf());
    EXPECT_EQ(run.component<engine::SpriteRenderer>("background").sprite->name, "window_bg_complete");
    for (const char* layer :
         {"clean1_0", "clean1_1", "clean1_2", "clean1_3", "clean2_0", "clean2_1", "clean2_2", "clean2_3"})
        EXPECT_FLOAT_EQ(run.alpha(layer), 1) << layer;
}

}  // namespace
