// The hand-over contract of a sandbox client's thread, and the futures that carry its answers.
#include "clients/sandbox/client_thread.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "clients/future.hpp"

using clients::sandbox::ClientThread;

namespace {

// Deliveries are scheduled out of due order, so the order in ran shows the sorting: by due time
// first, then by scheduling order for the two at 0.2.
TEST(ClientThreadTest, RunsOnlyDueDeliveriesInDueThenScheduleOrderOnItsOwnThread) {
    ClientThread t("remoteconfig");
    std::vector<std::string> ran;  // written on the client thread, read after deliverDue returned
    std::vector<std::string> threads;
    auto add = [&](double due, std::string name) {
        // The lambda runs after add has returned, so name is copied in; a reference to the
        // parameter would dangle by then.
        t.schedule(due, [&, name] {
            ran.push_back(name);
            threads.push_back(clients::sandbox::currentThreadName());
        });
    };
    add(0.5, "late");
    add(0.2, "first-of-two");
    add(0.2, "second-of-two");
    add(0.1, "earliest");
    EXPECT_EQ(t.deliverDue(0.05), 0u);
    EXPECT_TRUE(ran.empty());
    // The bound is inclusive: with now at 0.2 the deliveries due at 0.1, 0.2 and 0.2 run, which
    // makes 3, and the one at 0.5 stays pending.
    EXPECT_EQ(t.deliverDue(0.2), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"earliest", "first-of-two", "second-of-two"}));
    EXPECT_EQ(t.pending(), 1u);
    EXPECT_EQ(t.deliverDue(1.0), 1u);
    EXPECT_EQ(ran.back(), "late");
    for (const auto& name : threads) EXPECT_EQ(name, "remoteconfig thread");
    EXPECT_EQ(clients::sandbox::currentThreadName(), "main");
}

TEST(ClientThreadTest, ADeliveryThatSchedulesAnotherDueOneRunsItInTheSameHandOver) {
    ClientThread t("adjust");
    std::vector<int> ran;
    t.schedule(0.1, [&] {
        ran.push_back(1);
        // Scheduled while deliverDue(0.2) is still running: 0.15 is already due, so it runs and
        // counts in the same call, while 0.9 is left as the one pending delivery.
        t.schedule(0.15, [&] { ran.push_back(2); });
        t.schedule(0.9, [&] { ran.push_back(3); });
    });
    EXPECT_EQ(t.deliverDue(0.2), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(t.pending(), 1u);
}

TEST(ClientThreadTest, StopDropsPendingDeliveriesAndLaterSchedulesAreIgnored) {
    ClientThread t("firebase");
    bool ran = false;
    t.schedule(0.1, [&] { ran = true; });
    t.stop();
    t.schedule(0.1, [&] { ran = true; });
    // Both the delivery queued before stop and the one scheduled after it were due at 0.1, so a
    // count of 0 at time 10 means they were dropped, not merely late.
    EXPECT_EQ(t.deliverDue(10), 0u);
    EXPECT_FALSE(ran);
    EXPECT_EQ(t.pending(), 0u);
    t.stop();  // twice is fine
}

TEST(FutureTest, CompletesOnceAndCallsBackOnTheCompletingThread) {
    clients::Promise<int> p;
    auto f = p.future();
    EXPECT_EQ(f.status(), clients::kFutureStatusPending);
    EXPECT_EQ(f.result(), nullptr);
    std::thread::id calledOn;
    int seen = 0;
    f.OnCompletion([&](const clients::Future<int>& done) {
        calledOn = std::this_thread::get_id();
        seen = *done.result();
    });
    std::thread worker([&] {
        p.Complete(0, "", 42);
        p.Complete(3, "late", 7);  // ignored
    });
    // The id has to be read before join, because a joined std::thread reports the id of no thread.
    const auto workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(calledOn, workerId);
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(f.status(), clients::kFutureStatusComplete);
    EXPECT_EQ(f.error(), 0);
    EXPECT_EQ(*f.result(), 42);
}

TEST(FutureTest, ACallbackAddedAfterCompletionRunsAtOnceAndAnInvalidFutureNever) {
    clients::Promise<bool> p;
    p.Complete(2, "The fetch failed", false);
    int calls = 0;
    // The callback runs inside OnCompletion, on the calling thread, so calls is already 1 on the
    // next statement.
    p.future().OnCompletion([&](const clients::Future<bool>& f) {
        ++calls;
        EXPECT_EQ(f.error(), 2);
        EXPECT_EQ(f.error_message(), "The fetch failed");
    });
    EXPECT_EQ(calls, 1);
    clients::Future<bool> invalid;
    invalid.OnCompletion([&](const clients::Future<bool>&) { ++calls; });
    EXPECT_EQ(invalid.status(), clients::kFutureStatusInvalid);
    EXPECT_EQ(calls, 1);
}

}  // namespace
