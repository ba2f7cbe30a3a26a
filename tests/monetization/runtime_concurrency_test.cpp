// Producers on client threads against the main thread's ticks; run under the thread sanitizer
// (tsan preset, filter '*Concurrency*').
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/world/world.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/utilities/concurrent_actions.hpp"
#include "monetization/utilities/delayed_action_manager.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"
#include "runtime_fixture.hpp"

using Monetization::Runtime::Logger::Message;
using Monetization::Runtime::Logger::Tag;
using Monetization::Runtime::Utilities::ConcurrentActions;
using Monetization::Runtime::Utilities::DelayedActionManager;
using Monetization::Runtime::Utilities::ThreadDispatcher;

namespace {

constexpr int kProducers = 8;
constexpr int kPerProducer = 2000;

class RuntimeConcurrencyTest : public runtime_testing::RuntimeTest {
protected:
    // Ticks the main thread until every producer has finished and `done` holds.
    template <class Done>
    void tickUntil(std::vector<std::thread>& producers, std::atomic<int>& finished, Done done) {
        while (finished.load() < kProducers || !done()) frame();
        for (auto& t : producers) t.join();
    }
};

TEST_F(RuntimeConcurrencyTest, EightProducersEnqueueWhileTheMainThreadDrains) {
    // Touched only on the main thread, by the actions: no lock needed if the dispatcher is right.
    std::vector<std::vector<int>> seen(kProducers);
    int total = 0;
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
                ThreadDispatcher::Enqueue([&, p, i] {
                    seen[static_cast<size_t>(p)].push_back(i);
                    ++total;
                });
            finished.fetch_add(1);
        });
    tickUntil(producers, finished, [&] { return total == kProducers * kPerProducer; });

    for (int p = 0; p < kProducers; ++p) {
        const auto& s = seen[static_cast<size_t>(p)];
        ASSERT_EQ(s.size(), static_cast<size_t>(kPerProducer)) << p;
        for (int i = 0; i < kPerProducer; ++i) ASSERT_EQ(s[static_cast<size_t>(i)], i) << "producer " << p;
    }
}

TEST_F(RuntimeConcurrencyTest, EightProducersScheduleDelayedActionsWhileTheMainThreadTicks) {
    int ran = 0;  // main thread only
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
                DelayedActionManager::Add([&] { ++ran; }, static_cast<float>(i % 3) * 0.01f, (i + p) % 2 == 0);
            finished.fetch_add(1);
        });
    tickUntil(producers, finished, [&] { return ran == kProducers * kPerProducer; });
    EXPECT_EQ(ran, kProducers * kPerProducer);
}

TEST_F(RuntimeConcurrencyTest, ActionsThatScheduleMoreWorkWhileProducersAddDoNotRace) {
    ConcurrentActions list;
    std::atomic<int> ran{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                list.AddAction(
                    [&] {
                        ran.fetch_add(1);
                        list.AddAction([&] { ran.fetch_add(1); }, 0, false);  // re-entrant add from the tick
                    },
                    0, false);
        });
    for (auto& t : producers) t.join();
    while (ran.load() < kProducers * 500 * 2) list.Tick(0.016f, 0.016f);
    EXPECT_EQ(ran.load(), kProducers * 500 * 2);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(RuntimeConcurrencyTest, LinesFromManyThreadsAreAllWrittenWhole) {
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([p] {
            for (int i = 0; i < 50; ++i)
                Message::Log(Tag::Admob, "thread " + std::to_string(p) + " line " + std::to_string(i));
        });
    for (auto& t : producers) t.join();
    const auto lines = linesOf("runtime_log", "line");
    ASSERT_EQ(lines.size(), static_cast<size_t>(kProducers * 50));
    for (const auto& l : lines) EXPECT_EQ(l.rfind("[Admob] thread ", 0), 0u) << l;
}

TEST_F(RuntimeConcurrencyTest, ClientThreadsLogWhileTheWorldStepsAndEveryLineCarriesAWholeClockStamp) {
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::vector<std::thread> clientThreads;
    for (int p = 0; p < 4; ++p)
        clientThreads.emplace_back([&, p] {
            int i = 0;
            while (!stop.load()) {
                Message::Log(Tag::Admob, "client " + std::to_string(p) + " line " + std::to_string(i++));
                engine::logInfo("console line");
                if (engine::World* w = engine::World::current()) (void)w->clockStamp();
                written.fetch_add(1);
            }
        });
    // At least 300 frames, and on until the client threads have written while it stepped.
    int64_t frames = 0;
    while (frames < 300 || written.load() < 400) {
        frame();
        ++frames;
    }
    stop = true;
    for (auto& t : clientThreads) t.join();
    size_t fromClients = 0;
    for (const auto& e : world.trace().entries()) {
        if (e.kind != "runtime_log" && e.kind != "log") continue;
        ++fromClients;
        // Frame and time come from the same clock advance (60 frames a second at time scale 1): a
        // torn pair is a whole frame off, the float steps drift by far less than a quarter.
        EXPECT_NEAR(e.time, static_cast<double>(e.frame) / 60.0, 0.25 / 60.0) << e.frame;
        EXPECT_LE(e.frame, frames);
    }
    EXPECT_GE(fromClients, 800u);
}

}  // namespace
