// spotless: the game's command line. Headless mode plays a scene on a fixed 1/60 s step with no
// window and no wall-clock waiting, optionally driven by a scenario script.
//
// Exit codes: 0 success, 1 a failed script or a load error, 2 bad arguments.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "engine/engine_types.hpp"
#include "engine/sample.hpp"
#include "engine/scenario.hpp"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

void printSummary(const engine::ScenarioResult& r, size_t stepsInScript, bool hadScript) {
    std::printf("scene: %s\n", r.scene.empty() ? "(none)" : r.scene.c_str());
    std::printf("frames: %lld\n", static_cast<long long>(r.frames));
    std::printf("game time: %.3f s\n", r.gameTime);
    if (hadScript) std::printf("steps: %zu of %zu done\n", r.stepsDone, stepsInScript);
    if (r.launches > 1) std::printf("launches: %d\n", r.launches);
    std::printf("trace:");
    for (const auto& [kind, n] : r.traceKinds) std::printf(" %s=%zu", kind.c_str(), n);
    std::printf("\n");
    if (hadScript) std::printf("result: %s\n", r.ok ? "passed" : "failed");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Spotless, a casual cleaning game.\n"
                 "Headless: plays a scene on a fixed 1/60 s step without a window, optionally driven by a "
                 "scenario script (docs/scenario-format.md)."};
    bool headless = false;
    std::string scene, scriptFile, traceFile, dataDir, assetsDir;
    std::optional<double> seconds;
    std::optional<long long> frames;
    uint64_t seed = 1;
    app.add_flag("--headless", headless, "Run without a window (the only front end in this build)");
    app.add_option("--scene", scene, "Scene to load at each launch (overrides the script's \"scene\")");
    app.add_option("--script", scriptFile, "Scenario script to play")->check(CLI::ExistingFile);
    app.add_option("--trace", traceFile, "Stream the trace (JSON lines) to this file");
    auto* secondsOpt = app.add_option("--seconds", seconds,
                                      "Game seconds to run (default 10 without a script; after a script: extra time)")
                           ->check(CLI::NonNegativeNumber);
    auto* framesOpt = app.add_option("--frames", frames, "Frames to run instead of --seconds")->check(CLI::NonNegativeNumber);
    secondsOpt->excludes(framesOpt);
    app.add_option("--data-dir", dataDir, "Data folder for the store (default: a fresh temporary folder, removed at exit)");
    app.add_option("--assets", assetsDir, "Assets folder (default: $SPOTLESS_ASSETS or the one found near the program)");
    app.add_option("--seed", seed, "Seed of the world's random generator");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kBadArguments;
    }

    if (!headless) {
        std::fprintf(stderr,
                     "spotless: the window front end is not part of this build yet; run with --headless "
                     "(see --help)\n");
        return kBadArguments;
    }

    engine::registerEngineTypes();
    engine::registerSampleTypes();

    engine::ScenarioScript script;
    const bool hasScript = !scriptFile.empty();
    if (hasScript) {
        try {
            script = engine::ScenarioScript::load(scriptFile);
        } catch (const engine::ScenarioError& e) {
            std::fprintf(stderr, "spotless: %s\n", e.what());
            return kFailed;
        }
    }
    if (scene.empty() && script.scene.empty()) {
        std::fprintf(stderr, "spotless: no scene to play: give --scene NAME or a script with \"scene\"\n");
        return kBadArguments;
    }

    engine::ScenarioOptions options;
    options.world.assetsRoot = assetsDir;
    options.world.seed = seed;
    // Headless runs start from a clean store unless told where the data lives, so they repeat.
    if (dataDir.empty()) options.world.temporaryStore = true;
    else options.world.dataDir = dataDir;
    options.startScene = scene;
    options.traceFile = traceFile;

    std::optional<engine::ScenarioRunner> runner;
    try {
        runner.emplace(std::move(options));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spotless: %s\n", e.what());
        return kFailed;
    }

    engine::ScenarioResult result;
    try {
        if (hasScript) {
            result = runner->run(script);
        } else {
            runner->launch();
        }
        if (result.ok) {
            if (frames) runner->stepFrames(*frames);
            else if (seconds) runner->stepSeconds(*seconds);
            else if (!hasScript) runner->stepSeconds(10.0);
            result = runner->summary();
        }
    } catch (const std::exception& e) {
        result = runner->summary();
        result.ok = false;
        result.error = e.what();
    }

    printSummary(result, script.steps.size(), hasScript);
    if (!result.ok) {
        std::fprintf(stderr, "spotless: %s\n", result.error.c_str());
        return kFailed;
    }
    return kOk;
}
