// The level session around the shipped levels, in the situations players run into: a level
// finished in its last seconds, a pause over a finishing level, the next-level action past the
// last level of the build. Each plays the level's own walkthrough on the shipped scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/draw_list.hpp"
#include "game/flow/scene_control.hpp"
#include "game/flow/setting_manager.hpp"
#include "game/flow/sound_manager.hpp"
#include "level_run.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

// ---- finished in the last seconds -----------------------------------------------------------------

struct LateCase {
    const char* name;
    const char* scene;
    const char* lastStep;  // the walkthrough's log marker of the step that finishes the level
    // On the clock when that step starts: enough for the player's action, not for the flights and
    // delays before the complete panel.
    float secondsLeft;
};
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateFinish : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateFinish, TheCompletionStandsAndNothingIsFailedOrCountedTwice) {
    const LateCase& c = GetParam();
    LevelRun run(c.scene);
    run.playUntil(c.lastStep);
    run.control().timeToDisplay = c.secondsLeft;
    run.play(json::array({{{"do", "log"}, {"message", "the last step, late"}}}));
    const size_t before = run.runner().trace().size();
    run.playFrom(c.lastStep);  // ends on the complete panel with the stars stored
    // Well past the end of a time-out review that may have started.
    run.seconds(9);

    // The review would ask for an MREC when it opened and the completion asks for one: the clock
    // stops at the player's last action, so the review never opens.
    int mrecs = 0;
    const auto trace = run.runner().trace();
    for (size_t i = before; i < trace.size(); ++i)
        mrecs += trace[i].kind == "ad_request" && trace[i].details.value("format", "") == "MRec" &&
                 trace[i].details.value("action", "") == "show";
    EXPECT_EQ(mrecs, 1);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_EQ(run.stars(), 2);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.levelEvents("Fail"), 0);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
    EXPECT_EQ(run.world().store().getInt("LevelNo"), 1);
    EXPECT_TRUE(run.control().ended());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LateFinish,
    ::testing::Values(LateCase{"ToiletFlushWithThreeSecondsLeft", "ToiletClean", "flush", 3.0f},
                      LateCase{"ToiletFlushWithTwoAndAHalfSecondsLeft", "ToiletClean", "flush", 2.5f},
                      LateCase{"WindowLastLayerWithThreeSecondsLeft", "WindowClean", "second window: polish", 3.0f},
                      LateCase{"WindowLastLayerWithTwoSecondsLeft", "WindowClean", "second window: polish", 2.0f}),
    [](const ::testing::TestParamInfo<LateCase>& i) { return std::string(i.param.name); });

// ---- a pause over a finishing level -------------------------------------------------------------

// The interface element a tap at the centre of `id` reaches.
const engine::GameObject* tapTarget(LevelRun& run, const std::string& id) {
    auto* rect = run.object(id).getComponent<engine::RectTransform>();
    const engine::Rect r = rect->canvasRect();
    const engine::Component* hit = run.world().ui().raycast({r.x + r.w / 2, r.y + r.h / 2});
    return hit ? &hit->gameObject() : nullptr;
}

TEST(PauseOverTheEnd, TheCompletionShowsAbovePauseAndResumingDoesNotRestartTheClock) {
    LevelRun run("ToiletClean");
    run.playUntil("flush");
    run.play(json::array({{{"do", "tap"}, {"at", "@flushPress"}}, {{"do", "tap"}, {"at", "@ui/pauseButton"}}}));
    ASSERT_TRUE(run.active("ui/pausePanel"));
    // The flush's delayed completion lands behind the pause panel.
    run.play(json::array({{{"do", "waitUntil"}, {"active", "@ui/lvlComp"}, {"timeout", 6}}}));
    EXPECT_EQ(tapTarget(run, "ui/compNext"), &run.object("ui/compNext"));
    EXPECT_EQ(tapTarget(run, "ui/compReplay"), &run.object("ui/compReplay"));

    // Closing the pause panel (its button or the back key) leaves the ended level halted.
    run.component<SettingManager>("ui").PauseOff();
    EXPECT_FALSE(run.active("ui/pausePanel"));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    run.control().timeToDisplay = 0.5f;  // the clock would run out now if it ran
    run.seconds(10);
    EXPECT_FLOAT_EQ(run.timeLeft(), 0.5f);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_EQ(run.levelEvents("Fail"), 0);
    EXPECT_EQ(run.stars(), 2);
}

TEST(PauseOverTheEnd, PausingARunningLevelStillResumesIt) {
    LevelRun run("ToiletClean");
    run.tap("ui/pauseButton");
    EXPECT_TRUE(SceneControl::gameStatus.get());
    const float left = run.timeLeft();
    run.seconds(1);
    EXPECT_FLOAT_EQ(run.timeLeft(), left);
    run.tap("ui/resumeButton");
    EXPECT_FALSE(SceneControl::gameStatus.get());
    run.seconds(1);
    EXPECT_LT(run.timeLeft(), left - 0.9f);
}

// ---- past the last level of the build --------------------------------------------------------------

struct NextCase {
    const char* name;
    const char* way;  // "next": the complete panel's Next; "skip": the rewarded skip
    int storedNext;   // "NextLvl" when the level starts
    const char* expectedScene;
    int expectedNext;
};
void PrintTo(const NextCase& c, std::ostream* os) { *os << c.name; }

class NextLevel : public ::testing::TestWithParam<NextCase> {};

TEST_P(NextLevel, GoesToTheNextBuiltLevelOrToTheMapAndNeverAsksForAMissingScene) {
    const NextCase& c = GetParam();
    const int stored = c.storedNext;
    // The shipped build cut after WindowClean: the levels after it are still to come, as a remote
    // order or a stored index can still name a scene this build lacks.
    std::vector<std::string> build = level_test::shippedBuild();
    build.erase(std::find(build.begin(), build.end(), "WindowClean") + 1, build.end());
    LevelRun run("WindowClean", build, [stored](engine::World& w) { w.store().setInt("NextLvl", stored); });
    if (std::string(c.way) == "next") {
        run.playWalkthrough();
        run.tap("ui/compNext");
    } else {
        run.control().GrantSkip();  // what the rewarded skip runs once the reward is earned
    }
    run.play(json::array({{{"do", "waitUntil"}, {"scene", c.expectedScene}, {"timeout", 2}}}));
    EXPECT_EQ(run.world().store().getInt("NextLvl"), c.expectedNext);
    EXPECT_EQ(
        run.count("log",
                  [](const json& d) { return d.value("message", "").find("couldn't be loaded") != std::string::npos; }),
        0);
    const int toasts = run.count("toast", [](const json& d) { return d.value("text", "") == "Coming soon!"; });
    EXPECT_EQ(toasts, std::string(c.expectedScene) == "Selection" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, NextLevel,
                         ::testing::Values(NextCase{"NextAfterTheLastBuiltLevel", "next", 2, "Selection", 2},
                                           NextCase{"SkipAfterTheLastBuiltLevel", "skip", 2, "Selection", 2},
                                           NextCase{"NextToABuiltLevel", "next", 0, "PoolClean", 1},
                                           // A stored index on a level still to come.
                                           NextCase{"SkipFromAnIndexOnAMissingLevel", "skip", 7, "Selection", 7}),
                         [](const ::testing::TestParamInfo<NextCase>& i) { return std::string(i.param.name); });

// ---- a level opened directly ----------------------------------------------------------------------

class OpenedDirectly : public ::testing::TestWithParam<const char*> {};

TEST_P(OpenedDirectly, TheLevelHasTheSharedSoundsAndKeepsOneCopyOfThem) {
    LevelRun run(GetParam());
    SoundManager* sound = SoundManager::instance;
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->gameObject().survivesSceneLoads());
    ASSERT_NE(sound->btnCk, nullptr);
    ASSERT_NE(sound->comp, nullptr);

    // A button click sounds.
    run.tap("ui/pauseButton");
    EXPECT_EQ(run.count("click", [](const json& d) { return d.value("played", false); }), 1);
    EXPECT_TRUE(sound->btnCk->isPlaying());
    run.tap("ui/resumeButton");

    // The completion plays its clip.
    run.control().LevelComplete();
    EXPECT_EQ(run.control().panelAud->clip, sound->comp);
    EXPECT_TRUE(run.control().panelAud->isPlaying());

    // Playing the level again keeps the same single copy.
    run.tap("ui/compReplay");
    run.frames(2);
    EXPECT_EQ(SoundManager::instance.get(), sound);
    int copies = 0;
    for (auto* o : run.world().objects())
        if (o->getComponent<SoundManager>() && !o->isDestroyed()) ++copies;
    EXPECT_EQ(copies, 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, OpenedDirectly, ::testing::Values("ToiletClean", "PoolClean", "WindowClean"));

// ---- a tool let go under an interface button ----------------------------------------------------------

struct DropCase {
    const char* name;
    const char* scene;
    const char* tool;
    const char* button;
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DropUnderButton : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropUnderButton, TheToolComesBackIntoReachAndTheNextPressPicksItUp) {
    const DropCase& c = GetParam();
    LevelRun run(c.scene);
    const std::string tool = std::string("@") + c.tool;
    run.play(json::array({{{"do", "drag"}, {"from", tool}, {"to", std::string("@ui/") + c.button}, {"seconds", 0.5}},
                          {{"do", "wait"}, {"seconds", 0.5}}}));
    // Where the tool now lies, the interface takes no press.
    engine::World& w = run.world();
    const engine::Vec3 at = run.object(c.tool).transform().position();
    const engine::Vec2 canvas = w.ui().screenToCanvas(w.camera().worldToScreen(at), w.camera().screenSize());
    EXPECT_EQ(w.ui().raycast(canvas), nullptr) << at.x << "," << at.y;

    // A press on the tool drags it again, and no button got the press.
    run.play(json::array({{{"do", "drag"}, {"from", tool}, {"to", json::array({0.0, -5.0})}, {"seconds", 0.4}}}));
    const engine::Vec3 after = run.object(c.tool).transform().position();
    EXPECT_NEAR(after.x, 0, 0.05);
    EXPECT_NEAR(after.y, -5, 0.05);
    EXPECT_EQ(run.count("ad_request", [](const json& d) { return d.value("format", "") == "Rewarded"; }), 0);
    EXPECT_FALSE(run.active("ui/hintPanel"));
}

INSTANTIATE_TEST_SUITE_P(Tools, DropUnderButton,
                         ::testing::Values(DropCase{"ToiletLiquidOnHint", "ToiletClean", "liquid", "hintButton"},
                                           DropCase{"ToiletLiquidOnSkip", "ToiletClean", "liquid", "skipButton"},
                                           DropCase{"WindowSprayOnHint", "WindowClean", "spray1", "hintButton"},
                                           DropCase{"WindowSprayOnSkip", "WindowClean", "spray1", "skipButton"}),
                         [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

// ---- what the player reads -------------------------------------------------------------------------

TEST(LevelHints, EachLevelsHintPanelShowsItsOwnHint) {
    std::map<std::string, std::string> hints;
    for (const char* scene : {"ToiletClean", "PoolClean", "WindowClean"}) {
        LevelRun run(scene);
        hints[scene] = run.component<engine::Text>("ui/hintText").text;
        EXPECT_NE(hints[scene], "Drag each tool onto the dirty spots.") << scene << " shows the prefab's generic hint";
    }
    EXPECT_NE(hints["ToiletClean"], hints["PoolClean"]);
    EXPECT_NE(hints["PoolClean"], hints["WindowClean"]);
    EXPECT_NE(hints["ToiletClean"], hints["WindowClean"]);
    // The pool is played by taps where the hand points.
    EXPECT_EQ(hints["PoolClean"].rfind("Tap", 0), 0u) << hints["PoolClean"];
    EXPECT_NE(hints["ToiletClean"].find("flush"), std::string::npos) << hints["ToiletClean"];
}

TEST(LevelTimer, ShowsZeroOnceTheTimeHasRunOut) {
    LevelRun run("ToiletClean");
    run.control().timeToDisplay = 0.01f;
    run.frames(3);
    ASSERT_TRUE(run.active("ui/timeReview"));
    EXPECT_EQ(run.component<engine::Text>("ui/timerText").text, "00:00");
}

TEST(LevelCelebration, TheParticlesDrawAboveTheCompletePanelsDimming) {
    LevelRun run("ToiletClean");
    run.control().LevelComplete();
    run.seconds(0.7);  // the party starts half a second after the completion
    const engine::DrawList& list = engine::buildDrawList(run.world());
    const engine::Component* dim = run.object("ui/lvlComp").getComponent<engine::Image>();
    const engine::Component* card = run.object("ui/compCard").getComponent<engine::Image>();
    long dimAt = -1, cardAt = -1, firstParticle = -1;
    int particles = 0;
    for (size_t i = 0; i < list.items.size(); ++i) {
        const engine::DrawItem& item = list.items[i];
        if (item.source == dim) dimAt = static_cast<long>(i);
        if (item.source == card) cardAt = static_cast<long>(i);
        const engine::GameObject& o = item.source->gameObject();
        if (item.kind == engine::DrawKind::Particle &&
            (&o == &run.object("ui/finalPar") || &o == &run.object("ui/finalPar1"))) {
            ++particles;
            if (firstParticle < 0) firstParticle = static_cast<long>(i);
        }
    }
    ASSERT_GE(dimAt, 0);
    ASSERT_GT(particles, 0);
    EXPECT_GT(firstParticle, dimAt);
    EXPECT_GT(firstParticle, cardAt);
}

}  // namespace
