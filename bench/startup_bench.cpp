// Start-up of the game as a whole process: exec to the first frame.
//   headless:  exec to exit of a one-frame fixed-step run of the level
//   offscreen: exec to exit of a screenshot of the level's first frame (drawn and written)
//   window:    exec to the window's "first frame presented" line (needs a display: DISPLAY)
// Target: the window's first frame of ToiletClean and WindowClean under 120 ms (median).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "process_run.hpp"

namespace {

using bench_support::runApp;

void report(benchmark::State& state, const bench_support::ProcessResult& r, bool wantMarker) {
    if (!r.started || (wantMarker ? !r.sawMarker : r.exitCode != 0)) {
        state.SkipWithError("the game did not start or failed");
        return;
    }
    state.SetIterationTime(r.seconds);
    state.counters["peak_MiB"] = r.peakMiB;
}

void BM_StartHeadless(benchmark::State& state, const char* scene) {
    for (auto _ : state)
        report(state,
               runApp({"--assets", bench_support::assetsPath(), "--headless", "--scene", scene, "--frames", "1"}),
               false);
}

void BM_StartOffscreen(benchmark::State& state, const char* scene) {
    const std::string out = "/tmp/spotless_startup_bench_" + std::to_string(getpid()) + ".png";
    for (auto _ : state)
        report(state,
               runApp({"--assets", bench_support::assetsPath(), "--scene", scene, "--screenshot", out, "--at", "0.01"}),
               false);
    std::remove(out.c_str());
}

void BM_StartWindow(benchmark::State& state, const char* scene) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no DISPLAY (run under Xvfb for the window figures)");
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state)
        report(state,
               runApp({"--assets", bench_support::assetsPath(), "--scene", scene, "-v", "--data-dir",
                       "/tmp/spotless_startup_bench_data"},
                      "first frame presented"),
               true);
}

#define STARTUP(fn, scene)               \
    BENCHMARK_CAPTURE(fn, scene, #scene) \
        ->UseManualTime()                \
        ->Unit(benchmark::kMillisecond)  \
        ->Iterations(1)                  \
        ->Repetitions(7)                 \
        ->ReportAggregatesOnly(true)

STARTUP(BM_StartHeadless, ToiletClean);
STARTUP(BM_StartHeadless, WindowClean);
STARTUP(BM_StartOffscreen, ToiletClean);
STARTUP(BM_StartOffscreen, WindowClean);
STARTUP(BM_StartWindow, ToiletClean);
STARTUP(BM_StartWindow, WindowClean);
STARTUP(BM_StartWindow, MainMenu);

}  // namespace
