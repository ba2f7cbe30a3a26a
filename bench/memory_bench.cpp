// Peak resident memory of the game as a whole process (the time column is the run's wall time).
//   Headless/<Level>:   the level's walkthrough on the fixed step, no picture
//   Autoplay:           every walkthrough one after another (--autoplay)
//   Offscreen/<Level>/<size>: the offscreen renderer drawing the level at 540x960 and 1080x1920
//   Window/<Level>:     the level's walkthrough played through in the window at 540x960, in real
//                       time (needs a display: DISPLAY, e.g. under Xvfb; --benchmark_filter=Window)
// Targets: under 32 MiB for any single level headless, under 48 MiB for the whole autoplay;
// the window under 64 MiB over every level's walkthrough at 540x960, and under 120 MiB at
// 1080x1920.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process_run.hpp"

namespace {

using bench_support::runApp;
namespace fs = std::filesystem;

void measure(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        const auto r = runApp(args);
        if (!r.started || r.exitCode != 0) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        state.counters["peak_MiB"] = r.peakMiB;
    }
}

std::vector<std::string> levels() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(bench_support::assetsPath()) / "walkthroughs", ec))
        if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

const bool registered = [] {
    const std::string assets = bench_support::assetsPath();
    const auto tune = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
    };
    for (const std::string& level : levels()) {
        const std::string script = assets + "/walkthroughs/" + level + ".json";
        tune(benchmark::RegisterBenchmark(("Headless/" + level).c_str(), [=](benchmark::State& s) {
            measure(s, {"--assets", assets, "--headless", "--script", script});
        }));
    }
    tune(benchmark::RegisterBenchmark("Autoplay", [=](benchmark::State& s) {
        measure(s, {"--assets", assets, "--autoplay"});
    }));
    const std::string out = "/tmp/spotless_memory_bench_" + std::to_string(getpid()) + ".png";
    for (const char* level : {"ToiletClean", "WindowClean"})
        for (const char* size : {"540x960", "1080x1920"})
            tune(benchmark::RegisterBenchmark((std::string("Offscreen/") + level + "/" + size).c_str(), [=](benchmark::
                                                                                                                State&
                                                                                                                    s) {
                measure(s, {"--assets", assets, "--scene", level, "--size", size, "--screenshot", out, "--at", "2"});
            }));
    // The window plays each walkthrough in real time (MakeOver: 43 s), so these run once each
    // unless --benchmark_repetitions asks for more; the peak is steady from run to run.
    for (const std::string& level : levels()) {
        const std::string script = assets + "/walkthroughs/" + level + ".json";
        benchmark::RegisterBenchmark(
            ("Window/" + level).c_str(),
            [=](benchmark::State& s) {
                const char* display = std::getenv("DISPLAY");
                if (!display || !*display) {
                    s.SkipWithError("no DISPLAY (run under Xvfb for the window figures)");
                    return;
                }
                measure(s, {"--assets", assets, "--script", script, "--seconds", "0", "--size", "540x960"});
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

}  // namespace
