// The window: the game played with the mouse, or a scenario script played on the wall clock.
#include <algorithm>
#include <cstdio>

#include "app.hpp"
#include "backends/sdl/finger_mark.hpp"
#include "backends/sdl/window.hpp"
#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "frame_times.hpp"

namespace app {

namespace {

bool displayOrSay() {
    std::string why;
    if (backends::sdl::Window::displayAvailable(&why)) return true;
    fail("cannot open the window: " + why + "; run with --headless or --screenshot FILE (see --help)");
    return false;
}

bool openWindow(std::optional<backends::sdl::Window>& window, const backends::sdl::WindowOptions& opt) {
    try {
        window.emplace(opt);
        return true;
    } catch (const std::exception& e) {
        fail(e.what());
        return false;
    }
}

// A script played in the window: the runner steps the world one fixed 1/60 s frame at a time
// and the window holds each frame to the wall clock while it draws, so the script plays at the
// speed a player would see. The script's pointer steps are the finger (drawn as a mark); the
// mouse works whenever that finger is up. After the script the game goes on with the mouse
// until the window is closed, or for --seconds / --frames more (--seconds 0: close at once).
int runWindowScript(const Common& c, bool fullscreen) {
    engine::ScenarioScript script;
    if (!loadScript(c, script)) return kFailed;
    if (!displayOrSay()) return kBadArguments;
    Common start = c;
    start.assetsDir = checkedAssets(c.assetsDir);
    if (start.assetsDir.empty()) return kFailed;
    if (!checkSceneInBuild(start.assetsDir, !c.scene.empty() ? c.scene : script.scene)) return kFailed;
    backends::sdl::WindowOptions opt;
    opt.width = c.width;
    opt.height = c.height;
    opt.fullscreen = fullscreen;
    std::optional<backends::sdl::Window> window;
    if (!openWindow(window, opt)) return kBadArguments;
    // As headless: a fresh store unless --data-dir, so a script never touches the player's data.
    engine::ScenarioOptions options = scenarioOptions(start);
    options.frameSeconds = 1.0 / opt.targetFps;
    options.maxFrames = 0;  // someone is watching; closing the window ends it
    // A returning player's way in starts on the first scene itself.
    const bool firstOfBuild = c.scene.empty() && script.scene.empty() && !c.wayIn;
    engine::ScenarioRunner* running = nullptr;
    backends::sdl::AttachOptions hooks;
    hooks.pointerTaken = [&running] { return running && running->pointerIsDown(); };
    hooks.overlay = [&running](SDL_Renderer* r, const backends::Letterbox& box, engine::World& w) {
        if (!running || !running->pointerIsDown()) return;
        backends::sdl::drawFingerMark(r, box.worldToOutput(w.camera(), running->pointerWorld()), box.w * 0.035f, true);
    };
    options.onLaunch = [&](engine::World& world) {
        window->attach(world, hooks);
        // No scene named anywhere: the game starts where a player's does, on the first scene.
        if (firstOfBuild) {
            if (world.scenes().sceneCount() == 0)
                throw engine::ScenarioError("the build list (build.json) has no scenes");
            world.scenes().loadNow(0);
        }
    };
    std::optional<engine::ScenarioRunner> runner;
    if (!makeRunner(runner, std::move(options))) return kFailed;
    if (!seedStartStore(*runner, c)) return kFailed;
    running = &*runner;
    PlayPlan plan;
    plan.script = &script;
    plan.afterScript = [&](engine::ScenarioRunner& r) {
        try {
            if (c.frames)
                r.stepFrames(*c.frames);
            else if (c.seconds)
                r.stepSeconds(*c.seconds);
            else
                while (!window->quitRequested()) r.stepFrames(1);
        } catch (const backends::sdl::WindowClosed&) {
            // the player closed the window: the end of the run
        }
    };
    const engine::ScenarioResult result = play(*runner, plan);
    const bool closedDuringScript = window->quitRequested() && !result.ok;
    const int code =
        report(result, &script, closedDuringScript ? " (the window was closed before the script ended)" : "");
    engine::logInfo(window->stats().line());
    if (runner->launched()) traceFrameTimes(runner->world().trace(), window->stats());
    running = nullptr;
    runner.reset();  // the worlds go before the window they are drawn in
    return code;
}

}  // namespace

int runWindow(const Common& c, bool fullscreen) {
    if (!c.scriptFile.empty()) return runWindowScript(c, fullscreen);
    if (!displayOrSay()) return kBadArguments;
    engine::WorldOptions wo;
    wo.assetsRoot = checkedAssets(c.assetsDir);
    if (wo.assetsRoot.empty()) return kFailed;
    if (!checkSceneInBuild(wo.assetsRoot, c.scene)) return kFailed;
    wo.seed = c.seed;
    wo.dataDir = c.dataDir;  // empty: the player's own data folder, kept between runs
    std::optional<engine::World> world;
    try {
        world.emplace(wo);
    } catch (const std::exception& e) {
        fail(e.what());
        return kFailed;
    }
    if (!c.traceFile.empty()) world->trace().setMemoryLimit(10000);  // the file has it all
    if (!c.traceFile.empty() && !world->trace().openFile(c.traceFile)) {
        fail("cannot write the trace to " + c.traceFile);
        return kFailed;
    }
    backends::sdl::WindowOptions opt;
    opt.width = c.width;
    opt.height = c.height;
    opt.fullscreen = fullscreen;
    if (c.frames) opt.maxFrames = std::max<long long>(1, *c.frames);
    if (c.seconds) opt.maxSeconds = *c.seconds;
    std::optional<backends::sdl::Window> window;
    if (!openWindow(window, opt)) return kBadArguments;
    try {
        if (!c.scene.empty()) {
            world->scenes().loadNow(c.scene);
        } else {
            if (world->scenes().sceneCount() == 0) {
                fail("the build list (build.json) has no scenes");
                return kFailed;
            }
            world->scenes().loadNow(0);
        }
    } catch (const std::exception& e) {
        fail(e.what());
        return kFailed;
    }
    window->run(*world);
    engine::logInfo(window->stats().line());
    traceFrameTimes(world->trace(), window->stats());
    world->trace().closeFile();
    return kOk;
}

}  // namespace app
