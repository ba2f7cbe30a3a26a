// Plays the shipped ToiletClean walkthrough end to end, and checks that the flush button can only
// finish the level once and only after the long brush is done.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/ToiletClean/toilet_cleaning_manager.hpp"
#include "toilet_level_fixture.hpp"

using nlohmann::json;
using toilet_test::ToiletRun;

namespace {

constexpr float kTimeLimit = 90;  // the scene's timeToDisplay

// The walkthrough's steps before its flush tap (a log step announces it).
json stepsBeforeFlush() {
    const engine::ScenarioScript full = toilet_test::walkthrough();
    json steps = json::array();
    for (const auto& s : full.steps) {
        if (s.op == "log" && s.json.value("message", "") == "flush") break;
        steps.push_back(s.json);
    }
    return steps;
}

TEST(ToiletPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    toilet_test::registerAll();
    engine::ScenarioRunner runner(toilet_test::options());
    const engine::ScenarioResult r = runner.run(toilet_test::walkthrough());
    ASSERT_TRUE(r.ok) << r.error;

    engine::World& w = runner.world();
    EXPECT_TRUE(w.findById("ui/lvlComp")->activeInHierarchy());
    EXPECT_FALSE(w.findById("ui/lvlFail")->activeInHierarchy());
    EXPECT_FALSE(w.findById("ui/timeReview")->activeInHierarchy());

    // Finished inside the limit: the clock never ran out.
    auto* control = w.findById("ui")->getComponent<SceneControl>();
    EXPECT_GT(control->timeToDisplay, 0);
    EXPECT_LT(r.gameTime, kTimeLimit);
    EXPECT_TRUE(SceneControl::gameStatus.get());

    // One completion through the session: one "Complete" event, keys and counters stored once.
    int starts = 0, completes = 0;
    for (const auto& e : runner.trace()) {
        if (e.kind != "analytics" || e.details.value("event", "") != "GameData") continue;
        const json& p = e.details["params"];
        if (p.back() == "Start") ++starts;
        if (p.back() == "Complete") {
            ++completes;
            EXPECT_EQ(p, json::array({"New", "Level1", "ToiletClean", "Complete"}));
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 1);
    auto& store = w.store();
    EXPECT_EQ(store.getInt("ToiletCleanstar"), 2);
    EXPECT_EQ(store.getInt("ToiletClean"), 1);
    EXPECT_EQ(store.getInt("LevelNo"), 1);  // counted by the scene's own DataHandler
    EXPECT_EQ(store.getInt("LvlNo"), 2);

    // The toilet ends clean: every tool put away, the bowl and drain clean, the flush released.
    for (const char* tool : {"liquid", "brush", "shower", "harpic", "longBrush"})
        EXPECT_FALSE(w.findById(tool)->activeSelf()) << tool;
    EXPECT_FALSE(w.findById("innerDirt")->activeSelf());
    EXPECT_FALSE(w.findById("flush")->activeSelf());
    EXPECT_FALSE(w.findById("cleanerSp")->activeSelf());
    EXPECT_EQ(w.findById("drain")->getComponent<engine::SpriteRenderer>()->sprite->name, "toilet_drain_clean");
    EXPECT_EQ(w.findById("flushBtn")->getComponent<engine::SpriteRenderer>()->sprite->name, "toilet_flush_off");
    EXPECT_EQ(w.findById("comode")->getComponent<engine::SpriteRenderer>()->sprite->name, "toilet_comode_clean");
}

TEST(ToiletFlush, ASecondPressOfTheFlushButtonDoesNothing) {
    ToiletRun run;
    run.play(stepsBeforeFlush());
    ASSERT_TRUE(run.object("flushPress").activeInHierarchy());

    // Two taps on the button, the second while the first flush is still running.
    run.play(json::array({
        {{"do", "tap"}, {"at", "@flushBtn"}},
        {{"do", "wait"}, {"seconds", 0.5}},
        {{"do", "tap"}, {"at", "@flushBtn"}},
        {{"do", "wait"}, {"seconds", 6}},
    }));
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
    EXPECT_FALSE(run.level().isInvoking("FlushEnd"));
    EXPECT_FALSE(run.control().isInvoking("LevelComplete"));
    EXPECT_TRUE(run.object("ui/lvlComp").activeInHierarchy());
}

TEST(ToiletFlush, TheButtonDoesNothingBeforeTheLongBrushIsDone) {
    ToiletRun run;
    run.play(json::array({{{"do", "tap"}, {"at", "@flushBtn"}}, {{"do", "wait"}, {"seconds", 4.5}}}));
    EXPECT_FALSE(run.object("flush").activeSelf());
    EXPECT_EQ(run.component<engine::SpriteRenderer>("flushBtn").sprite->name, "toilet_flush_off");
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    EXPECT_TRUE(run.object("innerDirt").activeSelf());
}

}  // namespace
