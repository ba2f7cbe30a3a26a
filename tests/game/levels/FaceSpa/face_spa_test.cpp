// The face spa level played on the shipped scene: the whole walkthrough, each step's spots, the lip
// countdown, the rinse that may only end a rolled mask, and the session around it (time running
// out, a relaunch, completion in the last seconds).
#include "game/levels/FaceSpa/face_spa.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/components/drag_control.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/FaceSpa/face_spa_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr const char* kScene = "FaceSpa";
constexpr float kTimeLimit = 90;
const engine::Vec3 kRest{0, -7.5f, 0};  // below the face, clear of every spot

FaceSpaManager& level(LevelRun& run) { return run.component<FaceSpaManager>("level"); }
float alpha(LevelRun& run, const std::string& id) { return run.component<engine::SpriteRenderer>(id).color.a; }
std::string sprite(LevelRun& run, const std::string& id) {
    auto* s = run.component<engine::SpriteRenderer>(id).sprite;
    return s ? s->name : "";
}

// Touches each spot with the tool's tip and lifts it again.
void dab(LevelRun& run, const std::string& tool, std::initializer_list<const char*> spots) {
    for (const char* s : spots) {
        run.touch(tool, tool + "Tip", s);
        run.lift(tool, kRest);
    }
}

TEST(FaceSpaPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes(kScene, kTimeLimit, 2);
}

TEST(FaceSpaScene, StartsWithTheWipeOutAndTheLaterSpotsAsleep) {
    LevelRun run(kScene);
    FaceSpaManager& m = level(run);
    EXPECT_EQ(m.taskNo, 0);
    ASSERT_EQ(m.tools.size(), 7u);
    for (size_t i = 0; i < m.tools.size(); ++i) EXPECT_EQ(m.tools[i]->activeSelf(), i == 0) << i;
    // The counters are the spots the scene has.
    EXPECT_EQ(m.dirtNo, 4);
    EXPECT_EQ(m.acneNo, static_cast<int>(m.acneCol.size()));
    EXPECT_EQ(m.eyeNo, static_cast<int>(m.eyeCol.size()));
    EXPECT_EQ(m.creamNo, 5);
    for (auto* c : m.acneCol) EXPECT_FALSE(c->enabled());
    for (auto* c : m.eyeCol) EXPECT_FALSE(c->enabled());
    for (auto* c : m.maskCol) EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(run.active("creamMask"));
}

// ---- step 1: wiping ---------------------------------------------------------------------------

TEST(FaceSpaWipe, EachSpotCountsOnceEvenWhenWipedAgainDuringItsFade) {
    LevelRun run(kScene);
    run.touch("wipe", "wipeTip", "dirt3");
    run.lift("wipe", kRest);
    run.seconds(0.5);
    run.touch("wipe", "wipeTip", "dirt3");  // again, halfway through the fade
    run.lift("wipe", kRest);
    run.seconds(1.5);
    EXPECT_FLOAT_EQ(alpha(run, "dirt3"), 0);
    EXPECT_FALSE(run.colliderOn("dirt3"));
    EXPECT_EQ(level(run).dirtNo, 3);
    EXPECT_EQ(level(run).taskNo, 0);
    EXPECT_TRUE(run.active("wipe"));
}

TEST(FaceSpaWipe, LiftingTheWipeDoesNotStopAFadeAndTheLastSpotArmsThePimples) {
    LevelRun run(kScene);
    dab(run, "wipe", {"dirt1", "dirt2", "dirt3"});
    run.seconds(1.1);
    EXPECT_EQ(level(run).dirtNo, 1);
    EXPECT_FALSE(run.colliderOn("pimple1"));
    dab(run, "wipe", {"dirt4"});
    run.seconds(0.9);
    EXPECT_EQ(level(run).taskNo, 0);  // the last fade has not ended yet
    run.seconds(0.2);
    EXPECT_EQ(level(run).taskNo, 1);
    EXPECT_FALSE(run.active("wipe"));
    EXPECT_TRUE(run.active("extractor"));
    EXPECT_FALSE(run.active("dirtPar"));
    for (const char* p : {"pimple1", "pimple2", "pimple3"}) EXPECT_TRUE(run.colliderOn(p)) << p;
    EXPECT_FALSE(run.colliderOn("eyeDirt1"));
}

// Puts the tool's tip at a world point and steps a frame.
void tipAt(LevelRun& run, const std::string& tool, engine::Vec3 at) {
    engine::Transform& t = run.object(tool).transform();
    t.setPosition(t.position() + (at - run.object(tool + "Tip").transform().position()));
    run.frames(1);
}

TEST(FaceSpaOrder, ALaterToolDoesNothingBeforeItsStep) {
    LevelRun run(kScene);
    // Brought out early, the cream finds no dab places and the roller no mask to roll.
    run.object("creamJar").setActive(true);
    run.object("roller").setActive(true);
    run.touch("creamJar", "creamJarTip", "cream4");
    run.touch("roller", "rollerTip", "lips");
    run.seconds(0.5);
    EXPECT_EQ(level(run).creamNo, 5);
    EXPECT_FALSE(run.component<engine::SpriteRenderer>("cream4").enabled());
    EXPECT_FALSE(run.active("creamMask"));
    EXPECT_EQ(level(run).taskNo, 0);

    // In the pimple step the eye spots are still asleep.
    LevelRun run2(kScene);
    run2.playUntil("Step 2");
    run2.object("swab").setActive(true);
    tipAt(run2, "swab", run2.object("eyeDirt1").transform().position() + engine::Vec3{0.35f, 0.05f, 0});
    run2.seconds(1);
    EXPECT_EQ(level(run2).eyeNo, 2);
    EXPECT_FLOAT_EQ(alpha(run2, "eyeDirt1"), 1);
    EXPECT_EQ(level(run2).taskNo, 1);
}

// ---- step 2: pimples, step 3: eyes -------------------------------------------------------------

TEST(FaceSpaPimples, ASqueezeBuzzesShowsTheMarkAndCountsOnce) {
    LevelRun run(kScene);
    run.playUntil("Step 2");
    const size_t buzzes = run.vibrations().size();
    run.touch("extractor", "extractorTip", "pimple2");
    run.lift("extractor", kRest);
    run.touch("extractor", "extractorTip", "pimple2");  // its collider went off at the first touch
    run.seconds(0.6);
    ASSERT_EQ(run.vibrations().size(), buzzes + 1);
    EXPECT_EQ(run.vibrations().back(), 25);
    EXPECT_EQ(level(run).acneNo, 2);
    EXPECT_FALSE(run.object("pimple2Head").activeSelf());
    EXPECT_EQ(sprite(run, "pimple2"), "fspa_acne_mark");
    EXPECT_EQ(sprite(run, "pimple1"), "fspa_pimple_skin");
}

TEST(FaceSpaEyes, TheLastEyeSpotWakesThePimplesAgainAndBringsTheLipMask) {
    LevelRun run(kScene);
    run.playUntil("Step 3");
    for (const char* p : {"pimple1", "pimple2", "pimple3"}) EXPECT_FALSE(run.colliderOn(p));
    dab(run, "swab", {"eyeDirt1", "eyeDirt2"});
    run.seconds(0.6);
    EXPECT_EQ(level(run).taskNo, 3);
    EXPECT_TRUE(run.active("lipPatch"));
    EXPECT_FALSE(run.active("eyeDirtPar"));
    for (const char* p : {"pimple1", "pimple2", "pimple3"}) EXPECT_TRUE(run.colliderOn(p)) << p;
}

// ---- step 4: the lip mask ------------------------------------------------------------------------

TEST(FaceSpaLips, TheCountdownShowsTwoOneZeroAndHealsTheLipsAfterThreeAndAHalfSeconds) {
    LevelRun run(kScene);
    run.playUntil("Step 4");
    auto& text = run.component<engine::Text>("lipTimerText");
    const std::string sceneText = text.text;
    run.touch("lipPatch", "lipPatchTip", "lips");
    EXPECT_FALSE(run.object("lipPatch").activeSelf());
    EXPECT_TRUE(run.active("lipMask"));
    EXPECT_TRUE(run.active("lipTimer"));
    EXPECT_FALSE(run.active("lipCracks"));
    EXPECT_FALSE(run.colliderOn("lips"));
    struct Mark {
        double at;
        const char* text;
    };
    double now = 0;
    for (const Mark& m : {Mark{0.9, sceneText.c_str()}, Mark{1.1, "2"}, Mark{2.1, "1"}, Mark{3.1, "0"}}) {
        run.seconds(m.at - now);
        now = m.at;
        EXPECT_EQ(text.text, m.text) << "at " << m.at;
    }
    EXPECT_EQ(level(run).taskNo, 3);
    EXPECT_EQ(sprite(run, "lips"), "fspa_lips_dry");
    run.seconds(0.5);  // 3.6 s
    EXPECT_EQ(level(run).taskNo, 4);
    EXPECT_EQ(sprite(run, "lips"), "fspa_lips_healed");
    EXPECT_FALSE(run.active("lipMask"));
    EXPECT_FALSE(run.active("lipTimer"));
    EXPECT_TRUE(run.active("creamJar"));
    EXPECT_TRUE(run.active("creamPar"));
}

// ---- step 5: cream, step 6: the roll, step 7: the rinse ---------------------------------------------

TEST(FaceSpaCream, ADabCountsOnceAndTheLastOneBringsTheRollerAndTheWater) {
    LevelRun run(kScene);
    run.playUntil("Step 5");
    dab(run, "creamJar", {"cream1", "cream1", "cream2", "cream3", "cream4"});
    EXPECT_EQ(level(run).creamNo, 1);
    EXPECT_EQ(level(run).taskNo, 4);
    dab(run, "creamJar", {"cream5"});
    EXPECT_EQ(level(run).taskNo, 5);
    EXPECT_TRUE(run.active("roller"));
    EXPECT_TRUE(run.active("waterBottle"));
    EXPECT_TRUE(run.active("creamMask"));
    EXPECT_TRUE(run.active("maskPar"));
    // The mask starts unseen: it is rolled on.
    EXPECT_FLOAT_EQ(run.component<engine::EraseSurface>("creamMask").progress(), 1);
}

// The walkthrough's steps from the log step starting with `from` up to the one starting with `to`.
json section(const std::string& from, const std::string& to) {
    json steps = json::array();
    bool in = false;
    for (const auto& s : level_test::walkthrough(kScene).steps) {
        const std::string msg = s.op == "log" ? s.json.value("message", "") : "";
        if (!msg.empty() && msg.rfind(to, 0) == 0) break;
        if (!msg.empty() && msg.rfind(from, 0) == 0) in = true;
        if (in) steps.push_back(s.json);
    }
    EXPECT_FALSE(steps.empty()) << from;
    return steps;
}

// The roller pressed at its tip and moved over the top half of the face only.
const json kHalfRoll =
    json::array({{{"do", "drag"},
                  {"from", "@rollerTip"},
                  {"via", json::array({json::array({0, 0}), json::array({-1.9, 3.4}), json::array({1.9, 3.4}),
                                       json::array({1.9, 2.6}), json::array({-1.9, 2.6})})},
                  {"to", json::array({-1.9, 1.8})},
                  {"seconds", 2}}});

TEST(FaceSpaRoll, ARollReleasedEarlyLeavesTheMaskUnfinishedUntilRolledOn) {
    LevelRun run(kScene);
    run.playUntil("Step 6");
    run.play(kHalfRoll);
    run.seconds(1.5);
    EXPECT_EQ(level(run).taskNo, 5);
    const float left = run.component<engine::EraseSurface>("creamMask").progress();
    EXPECT_LT(left, 0.9f);  // some of it is on
    EXPECT_GT(left, 0.2f);  // not enough
    EXPECT_TRUE(run.active("roller"));
    run.play(section("Step 6", "Step 7"));  // the walkthrough's full roll
    EXPECT_EQ(level(run).taskNo, 6);
    EXPECT_FALSE(run.active("roller"));
    EXPECT_FALSE(run.active("creamPar"));
    EXPECT_FALSE(run.active("maskPar"));
    EXPECT_FALSE(run.active("acnePar"));
    EXPECT_TRUE(run.colliderOn("maskSpot"));
}

TEST(FaceSpaRoll, AFingerAloneRollsNothingOnBeforeTheRollerTouchesTheFace) {
    LevelRun run(kScene);
    run.playUntil("Step 6");
    // The finger over the face, the roller left on the table.
    run.play(
        json::array({{{"do", "drag"},
                      {"from", json::array({-2.6, 4.2})},
                      {"via", json::array({json::array({-1.8, 3.2}), json::array({1.8, 3.2}), json::array({1.8, 1.0}),
                                           json::array({-1.8, 1.0}), json::array({-1.8, -0.8})})},
                      {"to", json::array({1.8, -0.8})},
                      {"seconds", 2}}}));
    run.seconds(1.5);
    EXPECT_FLOAT_EQ(run.component<engine::EraseSurface>("creamMask").progress(), 1);
    EXPECT_EQ(level(run).taskNo, 5);
    run.play(section("Step 6", "Step 7"));
    EXPECT_EQ(level(run).taskNo, 6);
}

const json kRinse =
    json::array({{{"do", "drag"}, {"from", "@waterBottle"}, {"to", json::array({-0.45, -1.0})}, {"seconds", 1}}});

TEST(FaceSpaRinse, WaterBeforeTheMaskIsRolledNeitherWashesItNorEndsTheLevel) {
    LevelRun run(kScene);
    run.playUntil("Step 6");
    run.play(kRinse);
    run.seconds(4);
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    EXPECT_FLOAT_EQ(alpha(run, "creamMask"), 1);
    EXPECT_TRUE(run.active("creamMask"));
}

TEST(FaceSpaRinse, TheRinsedMaskEndsTheLevelOnceEvenWhenRinsedTwice) {
    LevelRun run(kScene);
    run.playUntil("Step 7");
    run.play(kRinse);
    run.seconds(1);
    run.play(kRinse);  // a second spray while the first fade runs
    run.seconds(2.5);
    EXPECT_TRUE(run.completed());
    run.seconds(4);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_TRUE(level(run).finished());
    EXPECT_FALSE(run.active("creamMask"));
    EXPECT_EQ(run.stars(), 2);
}

// ---- the session around the level -----------------------------------------------------------------

TEST(FaceSpaSession, TheClockRunningOutFailsTheLevelMidway) {
    LevelRun run(kScene);
    run.playUntil("Step 3");
    run.control().timeToDisplay = 0.5f;
    run.seconds(8);  // past the time-out review's countdown
    EXPECT_TRUE(run.failed());
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(run.stars(), 0);
    // The halted level takes no tool.
    EXPECT_TRUE(SceneControl::gameStatus.get());
}

TEST(FaceSpaSession, CompletionInTheLastSecondsCounts) {
    LevelRun run(kScene);
    run.playUntil("Step 7");
    run.control().timeToDisplay = 4.5f;  // the rinse takes 3 s after the spray lands
    run.play(kRinse);
    run.seconds(3);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failed());
    EXPECT_GT(run.timeLeft(), 0);
    EXPECT_EQ(run.stars(), 2);
}

TEST(FaceSpaSession, ARelaunchMidLevelStartsTheFaceAfresh) {
    LevelRun run(kScene);
    run.playUntil("Step 5");
    ASSERT_EQ(level(run).taskNo, 4);
    run.play(json::array({{{"do", "relaunch"}}}));
    run.frames(1);
    EXPECT_EQ(level(run).taskNo, 0);
    EXPECT_TRUE(run.active("wipe"));
    EXPECT_FALSE(run.active("creamJar"));
    EXPECT_EQ(sprite(run, "lips"), "fspa_lips_dry");
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    // The new session plays through as before.
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
}

}  // namespace
