/*
 * Checks actions that run after a delay, both through the static DelayedActionManager, driven by
 * the fixture's frames, and directly on a ConcurrentActions list. An entry holds an action, a
 * delay and a flag that selects real time instead of game time. Each tick lowers the remaining
 * delay, and an entry that reaches 0 or less runs once and is removed. The manager's entries are
 * shared state that ends with the app instance. Errors thrown by an action go to the log or to the
 * exception report, depending on the stored "UseLogs".
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/platform/store.hpp"
#include "monetization/utilities/concurrent_actions.hpp"
#include "monetization/utilities/delayed_action_manager.hpp"
#include "runtime_fixture.hpp"

using Monetization::Runtime::Utilities::ConcurrentActions;
using Monetization::Runtime::Utilities::DelayedActionManager;

namespace {

class DelayedActionsTest : public runtime_testing::RuntimeTest {
protected:
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

// Both entries wait one second and differ just in the flag. At scale 0 game time does not advance,
// so only the real-time entry can come due.
TEST_F(DelayedActionsTest, RealTimeEntriesRunWhileTheGameIsFrozenAndGameTimeEntriesWait) {
    world.time().timeScale = 0;
    bool real = false, game = false;
    DelayedActionManager::Add([&] { real = true; }, 1.0f, true);
    DelayedActionManager::Add([&] { game = true; }, 1.0f, false);

    frames(54);  // 0.9 s
    EXPECT_FALSE(real);
    frames(8);  // past 1 s of real time
    EXPECT_TRUE(real);

    frames(600);  // ten more seconds, still frozen
    EXPECT_FALSE(game);

    // The 620 or so frozen frames must not have counted. The game-time entry still needs its full
    // second, so 54 frames are too few and 62, about 1.03 s, are enough.
    world.time().timeScale = 1;
    frames(54);
    EXPECT_FALSE(game);
    frames(8);
    EXPECT_TRUE(game);
}

// A delay of 0 still goes through the list, so the caller can finish its own work first. The
// second frame shows that the entry is gone after its run.
TEST_F(DelayedActionsTest, ZeroDelayRunsOnTheNextTickNotAtOnce) {
    int ran = 0;
    DelayedActionManager::Add([&] { ++ran; }, 0, false);
    EXPECT_EQ(ran, 0);
    frame();
    EXPECT_EQ(ran, 1);
    frame();
    EXPECT_EQ(ran, 1);
}

// One tick of 1 s leaves a and b at -0.5, c at -0.75 and d at exactly 0, so all four are due,
// while "later" has 1 s left. They run in the order they were added, not by delay: c was due
// earliest but comes third. If removing a moved the list under the loop, b would be skipped.
TEST(ConcurrentActionsTest, EntriesDueTogetherRunInAdditionOrderWithoutSkippingAfterARemoval) {
    ConcurrentActions list;
    std::vector<std::string> order;
    list.AddAction([&] { order.push_back("a"); }, 0.5f, false);
    list.AddAction([&] { order.push_back("b"); }, 0.5f, false);
    list.AddAction([&] { order.push_back("later"); }, 2.0f, false);
    list.AddAction([&] { order.push_back("c"); }, 0.25f, false);
    list.AddAction([&] { order.push_back("d"); }, 1.0f, false);  // due exactly at 0

    // Both time steps are the same, so the real-time flag makes no difference in these list tests.
    list.Tick(1.0f, 1.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list.Count(), 1u);

    list.Tick(1.0f, 1.0f);
    EXPECT_EQ(order.back(), "later");
    EXPECT_EQ(list.Count(), 0u);
}

// The running action adds to the list that is being walked, so the pass must cope with growth.
// "soon" goes from 0.5 to -0.5 in the same tick and runs. "next" goes from 1.5 to 0.5 and needs
// the second tick.
TEST(ConcurrentActionsTest, EntriesAddedByARunningActionAreVisitedInTheSamePass) {
    ConcurrentActions list;
    std::vector<std::string> order;
    list.AddAction(
        [&] {
            order.push_back("first");
            list.AddAction([&] { order.push_back("soon"); }, 0.5f, false);  // first step taken at once
            list.AddAction([&] { order.push_back("next"); }, 1.5f, false);
        },
        0, false);
    list.Tick(1.0f, 1.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "soon"}));
    list.Tick(1.0f, 1.0f);
    EXPECT_EQ(order.back(), "next");
}

// A null action is accepted when added and takes up an entry until it is due. It is then removed
// without being called, and the entry behind it still runs.
TEST(ConcurrentActionsTest, NullEntriesAreDroppedWhenDue) {
    ConcurrentActions list;
    int ran = 0;
    list.AddAction(nullptr, 0.5f, false);
    list.AddAction([&] { ++ran; }, 0.5f, false);
    list.Tick(1.0f, 1.0f);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(list.Count(), 0u);
}

// The throwing entry sits between two others, so the test shows that neither its neighbour nor its
// own removal suffers from the throw. Three frames are run because an entry left in the list would
// throw again in each.
TEST_F(DelayedActionsTest, AThrowingActionIsReportedOnceAndRemovedWhileTheOthersRun) {
    int throws = 0;
    std::vector<int> ran;
    DelayedActionManager::Add([&] { ran.push_back(1); }, 0, false);
    DelayedActionManager::Add(
        [&] {
            ++throws;
            throw std::runtime_error("delayed failure");
        },
        0, false);
    DelayedActionManager::Add([&] { ran.push_back(3); }, 0, false);

    frame();
    frame();
    frame();
    EXPECT_EQ(throws, 1) << "a throwing entry must not stay due";
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    const auto reports = world.trace().ofKind("unhandled_exception");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].details.at("message"), "delayed failure");
}

// With "UseLogs" at 1 the error becomes a log line.
TEST_F(DelayedActionsTest, WithLogsOnAThrowingActionIsLoggedUnderTheDispatcherTag) {
    world.store().setInt("UseLogs", 1);
    DelayedActionManager::Add([] { throw std::runtime_error("late"); }, 0, true);
    frame();
    const auto lines = linesOf("runtime_log", "line");
    ASSERT_EQ(lines.size(), 1u);
    // Finding the text at position 0 means the line starts with it. What follows as the stack
    // trace is left open.
    EXPECT_EQ(lines[0].rfind("[Dispatcher] Exception > Message : late, StackTrace : ", 0), 0u) << lines[0];
}

// The entry has no delay and uses real time, so it would run in the first tick if it were still
// there. Creating the second world is what drops it.
TEST_F(DelayedActionsTest, ANewAppInstanceStartsWithoutThePreviousEntries) {
    int ran = 0;
    DelayedActionManager::Add([&] { ++ran; }, 0, true);
    engine::World next{engine::WorldOptions{.temporaryStore = true}};
    next.step(1.0 / 60.0);
    // Ticked by hand, so that the check does not depend on the new world having a runtime object.
    DelayedActionManager::GetTickable().Tick();
    EXPECT_EQ(ran, 0);
}

}  // namespace
