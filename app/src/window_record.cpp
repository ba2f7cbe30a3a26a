// The window played by the player while the session is written down as a scenario script
// (--record FILE). The world steps on the fixed 1/60 s step of the headless runner, held to the
// wall clock by the window, so every input lands on a frame the replay can name.
#include <cstdio>
#include <fstream>
#include <optional>

#include "app.hpp"
#include "backends/sdl/window.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_ads.hpp"
#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "frame_times.hpp"
#include "session/session_recording.hpp"
#include "session/session_sampler.hpp"

namespace app {

using nlohmann::json;

int runWindowRecord(const Common& c, bool fullscreen) {
    std::string why;
    if (!backends::sdl::Window::displayAvailable(&why)) {
        fail("cannot open the window: " + why + "; --record plays in the window (see --help)");
        return kBadArguments;
    }
    Common start = c;
    start.assetsDir = checkedAssets(c.assetsDir);
    if (start.assetsDir.empty()) return kFailed;
    if (!checkSceneInBuild(start.assetsDir, c.scene)) return kFailed;
    std::string scene = c.scene;
    if (scene.empty()) {
        // No scene named: the game starts where a player's does, on the first of the build.
        std::vector<std::string> build;
        if (!readBuildList(start.assetsDir, build)) return kFailed;
        if (build.empty()) {
            fail("the build list (build.json) has no scenes");
            return kFailed;
        }
        scene = build.front();
    }
    start.scene = scene;
    // Say at once when the file cannot be written, not after the player's session.
    {
        std::ofstream probe(c.recordFile, std::ios::app);
        if (!probe) {
            fail("cannot write the recording to " + c.recordFile);
            return kFailed;
        }
    }

    backends::sdl::WindowOptions opt;
    opt.width = c.width;
    opt.height = c.height;
    opt.fullscreen = fullscreen;
    std::optional<backends::sdl::Window> window;
    try {
        window.emplace(opt);
    } catch (const std::exception& e) {
        fail(e.what());
        return kBadArguments;
    }

    engine::ScenarioOptions options = scenarioOptions(start);
    // The player's own store, as in the window's play (or the one --data-dir names).
    options.world.temporaryStore = false;
    options.world.dataDir = c.dataDir;
    options.frameSeconds = 1.0 / opt.targetFps;
    options.maxFrames = 0;
    // A session lasts as long as the player plays: memory keeps only the newest entries (the
    // recording reads the latest frame's; --trace has them all).
    options.traceMemoryLimit = 10000;

    json launch = {{"sandbox", c.sandboxProfile}, {"seed", c.seed}};
    std::optional<SessionRecording> rec;
    std::optional<Sampler> sampler;
    options.onLaunch = [&](engine::World& world) {
        window->attach(world);
        if (rec) return;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(SDL_GetRenderer(window->sdl()), &w, &h);
        launch["size"] = std::to_string(w) + "x" + std::to_string(h);
        // The store as the session found it; empty namespaces are a fresh store.
        launch["store"] = worldStoreSnapshot(world);
        rec.emplace(scene, launch);
        sampler.emplace(*rec);
    };
    std::optional<engine::ScenarioRunner> runner;
    if (!makeRunner(runner, std::move(options))) return kFailed;
    int64_t frame = 0;
    try {
        runner->launch();
        while (true) {
            ++frame;
            try {
                runner->stepFrames(1);
            } catch (const backends::sdl::WindowClosed&) {
                // The frame ran; only its picture was not shown.
                sampler->afterFrame(runner->world(), frame);
                break;
            }
            sampler->afterFrame(runner->world(), frame);
            if ((c.frames && frame >= *c.frames) || (c.seconds && frame * runner->frameSeconds() >= *c.seconds - 1e-9))
                break;
        }
    } catch (const std::exception& e) {
        fail(e.what());
        runner.reset();
        return kFailed;
    }
    const json script = rec->finish(frame, endChecks(runner->world()));
    engine::logInfo(window->stats().line());
    traceFrameTimes(runner->world().trace(), window->stats());
    runner.reset();  // the worlds go before the window they are drawn in
    std::ofstream out(c.recordFile, std::ios::binary | std::ios::trunc);
    out << SessionRecording::format(script);
    out.close();
    if (!out) {
        fail("cannot write the recording to " + c.recordFile);
        return kFailed;
    }
    std::printf("recorded: %s (%lld frames, %zu steps)\n", c.recordFile.c_str(), static_cast<long long>(frame),
                script["steps"].size());
    return kOk;
}

}  // namespace app
