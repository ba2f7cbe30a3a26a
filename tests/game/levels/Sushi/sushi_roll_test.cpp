// The sushi level's second phase and the session around the whole level, on the shipped scene:
// the prompt row, the paint-in layers opening strictly in turn, the roll before the last piece,
// the hand-over to the session, the clock, a relaunch mid-level and the full walkthrough.
#include "game/levels/Sushi/sushi_roll.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/flow/scene_control.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 120;  // the scene's timeToDisplay
const char* const kPrompts[] = {"promptSheet",    "promptRice", "promptKetchup", "promptMayo",  "promptCarrot",
                                "promptCucumber", "promptFish", "promptRoll",    "promptGinger"};

SushiRoll& roll(LevelRun& run) { return run.component<SushiRoll>("roll"); }

int promptsShown(LevelRun& run) {
    int n = 0;
    for (const char* p : kPrompts) n += run.active(p);
    return n;
}

// A zigzag over the whole sheet, painting wherever the finger passes.
json paintSheet() {
    return json::array(
        {{{"do", "drag"},
          {"from", {-2.3, 2.0}},
          {"via",
           {{2.3, 2.0}, {2.3, 1.25}, {-2.3, 1.25}, {-2.3, 0.5}, {2.3, 0.5}, {2.3, -0.25}, {-2.3, -0.25}, {-2.3, -1.0}}},
          {"to", {2.3, -1.0}},
          {"seconds", 3}}});
}

json waitActive(const std::string& id, double timeout = 3) {
    return json::array({{{"do", "waitUntil"}, {"active", "@" + id}, {"timeout", timeout}}});
}

float progress(LevelRun& run, const std::string& layer) {
    return run.component<engine::EraseSurface>(layer).progress();
}

TEST(SushiPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("Sushi", kTimeLimit, 2);
}

TEST(SushiRollPhase, LayingTheSheetSwitchesToTheRiceAndOpensOnlyTheRiceLayer) {
    LevelRun run("Sushi");
    run.playUntil("Step 7");
    run.play(waitActive("promptSheet", 5));
    EXPECT_EQ(promptsShown(run), 1);
    run.tap("promptSheet");
    EXPECT_FALSE(run.active("promptSheet"));
    EXPECT_TRUE(run.active("roller"));
    EXPECT_TRUE(run.active("blackSheet"));
    run.seconds(0.2);
    // The paint layers are opaque but wholly erased: unseen until painted in.
    for (const char* layer : {"riceLayer", "ketchupLayer", "mayoLayer"}) {
        EXPECT_FLOAT_EQ(run.component<engine::SpriteRenderer>(layer).color.a, 1) << layer;
        EXPECT_FLOAT_EQ(progress(run, layer), 1) << layer;
    }
    EXPECT_TRUE(run.component<engine::EraseSurface>("riceLayer").canErase());
    EXPECT_FALSE(run.component<engine::EraseSurface>("ketchupLayer").canErase());
    EXPECT_FALSE(run.component<engine::EraseSurface>("mayoLayer").canErase());
    EXPECT_EQ(promptsShown(run), 0);
    run.seconds(0.75);
    EXPECT_TRUE(run.active("roller"));
    EXPECT_FALSE(run.active("promptRice"));
    run.seconds(0.1);
    // The mat disappears at the end of its move and the rice prompt comes up.
    EXPECT_FALSE(run.active("roller"));
    EXPECT_NEAR(run.object("roller").transform().position().y, -1.2f, 1e-3f);
    EXPECT_TRUE(run.active("promptRice"));
    EXPECT_EQ(roll(run).ingNo, 1);
    EXPECT_EQ(run.count("audio",
                        [](const json& d) {
                            return d.value("action", "") == "stop" && d.value("object", "") == "rollSound";
                        }),
              1);
}

TEST(SushiRollPhase, TheSauceLayersCannotBePaintedBeforeTheirTurn) {
    LevelRun run("Sushi");
    run.playUntil("Step 8");
    // Painting the rice over the whole sheet leaves the sauces unpainted.
    run.play(paintSheet());
    EXPECT_FLOAT_EQ(progress(run, "ketchupLayer"), 1);
    EXPECT_FLOAT_EQ(progress(run, "mayoLayer"), 1);
    EXPECT_LT(progress(run, "riceLayer"), 0.2f);
    run.play(waitActive("promptKetchup"));
    EXPECT_EQ(roll(run).ingNo, 2);
    EXPECT_TRUE(run.component<engine::EraseSurface>("ketchupLayer").canErase());
    EXPECT_FALSE(run.component<engine::EraseSurface>("mayoLayer").canErase());
    // The finished rice is painted in whole and takes no more strokes.
    EXPECT_FLOAT_EQ(progress(run, "riceLayer"), 0);
    EXPECT_FALSE(run.component<engine::EraseSurface>("riceLayer").canErase());
}

TEST(SushiRollPhase, NothingIsPaintedBeforeTheSheetIsLaid) {
    LevelRun run("Sushi");
    run.playUntil("Step 7");
    run.play(waitActive("promptSheet", 5));
    const float before = progress(run, "riceLayer");
    run.play(paintSheet());
    run.seconds(1.5);
    EXPECT_FLOAT_EQ(progress(run, "riceLayer"), before);
    EXPECT_EQ(roll(run).ingNo, 0);
    EXPECT_TRUE(run.active("promptSheet"));
}

TEST(SushiRollPhase, EachPiecePlacedSwitchesToTheNextPromptAfterItsMove) {
    LevelRun run("Sushi");
    run.playUntil("Step 9");
    run.play(waitActive("promptCarrot"));
    run.tap("promptCarrot");
    EXPECT_EQ(promptsShown(run), 0);
    EXPECT_TRUE(run.active("vegCarrot"));
    run.seconds(0.55);
    const engine::Transform& piece = run.object("vegCarrot").transform();
    EXPECT_NEAR(piece.localPosition().y, -0.5f, 1e-3f);
    EXPECT_NEAR(piece.localScale().x, 1, 1e-3f);
    EXPECT_FALSE(run.active("promptCucumber"));
    run.seconds(0.2);
    EXPECT_TRUE(run.active("promptCucumber"));
    EXPECT_EQ(roll(run).vegNo, 1);
    EXPECT_EQ(roll(run).ingNo, 5);
}

TEST(SushiRollPhase, ASecondTapOnTheRollPromptStillLeavesTheLastPieceToAdd) {
    LevelRun run("Sushi");
    run.playUntil("Step 10");
    run.play(waitActive("promptRoll"));
    run.tap("promptRoll");
    run.tap("promptRoll");
    run.seconds(2);
    EXPECT_EQ(roll(run).ingNo, 8);
    EXPECT_TRUE(run.active("promptGinger"));
    EXPECT_EQ(run.component<engine::SpriteRenderer>("roller").sprite->name, "sushi_roll_done");
    EXPECT_FALSE(run.active("sushiComp"));
    run.tap("promptGinger");
    run.seconds(2);
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 1);
}

TEST(SushiRollPhase, TheLastPieceCarriesTheRollToTheTrayAndCompletesOnce) {
    LevelRun run("Sushi");
    run.playUntil("Step 11");
    run.play(waitActive("promptGinger"));
    run.tap("promptGinger");
    // No prompt while the roll goes to the tray; the session stops with the last piece.
    EXPECT_EQ(promptsShown(run), 0);
    EXPECT_TRUE(SceneControl::gameStatus.get());
    const float left = run.timeLeft();
    run.seconds(1.6);
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(promptsShown(run), 0);
    EXPECT_FLOAT_EQ(run.timeLeft(), left);
    const engine::Vec3 tray = run.object("roller").transform().localPosition();
    EXPECT_NEAR(tray.x, -1.0f, 1e-3f);
    EXPECT_NEAR(tray.y, -6.0f, 1e-3f);
    run.seconds(0.15);
    EXPECT_TRUE(run.completed());

    // A stray call past the last piece is refused: no second tray, no second completion.
    roll(run).AddVege();
    run.seconds(2);
    EXPECT_EQ(roll(run).vegNo, 4);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
}

TEST(SushiSession, TheClockRunningOutFailsTheLevel) {
    LevelRun run("Sushi");
    run.playUntil("Step 8");
    run.control().timeToDisplay = 0.5f;
    run.seconds(9);
    EXPECT_TRUE(run.failed());
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    EXPECT_EQ(run.levelEvents("Fail"), 1);
    EXPECT_EQ(run.stars(), 0);
}

TEST(SushiSession, ALastPiecePlacedInTheLastMomentCompletesTheLevel) {
    LevelRun run("Sushi");
    run.playUntil("Step 11");
    run.play(waitActive("promptGinger"));
    // Less time left than the carry to the tray takes.
    run.control().timeToDisplay = 0.3f;
    run.tap("promptGinger");
    run.seconds(8);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_EQ(run.levelEvents("Fail"), 0);
    EXPECT_EQ(run.stars(), 2);
}

TEST(SushiSession, ARelaunchMidLevelStartsTheLevelAfresh) {
    LevelRun run("Sushi");
    run.playUntil("Step 9");
    ASSERT_TRUE(run.active("roll"));
    run.runner().relaunch();
    run.frames(1);
    EXPECT_TRUE(run.active("prep"));
    EXPECT_FALSE(run.object("roll").activeSelf());
    EXPECT_TRUE(run.colliderOn("riceBowl"));
    EXPECT_EQ(roll(run).ingNo, 0);
    EXPECT_EQ(run.component<engine::SpriteRenderer>("background").sprite->name, "sushi_bg_kitchen");
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 1);
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.stars(), 2);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
}

}  // namespace
