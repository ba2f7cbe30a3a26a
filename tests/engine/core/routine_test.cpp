// Routines and delayed calls by name at their frame boundaries.
#include <gtest/gtest.h>

#include "engine/core/reflection.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/trace.hpp"
#include "engine/world/world.hpp"
#include "testing/counting_component.hpp"

using namespace engine;

namespace {

// Component whose routines and methods note a label and the current frame number in marks, so
// tests can check on which frame each step ran.
struct Runner : Component {
    std::vector<std::pair<std::string, int64_t>> marks;  // label, frame
    void mark(const std::string& s) { marks.emplace_back(s, world().time().frameCount); }
    // Returns the frame of the first mark with this label, or -1 if there is none. Later marks
    // with the same label are not seen, so tests that repeat a label clear marks or count the
    // entries.
    int64_t frameOf(const std::string& s) const {
        for (auto& [l, f] : marks)
            if (l == s) return f;
        return -1;
    }
    // Calling this only creates the routine; the body, and so the begin mark, runs when
    // startRoutine takes it.
    Routine waitScaled(double s) {
        mark("begin");
        co_await WaitForSeconds(s);
        mark("end");
    }
    Routine waitReal(double s) {
        co_await WaitForSecondsRealtime(s);
        mark("end");
    }
    Routine twoFrames() {
        mark("a");
        co_await NextFrame();
        mark("b");
        co_await NextFrame();
        mark("c");
    }
    bool flag = false;
    Routine untilFlag() {
        // The predicate reads flag through this, so it sees changes a test makes between frames.
        co_await WaitUntil([this] { return flag; });
        mark("flag");
    }
    Routine countdown() {
        for (int i = 5; i >= 1; --i) {
            mark("(" + std::to_string(i) + ")");
            co_await WaitForSeconds(1.2);
        }
        mark("done");
    }
    // The code after stopAllRoutines() still runs up to the next co_await, since a running
    // function cannot be cut off midway. It is then never resumed.
    Routine stopsItself() {
        mark("before");
        stopAllRoutines();
        co_await NextFrame();
        mark("after");
    }
    Routine throws() {
        // Waiting one frame first makes the exception come out of a world step and not out of
        // startRoutine.
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
    Routine waitsForOther(RoutineId other) {
        co_await WaitForRoutine(other);
        mark("other done");
    }
    void Fire() { mark("Fire"); }
    void FireInt(int n) { mark("FireInt" + std::to_string(n)); }
};

struct RoutineTest : ::testing::Test {
    // Runs once for the whole suite. Delayed calls find their method by name, so Fire must be
    // registered before a test invokes it.
    static void SetUpTestSuite() {
        TypeRegistry::instance()
            .add<Runner>("RoutineRunner")
            .method("Fire", &Runner::Fire)
            .method("FireInt", &Runner::FireInt);
    }
    World world{WorldOptions{.temporaryStore = true}};
    // Must stay declared after world, which its initializer uses. The world owns the component, so
    // r dangles once its object has been destroyed and a frame has passed.
    Runner* r = world.createObject("runner")->addComponent<Runner>();
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 60.0);
    }
};

TEST_F(RoutineTest, FirstSegmentRunsAtOnce) {
    r->startRoutine(r->waitScaled(1));
    EXPECT_EQ(r->frameOf("begin"), 0);
}

// A wait resumes on the first frame whose time is at or past start + duration.
TEST_F(RoutineTest, ScaledWaitBoundaries) {
    struct Case {
        double seconds;
        int64_t frame;
    };
    // At 60 frames a second, 1.2 s is 72 frames and 0.5 s is 30. A wait of 0 or 0.01 s still takes
    // one frame, and 0.02 s, which is 1.2 frames, rounds up to two. The exact multiples would show
    // a resume that came a frame late through rounding in the summed time.
    for (Case c : {Case{1.2, 72}, Case{0.5, 30}, Case{1.0 / 60.0, 1}, Case{0.0, 1}, Case{0.01, 1}, Case{0.02, 2}}) {
        // A new world for each case starts at frame 0, so the frame of the end mark equals the
        // length of the wait.
        World w{WorldOptions{.temporaryStore = true}};
        auto* run = w.createObject("r")->addComponent<Runner>();
        run->startRoutine(run->waitScaled(c.seconds));
        for (int i = 0; i < 100; ++i) w.step(1.0 / 60.0);
        EXPECT_EQ(run->frameOf("end"), c.frame) << "wait " << c.seconds;
    }
}

TEST_F(RoutineTest, CountdownStepsAtOnePointTwoSeconds) {
    r->startRoutine(r->countdown());
    frames(400);
    // Five waits of 72 frames each, with the done mark at 5 * 72 = 360, inside the 400 frames
    // stepped.
    std::vector<int64_t> expected{0, 72, 144, 216, 288, 360};
    std::vector<int64_t> got;
    for (auto& [l, f] : r->marks) got.push_back(f);
    EXPECT_EQ(got, expected);
}

TEST_F(RoutineTest, ScaledWaitFollowsTimeScaleRealtimeDoesNot) {
    // With a scale of 0 game time stands still, so only the realtime wait can finish in the first
    // 60 frames. The scaled one then needs its full 30 frames, ending at 60 + 30 = 90.
    world.time().timeScale = 0;
    r->startRoutine(r->waitScaled(0.5));
    auto* other = world.createObject("o")->addComponent<Runner>();
    other->startRoutine(other->waitReal(0.5));
    frames(60);
    EXPECT_EQ(r->frameOf("end"), -1);
    EXPECT_EQ(other->frameOf("end"), 30);
    world.time().timeScale = 1;
    frames(30);
    EXPECT_EQ(r->frameOf("end"), 90);
}

TEST_F(RoutineTest, NextFrameAndWaitUntil) {
    r->startRoutine(r->twoFrames());
    r->startRoutine(r->untilFlag());
    frames(3);
    EXPECT_EQ(r->frameOf("a"), 0);
    EXPECT_EQ(r->frameOf("b"), 1);
    EXPECT_EQ(r->frameOf("c"), 2);
    EXPECT_EQ(r->frameOf("flag"), -1);
    // Set after frame 3 has finished, so the condition is first found true on frame 4.
    r->flag = true;
    frames(1);
    EXPECT_EQ(r->frameOf("flag"), 4);
}

TEST_F(RoutineTest, EndsWhenObjectDeactivatedNotWhenComponentDisabled) {
    r->startRoutine(r->waitScaled(0.1));
    r->setEnabled(false);
    frames(10);
    EXPECT_EQ(r->frameOf("end"), 6);

    r->startRoutine(r->waitScaled(0.1));
    // Deactivating ends the routine for good; switching the object back on must not revive it. The
    // end marks are counted because frameOf would still find the one from the first half.
    r->gameObject().setActive(false);
    r->gameObject().setActive(true);
    frames(10);
    EXPECT_EQ(std::count_if(r->marks.begin(), r->marks.end(), [](auto& m) { return m.first == "end"; }), 1);
    EXPECT_EQ(world.scheduler().runningCount(), 0u);
}

TEST_F(RoutineTest, EndsSilentlyWhenObjectDestroyed) {
    r->startRoutine(r->waitScaled(0.1));
    world.destroy(&r->gameObject());
    frames(20);  // must not resume into a freed component
    EXPECT_EQ(world.scheduler().runningCount(), 0u);
}

TEST_F(RoutineTest, StopOneStopAllAndStopFromInside) {
    RoutineId a = r->startRoutine(r->waitScaled(0.1));
    // A second routine on the same component shows that stopRoutine ends only the one whose id it
    // is given.
    r->startRoutine(r->twoFrames());
    r->stopRoutine(a);
    frames(10);
    EXPECT_EQ(r->frameOf("end"), -1);
    EXPECT_EQ(r->frameOf("c"), 2);

    // Cleared so that frameOf cannot find marks of the first half. Ten frames have passed, so the
    // new routines begin at frame 10.
    r->marks.clear();
    r->startRoutine(r->waitScaled(0.1));
    r->startRoutine(r->stopsItself());
    frames(10);
    EXPECT_EQ(r->frameOf("before"), 10);
    EXPECT_EQ(r->frameOf("after"), -1);
    EXPECT_EQ(r->frameOf("end"), -1);
}

TEST_F(RoutineTest, NotStartedOnInactiveObject) {
    r->gameObject().setActive(false);
    // An id of 0 means that nothing was started, and the empty marks show that not even the first
    // segment ran.
    EXPECT_EQ(r->startRoutine(r->waitScaled(0.1)), 0u);
    EXPECT_TRUE(r->marks.empty());
}

// An exception ends its own routine and is logged with its text; it must not escape from
// world.step.
TEST_F(RoutineTest, ThrowingRoutineEndsAndIsLogged) {
    r->startRoutine(r->throws());
    frames(3);
    EXPECT_EQ(world.scheduler().runningCount(), 0u);
    bool logged = false;
    for (auto& e : world.trace().ofKind("log"))
        if (e.details["message"].get<std::string>().find("boom") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
}

TEST_F(RoutineTest, WaitForAnotherRoutine) {
    RoutineId inner = r->startRoutine(r->waitScaled(0.5));
    r->startRoutine(r->waitsForOther(inner));
    frames(40);
    EXPECT_EQ(r->frameOf("end"), 30);
    EXPECT_EQ(r->frameOf("other done"), 30);  // same frame, right after the inner one ends
}

TEST_F(RoutineTest, DelayedCallBoundaries) {
    r->invoke("Fire", 0);
    frames(1);
    EXPECT_EQ(r->frameOf("Fire"), 1);  // delay 0 runs next frame

    r->marks.clear();
    r->invoke("Fire", 1.0f);
    EXPECT_TRUE(r->isInvoking("Fire"));
    // The call was made on frame 1, so a delay of 60 frames falls on frame 61.
    frames(60);
    EXPECT_EQ(r->frameOf("Fire"), 61);
    EXPECT_FALSE(r->isInvoking("Fire"));
}

// Unlike a routine, a delayed call survives deactivation of its object; only cancelling it or
// destroying the component drops it.
TEST_F(RoutineTest, DelayedCallFiresWhileComponentExistsEvenIfInactive) {
    r->invoke("Fire", 0.1f);
    r->gameObject().setActive(false);
    frames(10);
    EXPECT_NE(r->frameOf("Fire"), -1);
}

TEST_F(RoutineTest, DelayedCallCancelledAndDroppedWithComponent) {
    r->invoke("Fire", 0.1f);
    r->cancelInvoke("Fire");
    frames(10);
    EXPECT_EQ(r->frameOf("Fire"), -1);

    r->invoke("Fire", 0.1f);
    world.destroy(&r->gameObject());
    frames(10);  // would touch freed memory if the call survived its component
    EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(RoutineTest, DelayedCallOfUnknownMethodIsRefusedWithALine) {
    r->invoke("NoSuchMethod", 0.1f);
    // Without a name, isInvoking() asks about any pending call. The refusal comes at the time of
    // the call and leaves exactly one log entry.
    EXPECT_FALSE(r->isInvoking());
    EXPECT_EQ(world.trace().count("log"), 1u);
}

TEST_F(RoutineTest, RepeatingCall) {
    // The first 0.5 is the delay and the second the interval, so the calls fall on frames 30, 60
    // and 90, three within 91 frames.
    world.scheduler().invoke(*r, "Fire", 0.5, 0.5);
    frames(91);
    EXPECT_EQ(std::count_if(r->marks.begin(), r->marks.end(), [](auto& m) { return m.first == "Fire"; }), 3);
    // Without a name this cancels all pending calls of the component. Left running, the call would
    // have fired again on frames 120 and 150.
    r->cancelInvoke();
    frames(60);
    EXPECT_EQ(std::count_if(r->marks.begin(), r->marks.end(), [](auto& m) { return m.first == "Fire"; }), 3);
}

}  // namespace
