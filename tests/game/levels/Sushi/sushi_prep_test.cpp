// The sushi level's first phase on the shipped scene: one collider on at a time, each object acts
// once, the washing and boiling run their animations before the next object is offered, the peel
// must come off before the knife, the fish skips the peeler, and the last cut hands over to the
// roll phase.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "engine/render/render.hpp"
#include "game/levels/Sushi/sushi_vegi.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

// Drives the shipped scene through LevelRun and reads back colliders, active objects, positions,
// sprites and sound counts at chosen moments. Each test builds its own run, and the later ones use
// playUntil to start from a labelled step, so they rely on the earlier steps still working. Many
// checks come in pairs around a short wait, one just before a change is due and one just after,
// which pins its timing from both sides. The JSON helpers only build steps; nothing happens until
// run.play receives them.
constexpr float kEps = 1e-3f;

SushiVegi& prep(LevelRun& run) { return run.component<SushiVegi>("prep"); }

float alpha(LevelRun& run, const std::string& id) { return run.component<engine::SpriteRenderer>(id).color.a; }

// A renderer without a sprite gives an empty name, so a comparison fails with a readable message
// instead of dereferencing null.
std::string spriteOf(LevelRun& run, const std::string& id) {
    const engine::Sprite* s = run.component<engine::SpriteRenderer>(id).sprite;
    return s ? s->name : "";
}

// Compares x and y only; the z that callers pass is never checked. The id is printed with a
// failure, since the line number here is the same for every caller.
void expectAt(LevelRun& run, const std::string& id, engine::Vec3 at) {
    const engine::Vec3 p = run.object(id).transform().position();
    EXPECT_NEAR(p.x, at.x, kEps) << id;
    EXPECT_NEAR(p.y, at.y, kEps) << id;
}

// The peeler's blade above where it is held (its working end, grown as it is while dragged).
constexpr double kBlade = 0.77;

// Runs the peeler's blade along the ingredient on the board, from `fromX` to `toX`, and puts the
// peeler back where it rests.
json peelDrag(float fromX, float toX) {
    // The drag moves the held point, so each height is the wanted blade height less kBlade: a
    // blade at -0.62 needs the finger at -0.62 - 0.77 = -1.39. The other two rows come out at
    // -1.55 and -1.43.
    const double y[] = {-0.62 - kBlade, -0.78 - kBlade, -0.66 - kBlade};
    // Three passes in one unbroken drag: out along the first row, back along the second, out again
    // along the third, then down to the rest point.
    return json::array({{{"do", "drag"},
                         {"from", "@peeler"},
                         {"via", {{fromX, y[0]}, {toX, y[0]}, {toX, y[1]}, {fromX, y[1]}, {fromX, y[2]}, {toX, y[2]}}},
                         {"to", {-1.0, -2.75}},
                         {"seconds", 2.5}}});
}

json tapThenWait(const std::string& id, double seconds) {
    return json::array({{{"do", "tap"}, {"at", "@" + id}}, {{"do", "wait"}, {"seconds", seconds}}});
}

TEST(SushiPrep, StartsWithOnlyTheRiceBowlToActOn) {
    LevelRun run("Sushi");
    EXPECT_TRUE(run.colliderOn("riceBowl"));
    for (const char* id :
         {"sink", "boiler", "plateCarrot", "plateCucumber", "plateFish", "carrot", "cucumber", "fish", "peeler"})
        EXPECT_FALSE(run.colliderOn(id)) << id;
    EXPECT_FALSE(run.object("roll").activeSelf());
    EXPECT_FALSE(run.active("peelerSet"));
    EXPECT_FALSE(run.active("knifeSet"));
    EXPECT_EQ(prep(run).cutNo, 0);
    EXPECT_EQ(spriteOf(run, "background"), "sushi_bg_kitchen");
    // A hand points at the one thing to act on.
    EXPECT_TRUE(run.active("riceHand"));
    for (const char* id : {"sinkHand", "boilerHand", "plateCarrotHand", "plateCucumberHand", "plateFishHand"})
        EXPECT_FALSE(run.active(id)) << id;
}

TEST(SushiPrep, ObjectsActedOnBeforeTheirTurnDoNothing) {
    LevelRun run("Sushi");
    // Copies taken by value before the taps, so they keep the starting positions while the scene
    // runs on.
    const engine::Vec3 cover = run.object("boilerCover").transform().localPosition();
    const engine::Vec3 carrot = run.object("carrot").transform().position();
    for (const char* id : {"sink", "boiler", "plateCarrot", "fish"}) run.tap(id);
    // Longer than the washing (about 2 s) and the boiling (under 3 s) take, so an effect wrongly
    // started by a tap would have shown by now.
    run.seconds(3.5);
    EXPECT_FALSE(run.active("sinkWater"));
    EXPECT_FLOAT_EQ(alpha(run, "riceWater"), 0);
    EXPECT_EQ(run.object("boilerCover").transform().localPosition(), cover);
    EXPECT_EQ(run.object("carrot").transform().position(), carrot);
    EXPECT_FALSE(run.active("knifeSet"));
    EXPECT_EQ(run.plays("coverSound") + run.plays("tapSound"), 0);
    // The level still starts where it should.
    EXPECT_TRUE(run.colliderOn("riceBowl"));
}

TEST(SushiPrep, ASecondTapOnTheBowlDoesNothing) {
    LevelRun run("Sushi");
    run.tap("riceBowl");
    // Comes while the bowl is still on its way; if it counted, bowlSound would have played twice.
    run.tap("riceBowl");
    run.seconds(0.8);
    EXPECT_EQ(run.plays("bowlSound"), 1);
    EXPECT_FALSE(run.colliderOn("riceBowl"));
    expectAt(run, "riceBowl", {1.5f, -0.75f, 0});
    EXPECT_NEAR(run.object("riceBowl").transform().localScale().x, 1.3f, kEps);
    EXPECT_TRUE(run.colliderOn("sink"));
    EXPECT_FALSE(run.active("riceHand"));
    EXPECT_TRUE(run.active("sinkHand"));
}

TEST(SushiPrep, TheSinkIsOfferedOnlyOnceTheBowlHasLanded) {
    LevelRun run("Sushi");
    run.tap("riceBowl");
    // With the next wait this brackets the landing: not yet at 0.6 s, done by 0.75 s.
    run.seconds(0.6);
    EXPECT_FALSE(run.colliderOn("sink"));
    run.seconds(0.15);
    EXPECT_TRUE(run.colliderOn("sink"));
}

TEST(SushiPrep, WashingRunsTwoSecondsBeforeTheBoilerIsOffered) {
    LevelRun run("Sushi");
    run.playUntil("Step 2");
    run.tap("sink");
    run.seconds(1.0);
    EXPECT_TRUE(run.active("sinkWater"));
    // Strictly between 0 and 1 halfway through, so the water must fade in gradually rather than
    // switch on.
    EXPECT_GT(alpha(run, "riceWater"), 0);
    EXPECT_LT(alpha(run, "riceWater"), 1);
    // 1.85 s after the tap the wash still runs; the 0.2 s below carries it to 2.05 s, past the
    // end.
    run.seconds(0.85);
    EXPECT_FALSE(run.colliderOn("boiler"));
    EXPECT_TRUE(run.active("sinkWater"));
    run.seconds(0.2);
    EXPECT_TRUE(run.colliderOn("boiler"));
    EXPECT_FALSE(run.active("sinkWater"));
    EXPECT_FLOAT_EQ(alpha(run, "riceWater"), 1);
    EXPECT_FALSE(run.colliderOn("sink"));
}

TEST(SushiPrep, BoilingEndsWithTheLidBackAndTheCarrotPlateOffered) {
    LevelRun run("Sushi");
    run.playUntil("Step 3");
    run.tap("boiler");
    run.seconds(0.4);
    // The lid is lifted aside and leans over while the bowl comes up.
    EXPECT_NEAR(run.object("boilerCover").transform().localEulerAngles().z, -70, 0.5f);
    // 0.4 + 2.35 = 2.75 s, just short of the end of the boiling; the next wait reaches 2.95 s.
    run.seconds(2.35);
    EXPECT_FALSE(run.colliderOn("plateCarrot"));
    run.seconds(0.2);
    EXPECT_TRUE(run.colliderOn("plateCarrot"));
    EXPECT_FALSE(run.colliderOn("plateCucumber"));
    EXPECT_FALSE(run.colliderOn("plateFish"));
    EXPECT_FALSE(run.colliderOn("boiler"));
    // The lid is checked in its parent's space, whereas expectAt below reads the bowl's world
    // position.
    const engine::Transform& cover = run.object("boilerCover").transform();
    EXPECT_NEAR(cover.localPosition().x, -0.1f, kEps);
    EXPECT_NEAR(cover.localPosition().y, 0.7f, kEps);
    EXPECT_NEAR(cover.localEulerAngles().z, 0, kEps);
    const engine::Transform& bowl = run.object("riceBowl").transform();
    expectAt(run, "riceBowl", {-2.25f, 5.5f, 0});
    EXPECT_NEAR(bowl.localScale().x, 0.7f, kEps);
    EXPECT_NEAR(bowl.localEulerAngles().x, 55, kEps);
    EXPECT_EQ(run.plays("coverSound"), 2);
    EXPECT_EQ(run.plays("bowlSound"), 2);
}

TEST(SushiPeel, ARubReleasedEarlyKeepsTheKnifeAwayUntilThePeelIsOff) {
    LevelRun run("Sushi");
    run.playUntil("Step 4");
    run.play(tapThenWait("plateCarrot", 0.6));
    expectAt(run, "carrot", {-2, -0.7f, 0});
    EXPECT_TRUE(run.active("peelerSet"));
    EXPECT_TRUE(run.colliderOn("peeler"));
    EXPECT_TRUE(run.active("peelerHand"));
    EXPECT_FALSE(run.active("plateCarrotHand"));
    EXPECT_FALSE(run.colliderOn("board"));

    // Half the carrot, then the finger lifts.
    run.play(peelDrag(-3.25f, -2.3f));
    // Leaves time for the knife to appear if the partial rub were wrongly taken as finished.
    run.seconds(1);
    // This rub spans 0.95 of the 2.5 units that the full one below covers, so the result must be
    // partial. The bounds are wide because the exact share depends on the shape of the blade and
    // the peel.
    const float part = run.component<engine::EraseSurface>("carrotPeel").progress();
    EXPECT_GT(part, 0.1f);
    EXPECT_LT(part, 0.85f);
    EXPECT_FALSE(run.active("knifeSet"));
    EXPECT_TRUE(run.active("peelerSet"));
    EXPECT_FALSE(run.colliderOn("carrot"));
    // Taking the peeler counted once: its collider is off, and rubbing goes on without it.
    EXPECT_FALSE(run.colliderOn("peeler"));
    EXPECT_FALSE(run.active("peelerHand"));
    // The cucumber on its plate was not chosen: its skin cannot be rubbed yet.
    EXPECT_FLOAT_EQ(run.component<engine::EraseSurface>("cucumberPeel").progress(), 0);

    run.play(peelDrag(-3.25f, -0.75f));
    run.seconds(1.2);
    EXPECT_TRUE(run.active("knifeSet"));
    EXPECT_FALSE(run.active("peelerSet"));
    EXPECT_TRUE(run.colliderOn("carrot"));
    EXPECT_FLOAT_EQ(run.component<engine::EraseSurface>("carrotPeel").progress(), 1);
}

TEST(SushiCut, TheCarrotTurnsToSticksAfterTheKnifeAndTheCucumberIsOfferedNext) {
    LevelRun run("Sushi");
    run.playUntil("Step 4");
    run.play(tapThenWait("plateCarrot", 0.6));
    run.play(peelDrag(-3.25f, -0.75f));
    // The carrot's collider stays off until the knife is out, so a tap before this would be lost.
    run.play(json::array({{{"do", "waitUntil"}, {"active", "@knifeSet"}, {"timeout", 2}}}));
    run.tap("carrot");
    EXPECT_TRUE(run.component<engine::Animator>("knife").isPlaying());
    EXPECT_FALSE(run.colliderOn("carrot"));
    // The picture changes between 1.9 s and 2.05 s after the tap, when the knife goes away.
    run.seconds(1.9);
    EXPECT_EQ(spriteOf(run, "carrot"), "sushi_carrot");
    run.seconds(0.15);
    EXPECT_EQ(spriteOf(run, "carrot"), "sushi_carrot_cut");
    EXPECT_FALSE(run.active("knifeSet"));
    // Now 2.85 s after the tap: the sticks are already showing, but the cut is not counted until
    // they have left the board, by 3.05 s.
    run.seconds(0.8);
    EXPECT_EQ(prep(run).cutNo, 0);
    EXPECT_FALSE(run.colliderOn("plateCucumber"));
    run.seconds(0.2);
    EXPECT_EQ(prep(run).cutNo, 1);
    EXPECT_TRUE(run.colliderOn("plateCucumber"));
    EXPECT_FALSE(run.colliderOn("plateFish"));
    expectAt(run, "carrot", {-2.5f, -6, 0});
    EXPECT_EQ(run.plays("cutSwipSound"), 1);
    // The knife chops audibly on the board.
    EXPECT_GE(run.plays("knife"), 4);
}

TEST(SushiCut, TheFishSkipsThePeelerAndIsCutAtOnce) {
    LevelRun run("Sushi");
    run.playUntil("Step 6");
    // The same tap and wait that bring the carrot to the board with the peeler; here the knife
    // must be out straight away.
    run.play(tapThenWait("plateFish", 0.6));
    EXPECT_TRUE(run.active("knifeSet"));
    EXPECT_FALSE(run.active("peelerSet"));
    EXPECT_TRUE(run.colliderOn("fish"));
    EXPECT_FALSE(run.colliderOn("peeler"));
    expectAt(run, "fish", {-2, -0.7f, 0});
}

TEST(SushiCut, TheLastCutHandsOverToTheRollPhase) {
    LevelRun run("Sushi");
    run.playUntil("Step 6");
    run.play(tapThenWait("plateFish", 0.6));
    run.tap("fish");
    // The hand-over falls between 3.9 s and 4.1 s after the tap, with the fish already off the
    // board.
    run.seconds(3.9);
    EXPECT_FALSE(run.object("roll").activeSelf());
    EXPECT_EQ(spriteOf(run, "background"), "sushi_bg_kitchen");
    expectAt(run, "fish", {2.7f, -6, 0});
    run.seconds(0.2);
    EXPECT_TRUE(run.active("roll"));
    EXPECT_FALSE(run.object("prep").activeSelf());
    EXPECT_EQ(spriteOf(run, "background"), "sushi_bg_roll");
    EXPECT_TRUE(run.active("promptSheet"));
    EXPECT_EQ(run.component<engine::Image>("ui/hintHand").sprite->name, "sushi_hint_roll");
    // Stays at 2, not 3: the carrot and the cucumber each raised it by one, while the last cut
    // opens the roll phase instead.
    EXPECT_EQ(prep(run).cutNo, 2);
    // Ending this phase must not finish the level.
    EXPECT_EQ(run.levelEvents("Complete"), 0);
}

}  // namespace
