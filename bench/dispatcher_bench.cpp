// The runtime's per-frame tickables and the main-thread dispatcher.
//
// Targets: BM_DispatcherIdleTick and BM_DelayedActionsIdleTick in single-digit nanoseconds
// (one atomic flag read, no lock); BM_Enqueue at least 5 million enqueues per second from one
// thread (items_per_second), also measured from 8 threads; BM_FrameOf64Actions allocates nothing
// per frame once warm (allocs_per_frame).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "allocation_counter.hpp"
#include "monetization/utilities/concurrent_actions.hpp"
#include "monetization/utilities/custom_dispatcher.hpp"

using Monetization::Runtime::Utilities::ConcurrentActions;
using Monetization::Runtime::Utilities::CustomDispatcher;

namespace {

void BM_DispatcherIdleTick(benchmark::State& state) {
    CustomDispatcher d;
    for (auto _ : state) d.Tick();
}
BENCHMARK(BM_DispatcherIdleTick);

void BM_DelayedActionsIdleTick(benchmark::State& state) {
    ConcurrentActions list;
    for (auto _ : state) list.Tick(0.016f, 0.016f);
}
BENCHMARK(BM_DelayedActionsIdleTick);

// Enqueue from 1 or 8 threads; thread 0 plays the main thread and drains every 4096 of its own
// enqueues, so the queue stays bounded and the lock is contended as in a real frame.
CustomDispatcher g_shared;
std::atomic<int64_t> g_ran{0};

void BM_Enqueue(benchmark::State& state) {
    int64_t n = 0;
    for (auto _ : state) {
        g_shared.Enqueue([] { g_ran.fetch_add(1, std::memory_order_relaxed); });
        if (state.thread_index() == 0 && (++n & 4095) == 0) g_shared.Tick();
    }
    if (state.thread_index() == 0) g_shared.Tick();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Enqueue)->Threads(1)->Threads(8)->UseRealTime();

void BM_FrameOf64Actions(benchmark::State& state) {
    CustomDispatcher d;
    int64_t ran = 0;
    for (int i = 0; i < 64; ++i) d.Enqueue([&ran] { ++ran; });
    d.Tick();  // warm: the ring has grown to its size
    const int64_t before = g_allocations.load();
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) d.Enqueue([&ran] { ++ran; });
        d.Tick();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_FrameOf64Actions);

}  // namespace
