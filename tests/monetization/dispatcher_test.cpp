/*
 * Checks how work from other threads reaches the main thread. ThreadDispatcher is a static queue:
 * Enqueue stores an action from whichever thread calls it, and the next frame's tick runs the
 * stored actions in order. A throw is caught per action and goes to the log or to the
 * unhandled-exception reporter, so the rest of the queue still runs. Queue and reporter are shared
 * state that a new app instance resets. The last test uses a CustomDispatcher directly to check
 * the order of its queue as it grows.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/store.hpp"
#include "monetization/utilities/custom_dispatcher.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"
#include "monetization/utilities/unhandled_exception.hpp"
#include "runtime_fixture.hpp"

using Monetization::Runtime::Utilities::CustomDispatcher;
using Monetization::Runtime::Utilities::Exception;
using Monetization::Runtime::Utilities::SetUnhandledExceptionReporter;
using Monetization::Runtime::Utilities::ThreadDispatcher;

namespace {

class DispatcherTest : public runtime_testing::RuntimeTest {};

// One stored value of the log switch, and whether an error then ends up as a log line or as an
// exception report.
struct ThrowCase {
    const char* name;
    int useLogs;  // stored "UseLogs"; -1 leaves it absent
    bool expectLogLine;
};

class DispatcherThrowTest : public runtime_testing::RuntimeTest, public ::testing::WithParamInterface<ThrowCase> {};

// Ten actions are queued from a second thread and the fifth throws before it records itself. The
// result is 0 to 9 without 4, in order, and a single error.
TEST_P(DispatcherThrowTest, TenBackgroundActionsRunInOrderNextFrameAndAThrowIsReportedOnce) {
    const ThrowCase& c = GetParam();
    if (c.useLogs >= 0) world.store().setInt("UseLogs", c.useLogs);

    std::vector<int> ran;
    std::thread producer([&] {
        for (int i = 0; i < 10; ++i)
            ThreadDispatcher::Enqueue([&ran, i] {
                if (i == 4) throw std::runtime_error("action four failed");
                ran.push_back(i);
            });
    });
    // Joining first makes sure that all ten actions are queued and that no other thread is running
    // when the frame starts.
    producer.join();
    EXPECT_TRUE(ran.empty()) << "enqueued work must wait for the main thread's tick";

    frame();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9}));

    const auto errors = linesOf("runtime_log", "line");
    const auto reports = world.trace().ofKind("unhandled_exception");
    // The two outputs exclude each other: an error that was logged must not be reported as well,
    // and the other way round.
    if (c.expectLogLine) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("[Dispatcher] Exception > Message : action four failed, StackTrace : ", 0), 0u)
            << errors[0];
        EXPECT_TRUE(reports.empty());
    } else {
        EXPECT_TRUE(errors.empty());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].details.at("message"), "action four failed");
    }

    frame();
    EXPECT_EQ(ran.size(), 9u) << "a drained action never runs twice";
}

// Only a stored 1 switches the log on. 2 and a missing key behave like 0, so the switch is not a
// test for non-zero.
INSTANTIATE_TEST_SUITE_P(LogSwitch, DispatcherThrowTest,
                         ::testing::Values(ThrowCase{"LogsOn", 1, true}, ThrowCase{"LogsOff", 0, false},
                                           ThrowCase{"Absent", -1, false}, ThrowCase{"Two", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// "inner" is queued while "outer" runs, so it lands behind "second", yet it still runs in the same
// frame. The drain goes on until the queue is empty and does not stop at the count it started
// with.
TEST_F(DispatcherTest, WorkEnqueuedByARunningActionRunsInTheSameDrain) {
    std::vector<std::string> order;
    ThreadDispatcher::Enqueue([&] {
        order.push_back("outer");
        ThreadDispatcher::Enqueue([&] { order.push_back("inner"); });
    });
    ThreadDispatcher::Enqueue([&] { order.push_back("second"); });
    frame();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "second", "inner"}));
}

// The null entry must neither be called nor end the drain before the action behind it.
TEST_F(DispatcherTest, NullActionsAreSkipped) {
    int ran = 0;
    ThreadDispatcher::Enqueue(nullptr);
    ThreadDispatcher::Enqueue([&] { ++ran; });
    frame();
    EXPECT_EQ(ran, 1);
}

// An int is not a std::exception, so a handler for that type alone would let it escape from the
// frame. It still has to leave one report.
TEST_F(DispatcherTest, NonStandardThrowsAreCaughtToo) {
    int ran = 0;
    ThreadDispatcher::Enqueue([] { throw 42; });
    ThreadDispatcher::Enqueue([&] { ++ran; });
    frame();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(world.trace().count("unhandled_exception"), 1u);
}

// A bound reporter takes the place of the default report, so the trace stays empty while it is
// bound.
TEST_F(DispatcherTest, ABoundReporterReceivesErrorsUntilTheNextAppInstance) {
    std::vector<std::string> reported;
    SetUnhandledExceptionReporter([&](const Exception& e) { reported.push_back(e.Message()); });
    ThreadDispatcher::Enqueue([] { throw std::logic_error("bad state"); });
    frame();
    EXPECT_EQ(reported, (std::vector<std::string>{"bad state"}));
    EXPECT_EQ(world.trace().count("unhandled_exception"), 0u);

    // The next launch must not call a reporter bound by the previous one.
    engine::World next{engine::WorldOptions{.temporaryStore = true}};
    // Thrown under the new world. The old reporter keeps its single message, and the error goes to
    // the new world's trace instead.
    ThreadDispatcher::Enqueue([] { throw std::logic_error("again"); });
    next.step(1.0 / 60.0);
    ThreadDispatcher::GetTickable().Tick();
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(next.trace().count("unhandled_exception"), 1u);
}

// The action is queued but never ticked in the first world. Creating the second one empties the
// queue, so the tick by hand finds nothing to run.
TEST_F(DispatcherTest, ANewAppInstanceDropsWorkQueuedByThePreviousOne) {
    int ran = 0;
    ThreadDispatcher::Enqueue([&] { ++ran; });
    engine::World next{engine::WorldOptions{.temporaryStore = true}};
    ThreadDispatcher::GetTickable().Tick();
    EXPECT_EQ(ran, 0);
}

// Five rounds of 11 and a last batch of 40 give 95 actions. Each takes its number when it is
// queued, so position i of the result must hold i; a lost, repeated or swapped action would break
// that.
TEST(CustomDispatcherTest, QueueKeepsOrderAcrossGrowthAndWrapAround) {
    CustomDispatcher d;
    std::vector<int> ran;
    int next = 0;
    // Interleave partial drains with pushes so the ring wraps, then grow it while wrapped.
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 11; ++i) d.Enqueue([&ran, v = next++] { ran.push_back(v); });
        d.Tick();
    }
    // Queued without a tick in between, so the queue has to hold 40 at once after never holding
    // more than 11.
    for (int i = 0; i < 40; ++i) d.Enqueue([&ran, v = next++] { ran.push_back(v); });
    EXPECT_EQ(d.Count(), 40u);
    d.Tick();
    ASSERT_EQ(ran.size(), static_cast<size_t>(next));
    for (int i = 0; i < next; ++i) ASSERT_EQ(ran[static_cast<size_t>(i)], i);
    EXPECT_EQ(d.Count(), 0u);
}

}  // namespace
