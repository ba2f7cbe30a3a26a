// The leg spa level on the shipped scene: the socks, the rub steps chained by their erase tasks,
// the oil step and the end of the level, and the session around it (rubbing out of turn, a rub
// left unfinished, the clock, a relaunch, a finish in the last seconds).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/LegSpa/leg_spa_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 90;  // the scene's timeToDisplay

struct LegRun : LevelRun {
    LegRun() : LevelRun("LegSpa") {}
    LegSpaManager& level() { return component<LegSpaManager>("level"); }
    float progress(const std::string& id) { return component<engine::EraseSurface>(id).progress(); }
    bool canRub(const std::string& id) {
        auto& s = component<engine::EraseSurface>(id);
        return s.inputEnabled && s.layer && s.layer->inputEnabled;
    }
    float alpha(const std::string& id) { return component<engine::SpriteRenderer>(id).color.a; }
};

// How far above where they are held the razor's blade and the roller's head lie, grown as they
// are while dragged.
constexpr double kBlade = 1.1;
constexpr double kRollerHead = 1.3;

// Sweeps rows across both legs from `top` down to `bottom` with whatever works at `reach` above
// the finger (a tool's working end; 0 for a bare finger or the mitt, which works where it is held).
json rubLegs(const json& from, double top, double bottom, double seconds = 6, double reach = 0) {
    json via = json::array();
    int i = 0;
    for (double y = top; y >= bottom - 1e-6; y -= 0.45, ++i) {
        via.push_back({i % 2 ? 2.7 : -2.7, y - reach});
        via.push_back({i % 2 ? -2.7 : 2.7, y - reach});
    }
    json to = via.back();
    via.erase(via.end() - 1);
    return json::array({{{"do", "drag"}, {"from", from}, {"via", via}, {"to", to}, {"seconds", seconds}}});
}
json shave() { return rubLegs("@razor", 3.7, -2.3, 6, kBlade); }
json scrub() { return rubLegs("@mitt", 5.0, -3.6, 7); }
json roll() { return rubLegs("@roller", 4.2, -3.8, 7, kRollerHead); }

TEST(LegSpaPlaythrough, WalkthroughCompletesWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("LegSpa", kTimeLimit, 2);
}

// ---- the socks ---------------------------------------------------------------------------------

TEST(LegSpaSocks, PullingThemOffMovesStraightToTheFirstRubStep) {
    LegRun run;
    EXPECT_FALSE(run.canRub("hair"));
    run.tap("socks");
    auto& level = run.level();
    EXPECT_EQ(level.stepNo, 1);
    EXPECT_EQ(run.plays("audSock"), 1);
    EXPECT_FALSE(run.object("sockHand").activeSelf());  // the socks' step object
    EXPECT_TRUE(run.object("razor").activeSelf());
    EXPECT_TRUE(run.object("hair").activeSelf());
    EXPECT_TRUE(run.canRub("hair"));
    EXPECT_FALSE(run.canRub("roughSkin"));
    run.seconds(0.6);
    EXPECT_NEAR(run.object("socks").transform().position().y, LegSpaManager::kSocksOffY, 1e-3);
}

TEST(LegSpaSocks, ASecondPullDoesNotSkipTheShave) {
    LegRun run;
    run.tap("socks");
    run.tap("socks");  // still sliding away under the finger
    run.level().RemoveSock();
    EXPECT_EQ(run.level().stepNo, 1);
    EXPECT_EQ(run.plays("audSock"), 1);
    EXPECT_TRUE(run.object("razor").activeSelf());
    EXPECT_FALSE(run.object("mitt").activeSelf());
}

// ---- rub steps -----------------------------------------------------------------------------------

TEST(LegSpaRub, RubbingOutOfTurnLeavesTheOtherSurfacesUntouched) {
    LegRun run;
    // Socks still on: a finger from the empty tray rubs over everything and nothing comes off.
    run.play(rubLegs(json::array({0, -6.8}), 5.0, -3.6, 3));
    EXPECT_FLOAT_EQ(run.progress("hair"), 0);
    EXPECT_FLOAT_EQ(run.progress("roughSkin"), 0);
    EXPECT_EQ(run.level().stepNo, 0);
    // Shaving over the dry patches too: only the hair comes off.
    run.tap("socks");
    run.play(rubLegs("@razor", 3.7, 1.9, 2, kBlade));
    EXPECT_GT(run.progress("hair"), 0.1f);
    EXPECT_FLOAT_EQ(run.progress("roughSkin"), 0);
    EXPECT_FLOAT_EQ(run.progress("oilBeads"), 0);
}

TEST(LegSpaRub, AShaveLeftUnfinishedKeepsTheRazorAndFinishesLater) {
    LegRun run;
    run.tap("socks");
    run.play(rubLegs("@razor", 3.7, 2.8, 1, kBlade));
    run.seconds(1.5);
    EXPECT_GT(run.progress("hair"), 0.02f);
    EXPECT_LT(run.progress("hair"), 0.8f);
    EXPECT_EQ(run.level().stepNo, 1);
    EXPECT_TRUE(run.object("razor").activeSelf());
    EXPECT_FALSE(run.object("mitt").activeSelf());

    run.play(shave());
    run.seconds(1.2);
    EXPECT_EQ(run.level().stepNo, 2);
    EXPECT_FALSE(run.object("razor").activeSelf());
    EXPECT_FALSE(run.object("hair").activeSelf());
    EXPECT_TRUE(run.object("mitt").activeSelf());
    EXPECT_FALSE(run.canRub("hair"));
    EXPECT_TRUE(run.canRub("roughSkin"));
}

// ---- oil -----------------------------------------------------------------------------------------

TEST(LegSpaOil, EachSpotCountsOnceAndTheLastFadesTheSheenInBeforeTheRoller) {
    LegRun run;
    run.playUntil("Step 4");
    ASSERT_TRUE(run.object("oilSpots").activeInHierarchy());
    EXPECT_FALSE(run.canRub("oilBeads"));
    run.touch("oilBottle", "oilBottleTip", "oil1");
    EXPECT_EQ(run.level().oilNo, 3);
    EXPECT_TRUE(run.component<engine::SpriteRenderer>("oil1").enabled());
    EXPECT_FALSE(run.colliderOn("oil1"));
    run.lift("oilBottle", {0, -6.3f, 0});
    run.touch("oilBottle", "oilBottleTip", "oil1");
    EXPECT_EQ(run.level().oilNo, 3);
    EXPECT_EQ(run.plays("audOil"), 1);

    for (const char* s : {"oil2", "oil3"}) run.touch("oilBottle", "oilBottleTip", s);
    EXPECT_FLOAT_EQ(run.alpha("oiled"), 0);
    run.touch("oilBottle", "oilBottleTip", "oil4");
    EXPECT_EQ(run.level().oilNo, 0);
    run.seconds(1);
    // Half way through the sheen: still the oil step.
    EXPECT_GT(run.alpha("oiled"), 0.2f);
    EXPECT_LT(run.alpha("oiled"), 0.95f);
    EXPECT_EQ(run.level().stepNo, 3);
    EXPECT_FALSE(run.object("roller").activeSelf());
    run.seconds(1.1);
    EXPECT_FLOAT_EQ(run.alpha("oiled"), 1);
    EXPECT_EQ(run.level().stepNo, 4);
    EXPECT_FALSE(run.object("oilBottle").activeSelf());
    EXPECT_TRUE(run.object("oilSpots").activeSelf());  // the oil stays on the legs
    EXPECT_TRUE(run.object("roller").activeSelf());
    EXPECT_TRUE(run.object("oilBeads").activeSelf());
    EXPECT_TRUE(run.canRub("oilBeads"));
}

// ---- the end ---------------------------------------------------------------------------------------

TEST(LegSpaEnd, TheLastRubCompletesTheLevelOneSecondLaterAndOnlyOnce) {
    LegRun run;
    run.playUntil("Step 5");
    // Rubbed clean at once: the erase task reports it and the step ends about a second later.
    run.component<engine::EraseSurface>("oilBeads").FillInstantly();
    run.play(json::array({{{"do", "waitUntil"}, {"inactive", "@roller"}, {"timeout", 2}}}));
    EXPECT_EQ(run.logLines("Carpet has been cleaned"), 1);
    EXPECT_TRUE(run.level().finished());
    EXPECT_FALSE(run.canRub("oilBeads"));
    run.seconds(0.9);
    EXPECT_FALSE(run.completed());
    run.level().Cleaning();  // a second report of the last step
    run.seconds(0.2);
    EXPECT_TRUE(run.completed());
    run.seconds(1.5);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.logLines("Carpet has been cleaned"), 1);
    EXPECT_EQ(run.stars(), 2);
}

// ---- the session around it ---------------------------------------------------------------------

TEST(LegSpaSession, TheClockRunningOutMidLevelFailsItAndTheToolsAreIgnored) {
    LegRun run;
    run.playUntil("Step 3");
    run.control().timeToDisplay = 0.5f;
    run.seconds(8);
    EXPECT_TRUE(run.failed());
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(run.levelEvents("Fail"), 1);
    EXPECT_EQ(run.stars(), 0);
    run.play(scrub());
    run.seconds(1.5);
    EXPECT_EQ(run.level().stepNo, 2);
}

TEST(LegSpaSession, FinishingInTheLastSecondsCompletesWithTwoStars) {
    LegRun run;
    run.playUntil("Step 5");
    run.control().timeToDisplay = 9.5f;
    run.play(roll());
    run.seconds(2.5);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failed());
    EXPECT_GT(run.timeLeft(), 0);
    EXPECT_EQ(run.stars(), 2);
}

TEST(LegSpaSession, ARelaunchMidLevelStartsItAfresh) {
    LegRun run;
    run.playUntil("Step 4");
    run.runner().relaunch();
    run.frames(1);
    LegSpaManager& level = run.component<LegSpaManager>("level");
    EXPECT_EQ(LegSpaManager::instance.get(), &level);
    EXPECT_EQ(level.stepNo, 0);
    EXPECT_EQ(level.oilNo, 4);
    EXPECT_TRUE(run.object("socks").activeSelf());
    EXPECT_FALSE(run.object("razor").activeSelf());
    EXPECT_FLOAT_EQ(run.progress("hair"), 0);
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.stars(), 2);
}

}  // namespace
