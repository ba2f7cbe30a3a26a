/*
 * Plays a level session of the fixture game headlessly and checks what SceneControl does with the
 * clock, the panels, the stored progress, ads and analytics. A test launches with startLevel,
 * drives the game with JSON steps through play or by stepping frames, and then reads three places:
 * the scene objects, the key-value store and the runner's trace. mark and since cut the trace, so
 * that a check sees just the events of the action under test. The flag SceneControl::gameStatus
 * runs through all of it: true means the session is halted, false that its clock runs. The later
 * fixtures build on the first one and open its protected helpers to the lambdas of their parameter
 * tables, which bring a session into a given state before the common checks.
 */
#include "game/flow/scene_control.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/particles.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "game/flow/data_handler.hpp"
#include "game/flow/sound_manager.hpp"
#include "session_fixture.hpp"

using nlohmann::json;
using session_test::storeWrites;

namespace {

// A level session in the fixture level "TestLevel" (30 s limit), started from the boot scene.
class SessionTest : public ::testing::Test {
protected:
    // The types are registered before a runner exists, since startLevel loads scenes that are
    // built from them. Turning the stderr log off does not hide warnings from the tests: they are
    // counted from the trace.
    void SetUp() override {
        session_test::registerAll();
        engine::setLogToStderr(false);
    }
    // The stderr switch is global to the process, so it is put back for the tests that run after
    // this one.
    void TearDown() override { engine::setLogToStderr(true); }

    // Launches and waits until the level's session has started. `beforeStart` runs on the new
    // world before the boot scene loads (to seed the store).
    void startLevel(std::function<void(engine::World&)> beforeStart = {}) {
        // Calling this twice in one test is allowed and starts over with another runner. mark_ is
        // not reset, so mark() must be called again before since() is used on the new run.
        auto o = session_test::options();
        // The launch hook may run again on a relaunch, and seeding then would overwrite the
        // progress that the relaunch is meant to find. The flag lives on the heap because
        // std::function copies its target: with a shared_ptr, all copies of the lambda see the
        // same "already seeded" state.
        if (beforeStart)
            o.onLaunch = [beforeStart, first = std::make_shared<bool>(true)](engine::World& w) {
                if (*first) beforeStart(w);
                *first = false;
            };
        // The new runner is built before the assignment destroys the old one, and the old world
        // goes with the old runner. Pointers or references taken from the earlier world must not
        // be used after this.
        runner = std::make_unique<engine::ScenarioRunner>(o);
        // The scene wait ends once TestLevel is the active scene; the extra frame lets the
        // session's own start finish, because tests read its label, store writes and ads right
        // after this call.
        play({{{"do", "waitUntil"}, {"scene", "TestLevel"}, {"timeout", 2}}, {{"do", "wait"}, {"frames", 1}}});
    }
    // A failed ASSERT leaves just this helper, not the test that called it. The test goes on after
    // a failed script, so the first reported error is the one to read.
    void play(const json& steps) {
        const engine::ScenarioResult r = runner->run(session_test::script(steps));
        ASSERT_TRUE(r.ok) << r.error;
    }
    // Marks the trace so later checks see only what follows.
    void mark() { mark_ = runner->trace().size(); }
    // Gives a copy of the trace from the mark to its end. The mark is clamped to the length, so a
    // trace shorter than the mark gives an empty list instead of an iterator past the end.
    std::vector<engine::TraceEntry> since() const {
        auto all = runner->trace();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end()};
    }
    // Asked from the runner at each use rather than kept, because a relaunch or a second
    // startLevel can put another world in its place.
    engine::World& world() { return runner->world(); }
    engine::KeyValueStore& store() { return world().store(); }
    // Searches the world at each call, since a scene load replaces the session object. Do not hold
    // the reference over a replay, a next level or a relaunch. A missing object throws, which
    // fails the test with a message instead of a null access.
    SceneControl& control() {
        auto* c = world().findObjectOfType<SceneControl>();
        if (!c) throw std::runtime_error("no SceneControl");
        return *c;
    }
    engine::GameObject* obj(const std::string& id) { return world().findById(id); }
    // False covers two states: the object is inactive, itself or through a parent, or the scene
    // has no such object at all.
    bool shown(const std::string& id) {
        auto* o = obj(id);
        return o && o->activeInHierarchy();
    }
    // Needs an object with that id and a Text on it; neither pointer is checked.
    std::string text(const std::string& id) { return obj(id)->getComponent<engine::Text>()->text; }

    // The "GameData" events of the trace slice, as their parameter lists.
    static std::vector<json> gameData(const std::vector<engine::TraceEntry>& t) {
        std::vector<json> out;
        for (const auto& e : t)
            if (e.kind == "analytics" && e.details.value("event", "") == "GameData") out.push_back(e.details["params"]);
        return out;
    }
    // Ad requests as "Format action placement".
    static std::vector<std::string> ads(const std::vector<engine::TraceEntry>& t) {
        // Kept in trace order, so tests can compare the whole sequence or look at the last
        // request. An entry with format "Rewarded", action "show" and placement "Hint" becomes
        // "Rewarded show Hint"; one without a placement stays at two words, as "MRec destroy".
        std::vector<std::string> out;
        for (const auto& e : t)
            if (e.kind == "ad_request") {
                std::string s = e.details.value("format", "") + " " + e.details.value("action", "");
                if (e.details.contains("placement")) s += " " + e.details["placement"].get<std::string>();
                out.push_back(s);
            }
        return out;
    }
    // Durations in milliseconds in the order they happened, so one comparison checks both how
    // often and how long the device vibrated.
    static std::vector<int64_t> vibrations(const std::vector<engine::TraceEntry>& t) {
        std::vector<int64_t> out;
        for (const auto& e : t)
            if (e.kind == "vibrate") out.push_back(e.details["ms"].get<int64_t>());
        return out;
    }
    static size_t clicks(const std::vector<engine::TraceEntry>& t) { return session_test::ofKind(t, "click").size(); }
    // The parameter list expected for one analytics event: level(2, "Start") gives ["New",
    // "Level2", "TestLevel", "Start"]. The number is the running level count, not the position in
    // the scene list.
    static json level(int lvlNo, const std::string& action, const std::string& scene = "TestLevel") {
        return json::array({"New", "Level" + std::to_string(lvlNo), scene, action});
    }

    // Runs the clock out and waits for the time-out panel: the next frame takes the time below
    // zero by part of a frame, the one after times out.
    void timeOut() {
        // 0.01 s is less than one frame of 1/60 s (about 0.0167 s), so the first subtraction
        // leaves about -0.007 s.
        control().timeToDisplay = 0.01f;
        play({{{"do", "waitUntil"}, {"active", "@ui/timeReview"}, {"timeout", 1}}});
    }
    // Runs the clock out and lets the review countdown end in failure.
    void fail() {
        timeOut();
        // The countdown takes five steps of 1.2 s, 6 s in all, so a limit of 7 s leaves room for
        // it without hiding a countdown that runs much too long.
        play({{{"do", "waitUntil"}, {"active", "@ui/lvlFail"}, {"timeout", 7}}});
    }
    // In TestLevel the tap on the dirt completes the level without a delay, so callers check the
    // panel and the store right after it. In TestLevelB the same tap completes one second later.
    void complete() { play({{{"do", "tap"}, {"at", "@dirt"}}}); }

    // Owns the world that the helpers above reach into.
    std::unique_ptr<engine::ScenarioRunner> runner;
    // Index of the first trace entry that since() returns; 0 means the whole trace.
    size_t mark_ = 0;
};

// ---- session start -------------------------------------------------------------------------------

TEST_F(SessionTest, FirstStartCreatesTheCountersSendsStartAndAsksForTheBanner) {
    startLevel();
    const auto t = runner->trace();
    // The lists hold the writes of a key in order, so these checks fail on a second write as well
    // as on a wrong value: each counter is created exactly once.
    EXPECT_EQ(storeWrites(t, "Level"), std::vector<json>{1});
    EXPECT_EQ(storeWrites(t, "firstAd"), std::vector<json>{1});
    EXPECT_EQ(storeWrites(t, "LvlNo"), std::vector<json>{1});
    EXPECT_EQ(storeWrites(t, "TestLevel"), std::vector<json>{1});
    EXPECT_EQ(storeWrites(t, "NextLvl"), std::vector<json>{0});
    EXPECT_EQ(text("ui/levelLabel"), "Level 1");
    EXPECT_EQ(gameData(t), std::vector<json>{level(1, "Start")});
    EXPECT_EQ(ads(t), (std::vector<std::string>{"MRec destroy", "Banner show"}));
    EXPECT_FALSE(world().input().multiTouchEnabled());
    EXPECT_FALSE(SceneControl::gameStatus.get());
    EXPECT_TRUE(world().scenes().activeSceneName() == "TestLevel");
}

TEST_F(SessionTest, StartKeepsAStoredLevelNumberAndCountsTheSession) {
    // The seed goes in before the boot scene loads, so the session finds the keys at its start.
    // LvlNo stays at 7 and is what the label and the event show, while Level goes from 3 to 4
    // because it counts started sessions.
    startLevel([](engine::World& w) {
        w.store().setInt("LvlNo", 7);
        w.store().setInt("Level", 3);
    });
    EXPECT_EQ(store().getInt("LvlNo"), 7);
    EXPECT_EQ(store().getInt("Level"), 4);
    EXPECT_EQ(text("ui/levelLabel"), "Level 7");
    EXPECT_EQ(gameData(runner->trace()), std::vector<json>{level(7, "Start")});
}

// ---- countdown and the low-time warning -------------------------------------------------------

TEST_F(SessionTest, CountdownShowsMinutesAndSecondsAndStopsWhileHalted) {
    startLevel();
    // One frame leaves about 75.48 s, shown as 01:15. The 30 halted frames take nothing off, and
    // 60 running frames then bring it to about 74.48 s, shown as 01:14.
    control().timeToDisplay = 75.5f;
    runner->stepFrames(1);
    EXPECT_EQ(text("ui/timerText"), "01:15");
    SceneControl::gameStatus = true;
    runner->stepFrames(30);
    EXPECT_FLOAT_EQ(control().timeToDisplay, 75.5f - 1.0f / 60.0f);
    SceneControl::gameStatus = false;
    runner->stepFrames(60);
    EXPECT_EQ(text("ui/timerText"), "01:14");
}

TEST(SceneControlFormat, TwoDigitsEachAndZeroOnceTheTimeHasRunOut) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // Fractions are cut off, not rounded: 59.98 stays at 00:59, and 125.2 is two minutes and 5 s.
    // Anything below zero shows as zero. The huge value shows an upper limit of 1,000,000 s, since
    // 16666 x 60 + 40 = 1,000,000; it also shows that minutes can take more than two digits.
    for (const Case c :
         {Case{0, "00:00"}, Case{9.99f, "00:09"}, Case{59.98f, "00:59"}, Case{60, "01:00"}, Case{125.2f, "02:05"},
          Case{-0.01f, "00:00"}, Case{-75, "00:00"}, Case{1e30f, "16666:40"}, Case{-1e30f, "00:00"}}) {
        // The seconds are streamed so that a failure names its row, as the loop gives no other
        // hint.
        EXPECT_EQ(SceneControl::FormatTime(c.seconds), c.shown) << c.seconds;
    }
}

TEST_F(SessionTest, WarningFiresOnTheFrameBelowTenSecondsAndOnlyOnce) {
    startLevel();
    control().timeToDisplay = 10.51f;  // 30 frames later 10.01 s, 31 frames later 9.99 s
    mark();
    runner->stepFrames(30);
    EXPECT_FALSE(control().timer);
    EXPECT_TRUE(vibrations(since()).empty());
    EXPECT_EQ(text("ui/timerText"), "00:10");
    runner->stepFrames(1);
    // The flag is up from the frame that first falls below ten seconds, together with the sound
    // and the two pulsing animations.
    EXPECT_TRUE(control().timer);
    EXPECT_EQ(text("ui/timerText"), "00:09");
    EXPECT_TRUE(control().timeAud->isPlaying());
    EXPECT_TRUE(control().hintScl->enabled());
    EXPECT_TRUE(control().timeScl->enabled());
    // Two more seconds pass below the limit, and the list must still hold a single 50 ms entry: a
    // warning repeated per frame or per second would add more.
    runner->stepFrames(120);
    EXPECT_EQ(vibrations(since()), std::vector<int64_t>{50});
}

TEST_F(SessionTest, TimeExactlyZeroTimesOutOnlyAfterTheNextSubtraction) {
    startLevel();
    // Zero itself does not count as run out. The first frame takes the time below zero and still
    // shows no panel; the second finds it below zero and opens the review.
    control().timeToDisplay = 0;
    runner->stepFrames(1);
    EXPECT_LT(control().timeToDisplay, 0);
    EXPECT_FALSE(shown("ui/timeReview"));
    EXPECT_EQ(text("ui/timerText"), "00:00");
    // Set between the two frames, so that the ad request checked below can only come from the
    // frame that opened the review.
    mark();
    runner->stepFrames(1);
    EXPECT_TRUE(shown("ui/timeReview"));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_EQ(text("ui/reviewTimeText"), "(5)");
    EXPECT_EQ(ads(since()), std::vector<std::string>{"MRec show"});
    EXPECT_EQ(text("ui/timerText"), "00:00");  // the label keeps its last text under the panel
}

TEST_F(SessionTest, TheDelayedTimeOutCheckDoesNothingWhileTimeRemains) {
    startLevel();
    // After 121 s there are still about 379 s left, so nothing that runs in the meantime may end
    // the session.
    control().timeToDisplay = 500;
    runner->stepSeconds(121);
    EXPECT_FALSE(shown("ui/timeReview"));
    EXPECT_FALSE(SceneControl::gameStatus.get());
}

// ---- time-out review, failure and extra time ----------------------------------------------------

TEST_F(SessionTest, ReviewCountsDownInStepsOfOnePointTwoSecondsThenTheLevelFails) {
    startLevel();
    timeOut();
    mark();
    std::vector<std::string> labels{text("ui/reviewTimeText")};
    for (int step = 0; step < 4; ++step) {
        // At 60 frames per second, four rounds walk the label from (5) to (1). The fifth round,
        // after the loop, ends the last step and with it the review, 6 s after it began.
        runner->stepFrames(72);  // 1.2 s
        labels.push_back(text("ui/reviewTimeText"));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"(5)", "(4)", "(3)", "(2)", "(1)"}));
    EXPECT_FALSE(shown("ui/lvlFail"));
    runner->stepFrames(72);
    EXPECT_TRUE(shown("ui/lvlFail"));
    EXPECT_FALSE(shown("ui/timeReview"));
    const auto t = since();
    EXPECT_EQ(storeWrites(t, "TestLevelstar"), std::vector<json>{0});
    EXPECT_EQ(gameData(t), std::vector<json>{level(1, "Fail")});
    // A failure moves the running level count on just as a completion does. Replay from the failed
    // panel takes this step back, which the replay tests further down check.
    EXPECT_EQ(storeWrites(t, "LvlNo"), std::vector<json>{2});
    EXPECT_FALSE(control().timeAud->isPlaying());
    ASSERT_NE(SoundManager::instance.get(), nullptr);
    EXPECT_EQ(control().panelAud->clip, SoundManager::instance.get()->fail);
    EXPECT_TRUE(control().panelAud->isPlaying());
    runner->stepSeconds(2.1);
    // After the fill animation the star on the failed panel is half full, whereas the one on the
    // completion panel ends at 1.0.
    EXPECT_FLOAT_EQ(obj("ui/failStar")->getComponent<engine::Image>()->fillAmount, 0.5f);
}

TEST_F(SessionTest, ExtraTimeInTheLastCountdownStepResumesWithFiftyNineSecondsAndTwoStars) {
    startLevel();
    timeOut();
    // Waiting for "(1)" and one second more uses up most of the last 1.2 s step. The reward lands
    // with about 0.2 s left, where a countdown that was not stopped would fail the level almost at
    // once.
    play({{{"do", "waitUntil"}, {"field", "@ui/reviewTimeText:Text.text"}, {"equals", "(1)"}, {"timeout", 6}},
          {{"do", "wait"}, {"seconds", 1}}});
    mark();
    play({{{"do", "tap"}, {"at", "@ui/extraTimeButton"}}});
    EXPECT_EQ(ads(since()), std::vector<std::string>{"Rewarded show TimeReview"});
    EXPECT_TRUE(shown("ui/timeReview"));  // no reward yet: nothing changes
    play({{{"do", "reward"}, {"grant", "TimeReview"}}});
    const auto t = since();
    EXPECT_FALSE(shown("ui/timeReview"));
    EXPECT_FALSE(SceneControl::gameStatus.get());
    EXPECT_EQ(text("ui/timerText"), "00:59");
    // Flag and pulse are back to what they were before the time ran low.
    EXPECT_FALSE(control().timer);
    EXPECT_FALSE(control().timeScl->enabled());
    // The grade of 1 is stored as soon as the extra time is granted. Completing the level
    // afterwards overwrites it with 2, as the last line of this test checks.
    EXPECT_EQ(storeWrites(t, "TestLevelstar"), std::vector<json>{1});
    EXPECT_EQ(gameData(t), std::vector<json>{level(1, "ExtraTime")});
    EXPECT_EQ(ads(t).back(), "MRec destroy");
    EXPECT_TRUE(vibrations(t).empty());  // the extra-time button neither vibrates nor clicks
    EXPECT_EQ(clicks(t), 0u);

    runner->stepSeconds(3);  // past where the countdown would have ended
    EXPECT_FALSE(shown("ui/lvlFail"));
    EXPECT_EQ(storeWrites(since(), "LvlNo"), std::vector<json>{});
    complete();
    EXPECT_EQ(store().getInt("TestLevelstar"), 2);
}

TEST_F(SessionTest, TheCountdownFailsNothingWhenTheSessionRunsAgainAtItsEnd) {
    startLevel();
    timeOut();
    // Something gave the session time and let it run again without the rewarded extra time.
    control().timeToDisplay = 20;
    // The flag is cleared by hand while the review is still counting, so the countdown reaches its
    // end in a session that runs again and has to leave it alone.
    SceneControl::gameStatus = false;
    mark();
    runner->stepSeconds(6.5);  // past the countdown's end
    const auto t = since();
    EXPECT_FALSE(shown("ui/lvlFail"));
    EXPECT_TRUE(gameData(t).empty());
    EXPECT_TRUE(storeWrites(t, "TestLevelstar").empty());
    EXPECT_TRUE(storeWrites(t, "LvlNo").empty());
    EXPECT_FALSE(SceneControl::gameStatus.get());
    // 20 s less the 6.5 s stepped leaves about 13.5 s; a clock that had stood still would read 20.
    EXPECT_LT(control().timeToDisplay, 14);  // the clock ran
}

TEST_F(SessionTest, ExtraTimeThatArrivesAfterTheFailureChangesNothing) {
    startLevel();
    fail();
    mark();
    play({{{"do", "reward"}, {"grant", "TimeReview"}}});
    EXPECT_TRUE(shown("ui/lvlFail"));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_LT(control().timeToDisplay, 0);
    EXPECT_TRUE(gameData(since()).empty());
    // The default of -1 tells a stored grade of 0 apart from a key that was never written.
    EXPECT_EQ(store().getInt("TestLevelstar", -1), 0);
}

// ---- completion ----------------------------------------------------------------------------------

TEST_F(SessionTest, CompletionShowsThePanelStoresProgressAndCelebrates) {
    startLevel();
    mark();
    complete();
    const auto t = since();
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_TRUE(shown("ui/lvlComp"));
    // The order matters: the last write is what stays, so the level's own key ends at 1.
    EXPECT_EQ(storeWrites(t, "TestLevel"), (std::vector<json>{2, 1}));  // DataHandler, then the session
    EXPECT_EQ(storeWrites(t, "LevelNo"), std::vector<json>{1});
    EXPECT_EQ(storeWrites(t, "TestLevelstar"), std::vector<json>{2});
    EXPECT_EQ(gameData(t), std::vector<json>{level(1, "Complete")});
    EXPECT_EQ(storeWrites(t, "LvlNo"), std::vector<json>{2});
    EXPECT_EQ(ads(t), std::vector<std::string>{"MRec show"});
    ASSERT_NE(SoundManager::instance.get(), nullptr);
    EXPECT_EQ(control().panelAud->clip, SoundManager::instance.get()->comp);
    EXPECT_TRUE(control().panelAud->isPlaying());

    // The particles start a moment after the panel, so they must be off here and on within half a
    // second.
    EXPECT_FALSE(shown("ui/finalPar"));
    runner->stepSeconds(0.5);
    EXPECT_TRUE(shown("ui/finalPar"));
    EXPECT_TRUE(shown("ui/finalPar1"));
    EXPECT_TRUE(obj("ui/finalPar")->getComponent<engine::ParticleSystem>()->isPlaying());
    runner->stepSeconds(2);
    EXPECT_FLOAT_EQ(obj("ui/compStar")->getComponent<engine::Image>()->fillAmount, 1.0f);
    // The clock stays where it was.
    const float left = control().timeToDisplay;
    runner->stepSeconds(1);
    EXPECT_FLOAT_EQ(control().timeToDisplay, left);
}

TEST_F(SessionTest, DelayedCompletionHaltsAtOnceAndCompletesByName) {
    // With index 0 stored, the continue button leads to the second entry of the scene list,
    // TestLevelB, whose completion is delayed.
    startLevel([](engine::World& w) { w.store().setInt("NextLvl", 0); });
    // TestLevelB finishes one second after its tap.
    play({{{"do", "tap"}, {"at", "@dirt"}},
          {{"do", "waitUntil"}, {"active", "@ui/lvlComp"}},
          {{"do", "tap"}, {"at", "@ui/compNext"}},
          {{"do", "waitUntil"}, {"scene", "TestLevelB"}},
          {{"do", "wait"}, {"frames", 1}}});
    // Taken before the tap, so that the later comparison proves the clock stopped at the tap and
    // not when the panel came up.
    const float before = control().timeToDisplay;
    play({{{"do", "tap"}, {"at", "@dirt"}}});
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_FALSE(shown("ui/lvlComp"));
    play({{{"do", "wait"}, {"seconds", 0.9}}});
    EXPECT_FALSE(shown("ui/lvlComp"));
    EXPECT_FLOAT_EQ(control().timeToDisplay, before);
    // 0.9 s and 0.15 s add up to 1.05 s, just past the one-second delay; the check between them
    // proves that the panel did not come early.
    play({{{"do", "wait"}, {"seconds", 0.15}}});
    EXPECT_TRUE(shown("ui/lvlComp"));
    // The key is the scene's name with "star" added, so this level's grade does not touch that of
    // TestLevel.
    EXPECT_EQ(store().getInt("TestLevelBstar"), 2);
}

TEST_F(SessionTest, ASessionHasOneOutcome) {
    // A second completion in the same session counts nothing more.
    startLevel();
    complete();
    mark();
    // Called directly, as a late completion would arrive, and not through another tap on the
    // board.
    control().LevelComplete();
    EXPECT_TRUE(gameData(since()).empty());
    EXPECT_TRUE(storeWrites(since(), "LvlNo").empty());
    EXPECT_TRUE(storeWrites(since(), "LevelNo").empty());

    // A completion that lands after the failure does not cover it.
    startLevel();
    fail();
    mark();
    control().LevelComplete();
    EXPECT_TRUE(shown("ui/lvlFail"));
    EXPECT_FALSE(shown("ui/lvlComp"));
    EXPECT_TRUE(gameData(since()).empty());
    EXPECT_EQ(store().getInt("TestLevelstar", -1), 0);
}

TEST_F(SessionTest, ACompletionDuringTheReviewEndsItAndTheCountdownFailsNothing) {
    startLevel();
    timeOut();
    // Two of the countdown's 6 s are used up. The 6 s stepped after the completion go well past
    // its end, so a countdown still running would show the failed panel.
    play({{{"do", "wait"}, {"seconds", 2}}});
    mark();
    control().LevelComplete();
    EXPECT_FALSE(shown("ui/timeReview"));
    EXPECT_TRUE(shown("ui/lvlComp"));
    runner->stepSeconds(6);
    EXPECT_FALSE(shown("ui/lvlFail"));
    EXPECT_EQ(gameData(since()), std::vector<json>{level(1, "Complete")});
    EXPECT_EQ(storeWrites(since(), "TestLevelstar"), std::vector<json>{2});
    EXPECT_EQ(storeWrites(since(), "LvlNo"), std::vector<json>{2});
    // The extra minute, granted late, no longer applies.
    play({{{"do", "reward"}, {"grant", "TimeReview"}}});
    EXPECT_TRUE(SceneControl::gameStatus.get());
    // Had the grant been accepted, the clock would have been set to a positive time again.
    EXPECT_LT(control().timeToDisplay, 0);
}

TEST_F(SessionTest, CompletingTheSameLevelTwiceCountsTwiceAndLeavesItUnlocked) {
    startLevel();
    complete();
    play({{{"do", "tap"}, {"at", "@ui/compReplay"}}, {{"do", "wait"}, {"frames", 2}}});
    complete();
    // LevelNo counts completions, so the repeat counts. LvlNo goes 1, 2, 3, as a replay after a
    // completion does not take it back, and the last event therefore names level 2.
    EXPECT_EQ(store().getInt("LevelNo"), 2);
    EXPECT_EQ(store().getInt("TestLevel"), 1);
    EXPECT_EQ(store().getInt("LvlNo"), 3);
    EXPECT_EQ(gameData(runner->trace()).back(), level(2, "Complete"));
}

// ---- next level ----------------------------------------------------------------------------------

struct NextCase {
    // The index in the store before the level is completed. It does not choose the level that is
    // started: the launch goes to TestLevel in all rows.
    int storedNext;
    std::string expectedScene;
    // One more than the stored index, wrapped at the three entries of the list: 0 gives 1, 1 gives
    // 2, and 2 gives 0.
    int expectedNext;
};

class SessionNext : public SessionTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(SessionNext, ContinueWalksTheSceneListAndWrapsAtItsEnd) {
    const int stored = GetParam().storedNext;
    startLevel([stored](engine::World& w) { w.store().setInt("NextLvl", stored); });
    complete();
    mark();
    play({{{"do", "tap"}, {"at", "@ui/compNext"}}});
    const auto t = since();
    EXPECT_EQ(storeWrites(t, "NextLvl"), std::vector<json>{GetParam().expectedNext});
    EXPECT_EQ(vibrations(t), std::vector<int64_t>{30});
    EXPECT_EQ(clicks(t), 1u);
    // The order is checked too: the panel's MRec goes before the interstitial is asked for.
    EXPECT_EQ(ads(t), (std::vector<std::string>{"MRec destroy", "Interstitial show Next"}));
    // Read before the scene changes: it already holds the name of the scene to load, while the old
    // session is still there.
    EXPECT_EQ(control().sceName, GetParam().expectedScene);
    // The panel goes away with the old scene (also when the next scene is this one again).
    play({{{"do", "waitUntil"}, {"inactive", "@ui/lvlComp"}, {"timeout", 1}}, {{"do", "wait"}, {"frames", 1}}});
    EXPECT_EQ(world().scenes().activeSceneName(), GetParam().expectedScene);
    EXPECT_FALSE(SceneControl::gameStatus.get());
    EXPECT_EQ(text("ui/levelLabel"), "Level 2");
}

INSTANTIATE_TEST_SUITE_P(Positions, SessionNext,
                         ::testing::Values(NextCase{0, "TestLevelB", 1}, NextCase{1, "TestLevelC", 2},
                                           NextCase{2, "TestLevel", 0}),
                         [](const auto& info) { return "FromIndex" + std::to_string(info.param.storedNext); });

TEST_F(SessionTest, ContinueAfterAFirstLaunchCompletionLoadsTheSecondEntry) {
    // Nothing is seeded here, so the index is the 0 that the first start writes. Continue must
    // step on from it and not load entry 0, the level just played.
    startLevel();
    complete();
    play({{{"do", "tap"}, {"at", "@ui/compNext"}}, {{"do", "waitUntil"}, {"scene", "TestLevelB"}, {"timeout", 1}}});
    EXPECT_EQ(store().getInt("NextLvl"), 1);
}

// ---- hint ----------------------------------------------------------------------------------------

TEST_F(SessionTest, FirstHintCostsARewardedAdLaterOnesAreFreeAndSendNothing) {
    startLevel();
    mark();
    play({{{"do", "tap"}, {"at", "@ui/hintButton"}}});
    auto t = since();
    EXPECT_EQ(ads(t), std::vector<std::string>{"Rewarded show Hint"});
    EXPECT_FALSE(shown("ui/hintPanel"));
    EXPECT_EQ(clicks(t), 1u);
    // The path through the ad clicks but does not vibrate; the free path further down does both.
    EXPECT_TRUE(vibrations(t).empty());
    EXPECT_FALSE(SceneControl::gameStatus.get());

    control().hintScl->setEnabled(true);  // pulsing since the low-time warning
    play({{{"do", "reward"}, {"grant", "Hint"}}});
    t = since();
    EXPECT_TRUE(shown("ui/hintPanel"));
    // This object marks a hint that still costs an ad. Once it is inactive, the hint button opens
    // the panel without a request.
    EXPECT_FALSE(shown("ui/hintAd"));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_FALSE(control().hintScl->enabled());
    EXPECT_EQ(gameData(t), std::vector<json>{level(1, "Hint")});

    mark();
    play({{{"do", "tap"}, {"at", "@ui/hintClose"}}});
    t = since();
    EXPECT_FALSE(shown("ui/hintPanel"));
    EXPECT_FALSE(SceneControl::gameStatus.get());
    EXPECT_EQ(vibrations(t), std::vector<int64_t>{30});
    EXPECT_EQ(clicks(t), 1u);

    mark();
    play({{{"do", "tap"}, {"at", "@ui/hintButton"}}});
    t = since();
    EXPECT_TRUE(shown("ui/hintPanel"));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_TRUE(ads(t).empty());
    EXPECT_TRUE(gameData(t).empty());
    EXPECT_EQ(vibrations(t), std::vector<int64_t>{30});
    EXPECT_EQ(clicks(t), 1u);
}

TEST_F(SessionTest, TheHintPanelStopsTheClockAndTakesTheTapsMeantForTheLevel) {
    startLevel();
    // Hiding the ad mark makes the hint free, so the tap opens the panel directly and the test
    // needs no reward.
    obj("ui/hintAd")->setActive(false);
    play({{{"do", "tap"}, {"at", "@ui/hintButton"}}});
    const float left = control().timeToDisplay;
    // The tap goes to the dirt's place on the screen, which would complete the level at once if
    // the open panel let it through.
    play({{{"do", "tap"}, {"at", "@dirt"}}, {{"do", "wait"}, {"seconds", 1}}});
    EXPECT_FLOAT_EQ(control().timeToDisplay, left);
    EXPECT_FALSE(shown("ui/lvlComp"));
}

// ---- skip ----------------------------------------------------------------------------------------

TEST_F(SessionTest, SkipRewardCountsTheLevelUnlocksTheSkipKeyAndMovesOn) {
    startLevel();
    mark();
    play({{{"do", "tap"}, {"at", "@ui/skipButton"}}});
    EXPECT_EQ(ads(since()), std::vector<std::string>{"Rewarded show Skip"});
    EXPECT_TRUE(vibrations(since()).empty());
    EXPECT_EQ(clicks(since()), 0u);
    // Asking for the ad changes nothing yet: the level stays until the reward arrives.
    EXPECT_EQ(world().scenes().activeSceneName(), "TestLevel");
    play({{{"do", "reward"}, {"grant", "Skip"}}});
    const auto t = since();
    EXPECT_EQ(gameData(t), std::vector<json>{level(1, "Skip")});
    EXPECT_EQ(storeWrites(t, "LvlNo"), std::vector<json>{2});
    // The skip writes 1 under the name of the scene that comes next, which unlocks it, and moves
    // the index on to match.
    EXPECT_EQ(storeWrites(t, "TestLevelB"), std::vector<json>{1});
    EXPECT_EQ(storeWrites(t, "NextLvl"), std::vector<json>{1});
    EXPECT_EQ(ads(t).back(), "Interstitial show Skip");
    play({{{"do", "waitUntil"}, {"scene", "TestLevelB"}, {"timeout", 1}}});
}

// ---- one outcome per session ------------------------------------------------------------------

class SessionOutcome : public SessionTest {
public:
    // Access for the tables' lambdas.
    void doComplete() { complete(); }
    void doFail() { fail(); }
    // Returns once the skip is granted, while the old level is still up: callers that need the
    // next one must wait for its scene.
    void doSkip() { play({{{"do", "tap"}, {"at", "@ui/skipButton"}}, {{"do", "reward"}, {"grant", "Skip"}}}); }
    void doPlay(const json& steps) { play(steps); }
    bool isShown(const std::string& id) { return shown(id); }
    SceneControl& session() { return control(); }
    void step(int frames) { runner->stepFrames(frames); }

protected:
    // Warning lines of the trace slice that start with `start`.
    static size_t warnings(const std::vector<engine::TraceEntry>& t, const std::string& start) {
        // Compares the beginning of the message, so a check can name the kind of warning and leave
        // out the outcome that follows in the text.
        size_t n = 0;
        for (const auto& e : t)
            if (e.kind == "log" && e.details.value("level", "") == "warning" &&
                e.details.value("message", "").rfind(start, 0) == 0)
                ++n;
        return n;
    }
    static size_t rewardedRequests(const std::vector<engine::TraceEntry>& t) {
        size_t n = 0;
        for (const std::string& a : ads(t))
            if (a.rfind("Rewarded show", 0) == 0) ++n;
        return n;
    }
};

// A state in which the session's outcome is already settled, though a completion may still be on
// its way. Rows without a landing step are sessions that have ended.
struct DecidedCase {
    std::string name;
    std::function<void(SessionOutcome&)> decide;  // brings the session to a decided outcome
    // The completion still on its way, run after the buttons and rewards; none when the session
    // has already ended.
    std::function<void(SessionOutcome&)> land;
};

class SessionDecided : public SessionOutcome, public ::testing::WithParamInterface<DecidedCase> {};

TEST_P(SessionDecided, SkipHintAndExtraTimeNeitherAskForAnAdNorActOnALateReward) {
    startLevel();
    GetParam().decide(*this);
    // Remembered because the refused rewards must leave the halt flag exactly as they found it.
    const bool halted = SceneControl::gameStatus.get();
    mark();
    // Called directly, since an open panel could keep a tap from reaching the buttons and the
    // refusal itself would not be tested.
    control().SkipLevel();
    control().Hint();
    control().TimeReview();
    EXPECT_EQ(rewardedRequests(since()), 0u);
    EXPECT_FALSE(shown("ui/hintPanel"));

    // Rewards for ads asked for before the outcome, landing now.
    play({{{"do", "reward"}, {"grant", "Skip"}},
          {{"do", "reward"}, {"grant", "Hint"}},
          {{"do", "reward"}, {"grant", "TimeReview"}}});
    auto t = since();
    EXPECT_TRUE(gameData(t).empty());
    EXPECT_TRUE(storeWrites(t, "LvlNo").empty());
    EXPECT_TRUE(storeWrites(t, "NextLvl").empty());
    EXPECT_FALSE(shown("ui/hintPanel"));
    EXPECT_TRUE(shown("ui/hintAd"));  // the hint is not taken as paid either
    EXPECT_EQ(SceneControl::gameStatus.get(), halted);
    // One warning for each reward proves that it reached the session and was refused there.
    // Without these checks a reward that got lost on the way would pass as well.
    EXPECT_EQ(warnings(t, "SceneControl: Skip reward arrived "), 1u);
    EXPECT_EQ(warnings(t, "SceneControl: hint reward arrived "), 1u);
    EXPECT_EQ(warnings(t, "SceneControl: extra time arrived "), 1u);

    // An empty std::function converts to false, so sessions that have already ended skip this
    // part.
    if (GetParam().land) {
        GetParam().land(*this);
        t = since();
        EXPECT_EQ(gameData(t), std::vector<json>{level(1, "Complete")});
        EXPECT_EQ(storeWrites(t, "LvlNo"), std::vector<json>{2});
        EXPECT_TRUE(shown("ui/lvlComp"));
    }
    // A few more frames give a second count time to show up: there is one write if a completion
    // landed, and none if the session had ended before the mark.
    runner->stepFrames(3);
    EXPECT_EQ(storeWrites(since(), "LvlNo").size(), GetParam().land ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    States, SessionDecided,
    ::testing::Values(DecidedCase{"Completed", [](SessionOutcome& s) { s.doComplete(); }, {}},
                      DecidedCase{"Failed", [](SessionOutcome& s) { s.doFail(); }, {}},
                      DecidedCase{"Skipped", [](SessionOutcome& s) { s.doSkip(); }, {}},
                      // A board's completion: the session halted and its LevelComplete called by name later.
                      DecidedCase{"CompletionDue",
                                  [](SessionOutcome& s) {
                                      // Halting first and completing later is what TestLevelB does
                                      // after its tap. Here it is done by hand, so that the due
                                      // completion can be tested in TestLevel.
                                      SceneControl::gameStatus = true;
                                      s.session().invoke("LevelComplete", 1);
                                  },
                                  [](SessionOutcome& s) {
                                      // The completion was set one second ahead, so a limit of 1.1
                                      // s finds it but does not accept a late one.
                                      s.doPlay({{{"do", "waitUntil"}, {"active", "@ui/lvlComp"}, {"timeout", 1.1}}});
                                  }},
                      // A level script's closing seconds: it halted the level and completes by its own means.
                      DecidedCase{"LevelClosing",
                                  [](SessionOutcome& s) {
                                      // No completion is pending by name here, so the session has
                                      // just the halt flag to tell it that the level is closing.
                                      SceneControl::gameStatus = true;
                                      s.step(1);
                                  },
                                  [](SessionOutcome& s) { s.session().LevelComplete(); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(SessionOutcome, SkipAndHintTappedInTheClosingSecondsAskForNoAdAndTheLevelCompletes) {
    startLevel();
    // With a delay of 1.5 s and a wait of 0.5 s, about one second of the closing time is left for
    // the taps, and the completion still falls within the limit of 1.1 s below.
    obj("dirt")->getComponent<TestLevelScript>()->completeDelay = 1.5f;
    play({{{"do", "tap"}, {"at", "@dirt"}}, {{"do", "wait"}, {"seconds", 0.5}}});
    mark();
    play({{{"do", "tap"}, {"at", "@ui/skipButton"}}, {{"do", "tap"}, {"at", "@ui/hintButton"}}});
    obj("ui/hintAd")->setActive(false);  // a hint already paid opens free: not over a finished level
    play({{{"do", "tap"}, {"at", "@ui/hintButton"}}});
    EXPECT_TRUE(ads(since()).empty());
    EXPECT_FALSE(shown("ui/hintPanel"));
    play({{{"do", "waitUntil"}, {"active", "@ui/lvlComp"}, {"timeout", 1.1}}, {{"do", "wait"}, {"frames", 3}}});
    EXPECT_EQ(gameData(since()), std::vector<json>{level(1, "Complete")});
    // Still the same scene: the tapped skip must not move on once the level has completed.
    EXPECT_EQ(world().scenes().activeSceneName(), "TestLevel");
}

TEST_F(SessionOutcome, ACompletionThatLandsUnderTheSkipAdKeepsTheLevelAndTheLateSkipIsDropped) {
    startLevel();
    mark();
    play({{{"do", "tap"}, {"at", "@ui/skipButton"}}});
    EXPECT_EQ(ads(since()), std::vector<std::string>{"Rewarded show Skip"});
    complete();  // the level's last step lands behind the ad
    play({{{"do", "reward"}, {"grant", "Skip"}}, {{"do", "wait"}, {"frames", 3}}});
    const auto t = since();
    EXPECT_EQ(gameData(t), std::vector<json>{level(1, "Complete")});
    EXPECT_EQ(storeWrites(t, "LvlNo"), std::vector<json>{2});
    EXPECT_TRUE(storeWrites(t, "NextLvl").empty());
    // The last request belongs to the completion panel; a skip that was carried out would have
    // asked for its interstitial after it.
    EXPECT_EQ(ads(t).back(), "MRec show");  // no "Skip" interstitial
    EXPECT_EQ(warnings(t, "SceneControl: Skip reward arrived after the session completed; ignored"), 1u);
    EXPECT_EQ(world().scenes().activeSceneName(), "TestLevel");
    EXPECT_TRUE(shown("ui/lvlComp"));
    EXPECT_EQ(control().outcome(), SceneControl::Outcome::Completed);
}

TEST_F(SessionOutcome, ASkipGrantedFirstWinsOverACompletionThatLandsUnderItsAd) {
    startLevel();
    mark();
    doSkip();
    EXPECT_EQ(control().outcome(), SceneControl::Outcome::Skipped);
    // A skip halts the session it ends, so the old level does not go on playing while the next one
    // loads.
    EXPECT_TRUE(SceneControl::gameStatus.get());
    // The level's delayed completion fires on the next frame, while the next level loads.
    control().invoke("LevelComplete", 0);
    play({{{"do", "wait"}, {"frames", 1}}});
    const auto t = since();
    EXPECT_EQ(gameData(t), std::vector<json>{level(1, "Skip")});
    // A single write: the skip counted the level, and the completion that came after it must not
    // count it again.
    EXPECT_EQ(storeWrites(t, "LvlNo"), std::vector<json>{2});
    EXPECT_TRUE(storeWrites(t, "LevelNo").empty());
    EXPECT_TRUE(storeWrites(t, "TestLevelstar").empty());
    EXPECT_FALSE(shown("ui/lvlComp"));
    EXPECT_EQ(warnings(t, "SceneControl: LevelComplete after the session skipped; ignored"), 1u);
    play({{{"do", "waitUntil"}, {"scene", "TestLevelB"}, {"timeout", 1}}});
}

TEST_F(SessionOutcome, ASkipGrantedDuringTheReviewEndsItAndTheCountdownFailsNothing) {
    startLevel();
    play({{{"do", "tap"}, {"at", "@ui/skipButton"}}});
    // The review opens while the skip's reward is still outstanding, so two ways out of the
    // session compete: the countdown and the grant.
    timeOut();  // the clock ran out under the skip ad
    mark();
    play({{{"do", "reward"}, {"grant", "Skip"}}});
    EXPECT_FALSE(shown("ui/timeReview"));
    EXPECT_FALSE(control().reviewRunning());
    // 0.02 s is just over one frame, enough for a leftover failure to show in the trace before the
    // scene changes.
    runner->stepSeconds(0.02);  // the old level is still up for a frame or two
    const auto t = since();
    EXPECT_EQ(gameData(t), std::vector<json>{level(1, "Skip")});
    EXPECT_TRUE(storeWrites(t, "TestLevelstar").empty());
    play({{{"do", "waitUntil"}, {"scene", "TestLevelB"}, {"timeout", 1}}});
}

TEST_F(SessionOutcome, APauseInTheLevelsClosingSecondsKeepsItHaltedWhenClosed) {
    startLevel();
    // Set before the pause, so closing the pause panel must restore the halt it found and not
    // simply let the session run.
    SceneControl::gameStatus = true;  // the level script's last step is done
    runner->stepFrames(1);
    const float left = control().timeToDisplay;
    play({{{"do", "tap"}, {"at", "@ui/pauseButton"}}, {{"do", "tap"}, {"at", "@ui/resumeButton"}}});
    EXPECT_FALSE(shown("ui/pausePanel"));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    runner->stepSeconds(1);
    EXPECT_FLOAT_EQ(control().timeToDisplay, left);
    mark();
    play({{{"do", "tap"}, {"at", "@ui/skipButton"}}});
    // No request means the session still counts as closing after the pause, not just that its
    // clock stands still.
    EXPECT_TRUE(ads(since()).empty());
}

TEST_F(SessionOutcome, APauseWhileRunningStillResumes) {
    startLevel();
    play({{{"do", "tap"}, {"at", "@ui/pauseButton"}},
          {{"do", "wait"}, {"frames", 3}},
          {{"do", "tap"}, {"at", "@ui/resumeButton"}}});
    // The counterpart of the test above: with a running session before the pause, closing it has
    // to clear the halt, and the skip must ask for its ad again.
    EXPECT_FALSE(SceneControl::gameStatus.get());
    mark();
    play({{{"do", "tap"}, {"at", "@ui/skipButton"}}});
    EXPECT_EQ(ads(since()), std::vector<std::string>{"Rewarded show Skip"});
}

TEST_F(SessionOutcome, AHintPaidWhileTheTimeRanOutOpensNoPanelUnderTheReviewAndIsFreeLater) {
    startLevel();
    play({{{"do", "tap"}, {"at", "@ui/hintButton"}}});
    timeOut();  // the clock ran out under the hint ad
    mark();
    play({{{"do", "reward"}, {"grant", "Hint"}}});
    EXPECT_FALSE(shown("ui/hintPanel"));
    // The hint counts as paid even though its panel stays closed: the ad mark goes off and the
    // event is sent. The player can open it for free after the extra time.
    EXPECT_FALSE(shown("ui/hintAd"));
    EXPECT_TRUE(shown("ui/timeReview"));
    EXPECT_EQ(gameData(since()), std::vector<json>{level(1, "Hint")});
    play({{{"do", "reward"}, {"grant", "TimeReview"}}});
    EXPECT_FALSE(SceneControl::gameStatus.get());
    mark();
    play({{{"do", "tap"}, {"at", "@ui/hintButton"}}});
    EXPECT_TRUE(shown("ui/hintPanel"));
    EXPECT_TRUE(ads(since()).empty());
}

TEST_F(SessionOutcome, ExtraTimeIsAskedForOnlyWhileTheReviewRuns) {
    startLevel();
    mark();
    // Called directly, as the button sits on a panel that is not shown. The request is refused
    // because no countdown is running.
    control().TimeReview();  // the review panel is not up
    EXPECT_TRUE(ads(since()).empty());
    timeOut();
    play({{{"do", "tap"}, {"at", "@ui/extraTimeButton"}}});
    // The first request comes from the review opening in timeOut, the second from the tap.
    EXPECT_EQ(ads(since()), (std::vector<std::string>{"MRec show", "Rewarded show TimeReview"}));
}

// ---- rewards reach only the session that asked ------------------------------------------------------

TEST_F(SessionOutcome, ARewardActsOnTheSessionThatAskedForIt) {
    startLevel();
    // The action is tied to the session that created it. Calling it here stands in for the reward
    // of an ad, without an ad request; the next tests keep such an action until its session is
    // gone.
    const std::function<void()> reward = control().rewardAction(&SceneControl::GrantHint);
    mark();
    reward();
    EXPECT_TRUE(shown("ui/hintPanel"));
    EXPECT_EQ(gameData(since()), std::vector<json>{level(1, "Hint")});
}

// A way of getting from one session to the next while a reward of the first is still outstanding.
struct GoneCase {
    std::string name;
    std::function<void(SessionOutcome&)> leave;  // leaves the session that asked for the reward
};

class SessionGone : public SessionOutcome, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(SessionGone, ARewardForASessionThatIsGoneNeverActsOnTheNewOne) {
    startLevel();
    // The hint ad of the old session; a hint would open at once on a new running session.
    const std::function<void()> reward = control().rewardAction(&SceneControl::GrantHint);
    // From here on the object that made the action is gone, so running the action must not touch
    // it.
    GetParam().leave(*this);
    play({{{"do", "wait"}, {"frames", 2}}});
    // The test depends on this: a halted session would refuse the hint for its own reasons, and
    // the checks below would pass without proving anything.
    ASSERT_FALSE(SceneControl::gameStatus.get());  // a new session runs
    mark();
    reward();
    play({{{"do", "wait"}, {"frames", 1}}});
    EXPECT_FALSE(shown("ui/hintPanel"));
    // The new session's hint must still cost an ad, so the old reward may not count as payment
    // either.
    EXPECT_TRUE(shown("ui/hintAd"));
    EXPECT_TRUE(gameData(since()).empty());
    EXPECT_FALSE(SceneControl::gameStatus.get());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SessionGone,
    ::testing::Values(
        GoneCase{"Replay",
                 [](SessionOutcome& s) {
                     // After a replay the scene has the same name as before, so comparing scene
                     // names could not tell the two sessions apart.
                     s.doComplete();
                     s.doPlay({{{"do", "tap"}, {"at", "@ui/compReplay"}}});
                 }},
        // The skip's ad still up while the next level loads.
        GoneCase{"NextLevelAfterASkip",
                 [](SessionOutcome& s) {
                     s.doSkip();
                     s.doPlay({{{"do", "waitUntil"}, {"scene", "TestLevelB"}, {"timeout", 1}}});
                 }},
        GoneCase{"Relaunch",
                 [](SessionOutcome& s) {
                     // A relaunch replaces more than the scene: the launch starts again from the
                     // boot scene.
                     s.doPlay({{{"do", "relaunch"}}, {{"do", "waitUntil"}, {"scene", "TestLevel"}, {"timeout", 2}}});
                 }}),
    [](const auto& info) { return info.param.name; });

// ---- replay --------------------------------------------------------------------------------------

struct ReplayCase {
    std::string name;
    bool failFirst;
    // Both outcomes raise the count from 1 to 2. Replay after a failure takes it back to 1, and
    // after a completion it stays at 2.
    int lvlNoAfter;
};

class SessionReplay : public SessionTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(SessionReplay, ReplayUndoesOnlyTheCountOfAFailure) {
    startLevel();
    if (GetParam().failFirst)
        fail();
    else
        complete();
    EXPECT_EQ(store().getInt("LvlNo"), 2);
    mark();
    const std::string button = GetParam().failFirst ? "@ui/failReplay" : "@ui/compReplay";
    play({{{"do", "tap"}, {"at", button}}});
    const auto t = since();
    EXPECT_EQ(vibrations(t), std::vector<int64_t>{30});
    EXPECT_EQ(clicks(t), 1u);
    EXPECT_EQ(ads(t).back(), "Interstitial show Replay");
    // The level reloads at once: its scene switches in the frame of the click, not frames later
    // as an asynchronous load would.
    int64_t clickFrame = -1, loadFrame = -1;
    for (const auto& e : t) {
        // The ad request stands for the click, since both come from the same tap.
        if (e.kind == "ad_request" && e.details.value("placement", "") == "Replay") clickFrame = e.frame;
        // Keeps the first load of the scene after the mark, so a later entry of the same name
        // cannot replace it.
        if (e.kind == "scene" && e.details.value("name", "") == "TestLevel" && loadFrame < 0) loadFrame = e.frame;
    }
    // Needed before the comparison: if neither entry were in the trace, both frames would be -1
    // and count as equal.
    EXPECT_GE(clickFrame, 0);
    EXPECT_EQ(loadFrame, clickFrame);
    play({{{"do", "wait"}, {"frames", 2}}});
    EXPECT_EQ(store().getInt("LvlNo"), GetParam().lvlNoAfter);
    EXPECT_EQ(world().scenes().activeSceneName(), "TestLevel");
    EXPECT_FALSE(shown("ui/lvlFail"));
    EXPECT_FALSE(shown("ui/lvlComp"));
    EXPECT_FALSE(SceneControl::gameStatus.get());
    EXPECT_EQ(text("ui/levelLabel"), "Level " + std::to_string(GetParam().lvlNoAfter));
    EXPECT_EQ(gameData(since()).back(), level(GetParam().lvlNoAfter, "Start"));
    // This counter goes up with each started session, so the replay makes it 2 whichever way the
    // first session ended.
    EXPECT_EQ(store().getInt("Level"), 2);
}

INSTANTIATE_TEST_SUITE_P(Panels, SessionReplay,
                         ::testing::Values(ReplayCase{"FromFailed", true, 1}, ReplayCase{"FromComplete", false, 2}),
                         [](const auto& info) { return info.param.name; });

// ---- home ----------------------------------------------------------------------------------------

class SessionHome : public SessionTest {
protected:
    // Presses a home button, checks the feedback and the ad that go with it, and returns when the
    // level map is the active scene.
    void goHome(const std::string& button) {
        mark();
        play({{{"do", "tap"}, {"at", button}}});
        const auto t = since();
        EXPECT_EQ(vibrations(t), std::vector<int64_t>{30});
        EXPECT_EQ(clicks(t), 1u);
        EXPECT_EQ(ads(t).back(), "Interstitial show Back");
        play({{{"do", "waitUntil"}, {"scene", "Selection"}, {"timeout", 1}}});
    }
};

// The state a session is left from, and the grades that must have been written by then. An extra
// write fails the row as much as a missing one.
struct HomeCase {
    std::string name;
    std::function<void(SessionTest&)> before;  // brings the session into the state to leave from
    std::string button;
    std::vector<json> starWrites;  // every write of "TestLevelstar" over the whole run
};

class SessionHomeFrom : public SessionHome, public ::testing::WithParamInterface<HomeCase> {
public:
    // Access for the table's lambdas.
    void doComplete() { complete(); }
    void doFail() { fail(); }
    void doExtraTime() {
        timeOut();
        // The reward is granted without tapping the button first, which is enough to resume the
        // session with a grade of 1.
        play({{{"do", "reward"}, {"grant", "TimeReview"}}});
    }
    // Shows the panel without failing the session, so its home button can be reached while the
    // level has no grade or keeps the one from the extra time.
    void openFailPanel() { obj("ui/lvlFail")->setActive(true); }
};

TEST_P(SessionHomeFrom, HomeStoresNoStarsOnlyForANeverGradedLevel) {
    startLevel();
    GetParam().before(*this);
    goHome(GetParam().button);
    // The whole trace is compared, not the slice since the tap, so it also shows that leaving did
    // not write 0 over a grade given earlier.
    EXPECT_EQ(storeWrites(runner->trace(), "TestLevelstar"), GetParam().starWrites);
}

INSTANTIATE_TEST_SUITE_P(
    States, SessionHomeFrom,
    ::testing::Values(
        HomeCase{"NeverGraded",
                 [](SessionTest& s) { static_cast<SessionHomeFrom&>(s).openFailPanel(); },
                 "@ui/failHome",
                 {0}},
        HomeCase{
            "Completed", [](SessionTest& s) { static_cast<SessionHomeFrom&>(s).doComplete(); }, "@ui/compHome", {2}},
        HomeCase{"Failed", [](SessionTest& s) { static_cast<SessionHomeFrom&>(s).doFail(); }, "@ui/failHome", {0}},
        HomeCase{"AfterExtraTime",
                 [](SessionTest& s) {
                     // The table's type knows just the base class. The cast is valid because the
                     // rows run in SessionHomeFrom tests alone.
                     auto& h = static_cast<SessionHomeFrom&>(s);
                     h.doExtraTime();
                     h.openFailPanel();
                 },
                 "@ui/failHome",
                 {1}}),
    [](const auto& info) { return info.param.name; });

TEST_F(SessionHome, TheMapsOwnDataHandlerGivesWayToTheFirst) {
    startLevel();
    complete();
    goHome("@ui/compHome");
    play({{{"do", "wait"}, {"frames", 2}}});
    int handlers = 0;
    // Goes through all objects of the world after the map has had two frames, so a second handler
    // would be found wherever it sits.
    for (auto* o : world().objects())
        if (o->getComponent<DataHandler>()) ++handlers;
    EXPECT_EQ(handlers, 1);
    // One handler alone would not show which of them survived; the list of the three fixture
    // levels shows that it is the first.
    EXPECT_EQ(DataHandler::Instance.get()->sceneName,
              (std::vector<std::string>{"TestLevel", "TestLevelB", "TestLevelC"}));
}

// ---- star grade ----------------------------------------------------------------------------------

TEST_F(SessionTest, StarManagerWritesTheSceneStarCount) {
    startLevel();
    // The grades go down as well as up, so the list proves that each call stores its value as it
    // is and does not keep the best one.
    for (int grade : {3, 1, 0, 2}) {
        control().starCount = grade;
        control().StarManager();
    }
    EXPECT_EQ(storeWrites(runner->trace(), "TestLevelstar"), (std::vector<json>{3, 1, 0, 2}));
}

// ---- the next launch -------------------------------------------------------------------------------

TEST_F(SessionTest, ASecondLaunchOnTheSameStoreSeesTheProgress) {
    startLevel();
    complete();
    play({{{"do", "tap"}, {"at", "@ui/compNext"}},
          {{"do", "waitUntil"}, {"scene", "TestLevelB"}},
          {{"do", "wait"}, {"frames", 1}},
          {{"do", "relaunch"}},
          {{"do", "waitUntil"}, {"scene", "TestLevel"}},
          {{"do", "wait"}, {"frames", 1}}});
    // The relaunch starts in TestLevel although the stored index is 1, and leaves that index
    // alone. Level is 3 because three sessions have started: TestLevel, TestLevelB and TestLevel
    // again.
    EXPECT_EQ(store().getInt("LevelNo"), 1);
    EXPECT_EQ(store().getInt("NextLvl"), 1);
    EXPECT_EQ(store().getInt("TestLevelstar"), 2);
    EXPECT_EQ(store().getInt("Level"), 3);
    EXPECT_EQ(text("ui/levelLabel"), "Level 2");
    // One completion took the running count from 1 to 2, and the second launch goes on from there.
    EXPECT_EQ(gameData(runner->trace()).back(), level(2, "Start"));
}

}  // namespace
