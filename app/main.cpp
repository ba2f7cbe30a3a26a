// spotless: the game's command line.
//   (default)      opens the window on the first scene of the build (or --scene) and plays it
//                  with the mouse; the frame-time line is logged on exit. With --script the
//                  script plays in the window on its clock, then the mouse takes over.
//   --headless     plays a scene on a fixed 1/60 s step with no window and no wall-clock
//                  waiting, optionally driven by a scenario script.
//   --screenshot   the same fixed-step run, drawn offscreen at --at SECONDS into a PNG.
//   --autoplay     every level with a walkthrough under assets/walkthroughs/, one after another.
//
// Exit codes: 0 success, 1 a failed script or a load error, 2 bad arguments (and a window asked
// for where there is no display).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/finger_mark.hpp"
#include "backends/sdl/offscreen.hpp"
#include "backends/sdl/renderer.hpp"
#include "backends/sdl/window.hpp"
#include "engine/engine_types.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"
#include "engine/paths.hpp"
#include "engine/sample.hpp"
#include "engine/scenario.hpp"
#include "engine/scene.hpp"
#include "engine/trace.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

// The game's and the runtime's component types, so every scene of the build list can be loaded.
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"
#include "runtime_clients.hpp"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

void registerLocateStep();

void registerTypes() {
    engine::registerEngineTypes();
    engine::registerSampleTypes();
    registerGameTypes();
    Monetization::Runtime::registerRuntimeTypes();
    registerLocateStep();
}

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

bool parseSize(const std::string& text, int& w, int& h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (a < 9 || b < 16 || a > 8192 || b > 8192) return false;
    w = a;
    h = b;
    return true;
}

struct Common {
    std::string scene, scriptFile, traceFile, dataDir, assetsDir;
    std::string sandboxProfile = "default";
    std::optional<double> seconds;
    std::optional<long long> frames;
    uint64_t seed = 1;
    int width = 540, height = 960;
};

engine::ScenarioOptions scenarioOptions(const Common& c) {
    engine::ScenarioOptions options;
    options.world.assetsRoot = c.assetsDir;
    options.world.seed = c.seed;
    // Fixed-step runs start from a clean store unless told where the data lives, so they repeat.
    if (c.dataDir.empty())
        options.world.temporaryStore = true;
    else
        options.world.dataDir = c.dataDir;
    options.startScene = c.scene;
    options.traceFile = c.traceFile;
    return options;
}

bool loadScript(const Common& c, engine::ScenarioScript& script) {
    if (c.scriptFile.empty()) return true;
    try {
        script = engine::ScenarioScript::load(c.scriptFile);
        return true;
    } catch (const engine::ScenarioError& e) {
        std::fprintf(stderr, "spotless: %s\n", e.what());
        return false;
    }
}

// ---- headless ---------------------------------------------------------------------------------

// Builds the runner in place (its options may throw while checking the assets); false, with
// the message on stderr, when it cannot be made.
bool makeRunner(std::optional<engine::ScenarioRunner>& runner, engine::ScenarioOptions options) {
    try {
        runner.emplace(std::move(options));
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spotless: %s\n", e.what());
        return false;
    }
}

int runHeadless(const Common& c) {
    engine::ScenarioScript script;
    const bool hasScript = !c.scriptFile.empty();
    if (!loadScript(c, script)) return kFailed;
    // Without a scene the run starts where a player lands: on the main menu.
    Common start = c;
    if (start.scene.empty() && script.scene.empty()) start.scene = "MainMenu";
    std::optional<engine::ScenarioRunner> runner;
    if (!makeRunner(runner, scenarioOptions(start))) return kFailed;
    engine::ScenarioResult result;
    try {
        if (hasScript)
            result = runner->run(script);
        else
            runner->launch();
        if (result.ok) {
            if (c.frames)
                runner->stepFrames(*c.frames);
            else if (c.seconds)
                runner->stepSeconds(*c.seconds);
            else if (!hasScript)
                runner->stepSeconds(10.0);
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

// ---- screenshot -------------------------------------------------------------------------------

int runScreenshot(const Common& c, const std::string& file, double at) {
    engine::ScenarioScript script;
    const bool hasScript = !c.scriptFile.empty();
    if (!loadScript(c, script)) return kFailed;
    if (c.scene.empty() && script.scene.empty()) {
        std::fprintf(stderr, "spotless: no scene to draw: give --scene NAME or a script with \"scene\"\n");
        return kBadArguments;
    }
    std::optional<backends::sdl::OffscreenTarget> target;
    std::optional<backends::sdl::Renderer> renderer;
    try {
        target.emplace(c.width, c.height);
        renderer.emplace(target->renderer());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spotless: %s\n", e.what());
        return kFailed;
    }
    engine::ScenarioOptions options = scenarioOptions(c);
    // The picture of the first frame at or after `at` seconds of the run (over every launch).
    const int64_t due = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(at / options.frameSeconds - 1e-6)));
    int64_t framesSeen = 0;
    bool taken = false;
    std::string error;
    options.onLaunch = [&](engine::World& world) {
        world.renderHook = [&](engine::World& w) {
            if (taken || ++framesSeen < due) return;
            renderer->drawFrame(w);
            taken = target->savePng(file, &error);
            if (!taken && error.empty()) error = "cannot write " + file;
            if (!taken) framesSeen = due + 1;  // do not try every later frame
        };
    };
    std::optional<engine::ScenarioRunner> runner;
    if (!makeRunner(runner, std::move(options))) return kFailed;
    engine::ScenarioResult result;
    try {
        if (hasScript)
            result = runner->run(script);
        else
            runner->launch();
        if (result.ok) {
            const int64_t extra = c.frames    ? *c.frames
                                  : c.seconds ? static_cast<int64_t>(std::llround(*c.seconds / runner->frameSeconds()))
                                              : 0;
            const int64_t have = runner->summary().frames;
            runner->stepFrames(std::max(extra, due - have));
            result = runner->summary();
        }
    } catch (const std::exception& e) {
        result = runner->summary();
        result.ok = false;
        result.error = e.what();
    }
    printSummary(result, script.steps.size(), hasScript);
    if (taken)
        std::printf("screenshot: %s (%dx%d, frame %lld, %.3f s)\n", file.c_str(), c.width, c.height,
                    static_cast<long long>(due), due * runner->frameSeconds());
    if (!result.ok) {
        std::fprintf(stderr, "spotless: %s\n", result.error.c_str());
        return kFailed;
    }
    if (!taken) {
        std::fprintf(stderr, "spotless: no screenshot: %s\n",
                     error.empty() ? "the moment was not reached" : error.c_str());
        return kFailed;
    }
    return kOk;
}

// ---- autoplay ---------------------------------------------------------------------------------

struct Walkthrough {
    std::string path, scene;
    int buildIndex = -1;
};

int runAutoplay(const Common& c) {
    const std::string assets = engine::resolveAssetsRoot(c.assetsDir);
    if (assets.empty()) {
        std::fprintf(stderr, "spotless: no assets folder found (give --assets DIR)\n");
        return kFailed;
    }
    std::vector<Walkthrough> list;
    std::vector<std::string> buildList;
    {
        engine::WorldOptions wo;
        wo.assetsRoot = assets;
        wo.temporaryStore = true;
        engine::World probe{wo};
        for (int i = 0; i < probe.scenes().sceneCount(); ++i) buildList.push_back(probe.scenes().sceneNameAt(i));
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(assets) / "walkthroughs", ec)) {
        if (entry.path().extension() != ".json") continue;
        Walkthrough w;
        w.path = entry.path().string();
        try {
            const engine::ScenarioScript s = engine::ScenarioScript::load(w.path);
            w.scene = s.scene.empty() ? entry.path().stem().string() : s.scene;
        } catch (const engine::ScenarioError&) {
            w.scene = entry.path().stem().string();  // reported when it runs
        }
        auto it = std::find(buildList.begin(), buildList.end(), w.scene);
        w.buildIndex = it == buildList.end() ? -1 : static_cast<int>(it - buildList.begin());
        list.push_back(std::move(w));
    }
    if (list.empty()) {
        std::fprintf(stderr, "spotless: no walkthroughs under %s/walkthroughs\n", assets.c_str());
        return kFailed;
    }
    // Build order first, then scenes outside the build list by name.
    std::sort(list.begin(), list.end(), [](const Walkthrough& a, const Walkthrough& b) {
        const int ia = a.buildIndex < 0 ? 1 << 30 : a.buildIndex, ib = b.buildIndex < 0 ? 1 << 30 : b.buildIndex;
        return ia != ib ? ia < ib : a.path < b.path;
    });
    int passed = 0, skipped = 0;
    for (const Walkthrough& w : list) {
        // A level whose scene file exists but is not in the build yet is not part of the game a
        // player gets: said, and left out of the count. A walkthrough naming no scene file at
        // all is a mistake and fails below.
        if (w.buildIndex < 0 && std::filesystem::exists(std::filesystem::path(assets) / "scenes" / (w.scene + ".json"))) {
            ++skipped;
            std::printf("%-16s skipped not in the build list (build.json)\n", w.scene.c_str());
            std::fflush(stdout);
            continue;
        }
        Common one = c;
        one.assetsDir = assets;
        one.scene.clear();
        engine::ScenarioResult r;
        size_t steps = 0;
        try {
            const engine::ScenarioScript script = engine::ScenarioScript::load(w.path);
            steps = script.steps.size();
            if (script.scene.empty()) one.scene = w.scene;
            engine::ScenarioRunner runner{scenarioOptions(one)};
            r = runner.run(script);
        } catch (const std::exception& e) {
            r.ok = false;
            r.error = e.what();
        }
        if (r.ok) {
            ++passed;
            std::printf("%-16s passed  %zu/%zu steps, %.2f s game time, %lld frames\n", w.scene.c_str(), r.stepsDone,
                        steps, r.gameTime, static_cast<long long>(r.frames));
        } else {
            std::printf("%-16s FAILED  %s\n", w.scene.c_str(), r.error.c_str());
        }
        std::fflush(stdout);
    }
    const int played = static_cast<int>(list.size()) - skipped;
    if (played == 0) {
        std::fprintf(stderr, "spotless: no walkthrough is for a scene of the build list\n");
        return kFailed;
    }
    std::printf("autoplay: %d of %d levels passed\n", passed, played);
    return passed == played ? kOk : kFailed;
}

// One picture per scene of the build list, named after the scene (docs/screenshots/).
int runScreenshots(const Common& c, const std::string& dir, double at) {
    std::vector<std::string> scenes;
    try {
        engine::WorldOptions wo;
        wo.assetsRoot = c.assetsDir;
        wo.temporaryStore = true;
        engine::World probe{wo};
        for (int i = 0; i < probe.scenes().sceneCount(); ++i) scenes.push_back(probe.scenes().sceneNameAt(i));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spotless: %s\n", e.what());
        return kFailed;
    }
    if (scenes.empty()) {
        std::fprintf(stderr, "spotless: the build list (build.json) has no scenes\n");
        return kFailed;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int failed = 0;
    for (const std::string& name : scenes) {
        Common one = c;
        one.scene = name;
        const std::string file = (std::filesystem::path(dir) / (name + ".png")).string();
        if (runScreenshot(one, file, at) != kOk) ++failed;
    }
    std::printf("screenshots: %zu of %zu scenes in %s\n", scenes.size() - failed, scenes.size(), dir.c_str());
    return failed ? kFailed : kOk;
}

// ---- window -----------------------------------------------------------------------------------

int runWindowScript(const Common& c, bool fullscreen);

int runWindow(const Common& c, bool fullscreen) {
    if (!c.scriptFile.empty()) return runWindowScript(c, fullscreen);
    std::string why;
    if (!backends::sdl::Window::displayAvailable(&why)) {
        std::fprintf(stderr,
                     "spotless: cannot open the window: %s; run with --headless or --screenshot FILE (see --help)\n",
                     why.c_str());
        return kBadArguments;
    }
    engine::WorldOptions wo;
    wo.assetsRoot = c.assetsDir;
    wo.seed = c.seed;
    wo.dataDir = c.dataDir;  // empty: the player's own data folder, kept between runs
    std::optional<engine::World> world;
    try {
        world.emplace(wo);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spotless: %s\n", e.what());
        return kFailed;
    }
    if (!c.traceFile.empty() && !world->trace().openFile(c.traceFile)) {
        std::fprintf(stderr, "spotless: cannot write the trace to %s\n", c.traceFile.c_str());
        return kFailed;
    }
    backends::sdl::WindowOptions opt;
    opt.width = c.width;
    opt.height = c.height;
    opt.fullscreen = fullscreen;
    if (c.frames) opt.maxFrames = std::max<long long>(1, *c.frames);
    if (c.seconds) opt.maxSeconds = *c.seconds;
    std::optional<backends::sdl::Window> window;
    try {
        window.emplace(opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spotless: %s\n", e.what());
        return kBadArguments;
    }
    try {
        if (!c.scene.empty()) {
            world->scenes().loadNow(c.scene);
        } else {
            if (world->scenes().sceneCount() == 0) {
                std::fprintf(stderr, "spotless: the build list (build.json) has no scenes\n");
                return kFailed;
            }
            world->scenes().loadNow(0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spotless: %s\n", e.what());
        return kFailed;
    }
    window->run(*world);
    engine::logInfo(window->stats().line());
    world->trace().closeFile();
    return kOk;
}

// A script played in the window: the runner steps the world one fixed 1/60 s frame at a time
// and the window holds each frame to the wall clock while it draws, so the script plays at the
// speed a player would see. The script's pointer steps are the finger (drawn as a mark); the
// mouse works whenever that finger is up. After the script the game goes on with the mouse
// until the window is closed, or for --seconds / --frames more (--seconds 0: close at once).
int runWindowScript(const Common& c, bool fullscreen) {
    engine::ScenarioScript script;
    if (!loadScript(c, script)) return kFailed;
    std::string why;
    if (!backends::sdl::Window::displayAvailable(&why)) {
        std::fprintf(stderr,
                     "spotless: cannot open the window: %s; run with --headless or --screenshot FILE (see --help)\n",
                     why.c_str());
        return kBadArguments;
    }
    backends::sdl::WindowOptions opt;
    opt.width = c.width;
    opt.height = c.height;
    opt.fullscreen = fullscreen;
    std::optional<backends::sdl::Window> window;
    try {
        window.emplace(opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spotless: %s\n", e.what());
        return kBadArguments;
    }
    // As headless: a fresh store unless --data-dir, so a script never touches the player's data.
    engine::ScenarioOptions options = scenarioOptions(c);
    options.frameSeconds = 1.0 / opt.targetFps;
    options.maxFrames = 0;  // someone is watching; closing the window ends it
    const bool firstOfBuild = c.scene.empty() && script.scene.empty();
    engine::ScenarioRunner* running = nullptr;
    backends::sdl::AttachOptions hooks;
    hooks.pointerTaken = [&running] { return running && running->pointerIsDown(); };
    hooks.overlay = [&running](SDL_Renderer* r, const backends::sdl::Letterbox& box, engine::World& w) {
        if (!running || !running->pointerIsDown()) return;
        backends::sdl::drawFingerMark(r, box.worldToOutput(w.camera(), running->pointerWorld()),
                                      box.w * 0.035f, true);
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
    running = &*runner;
    engine::ScenarioResult result = runner->run(script);
    bool closedDuringScript = window->quitRequested() && !result.ok;
    if (result.ok) {
        try {
            if (c.frames)
                runner->stepFrames(*c.frames);
            else if (c.seconds)
                runner->stepSeconds(*c.seconds);
            else
                while (!window->quitRequested()) runner->stepFrames(1);
        } catch (const backends::sdl::WindowClosed&) {
            // the player closed the window: the end of the run
        } catch (const std::exception& e) {
            result.ok = false;
            result.error = e.what();
        }
        if (result.ok) result = runner->summary();
    }
    printSummary(result, script.steps.size(), true);
    engine::logInfo(window->stats().line());
    running = nullptr;
    runner.reset();  // the worlds go before the window they are drawn in
    if (!result.ok) {
        std::fprintf(stderr, "spotless: %s%s\n", result.error.c_str(),
                     closedDuringScript ? " (before the script ended)" : "");
        return kFailed;
    }
    return kOk;
}

// {"do": "locate", "at": "@id"}: writes where a target is into the trace (kind "locate": "at",
// "world" [x, y], and "canvas" [x, y] for an object with a RectTransform), so a tool driving the
// window from outside can find a button on screen through the letterbox.
void registerLocateStep() {
    engine::ScenarioRunner::registerStep("locate", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({"at"});
        const engine::ScenarioTarget at = a.target("at");
        return [at](engine::StepContext& ctx) {
            engine::World& w = ctx.world();
            const engine::Vec2 p = ctx.runner().resolveWorld(at);
            nlohmann::json details = {{"at", at.describe()}, {"world", {p.x, p.y}}};
            if (!at.id.empty())
                if (engine::GameObject* o = w.findById(at.id))
                    if (auto* rt = o->getComponent<engine::RectTransform>()) {
                        const engine::Vec2 centre = rt->canvasRect().center();
                        details["canvas"] = {centre.x, centre.y};
                    }
            w.trace().record("locate", std::move(details));
            return engine::StepStatus::Done;
        };
    });
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Spotless, a casual cleaning game.\n"
        "Without options it opens the window on the first scene of the build. Headless: plays a scene on "
        "a fixed 1/60 s step without a window, optionally driven by a scenario script "
        "(docs/scenario-format.md)."};
    bool headless = false, autoplay = false, fullscreen = false, displayCheck = false;
    Common c;
    std::string screenshot, size;
    std::optional<double> at;
    app.add_flag("--headless", headless, "Run without a window on a fixed 1/60 s step");
    app.add_option("--scene", c.scene, "Scene to load at each launch (overrides the script's \"scene\")");
    app.add_option("--script", c.scriptFile, "Scenario script to play (in the window, headless or with --screenshot)")
        ->check(CLI::ExistingFile);
    app.add_option("--trace", c.traceFile, "Stream the trace (JSON lines) to this file");
    auto* secondsOpt = app.add_option("--seconds", c.seconds,
                                      "Game seconds to run (default 10 headless without a script; after a script: "
                                      "extra time; in the window: close after that long, or that long after its script)")
                           ->check(CLI::NonNegativeNumber);
    auto* framesOpt =
        app.add_option("--frames", c.frames, "Frames to run instead of --seconds")->check(CLI::NonNegativeNumber);
    secondsOpt->excludes(framesOpt);
    app.add_option("--data-dir", c.dataDir,
                   "Data folder for the store (headless default: a fresh temporary folder, removed at exit; window "
                   "default: the player's data folder)");
    app.add_option("--assets", c.assetsDir,
                   "Assets folder (default: $SPOTLESS_ASSETS or the one found near the program)");
    app.add_option("--seed", c.seed, "Seed of the world's random generator");
    app.add_option("--sandbox", c.sandboxProfile,
                   "Sandbox profile of the vendor clients: a name under assets/sandbox/ or a JSON file (default: "
                   "default)");
    auto* shotOpt = app.add_option("--screenshot", screenshot,
                                   "Draw the scene offscreen (no display needed) and write this PNG file");
    app.add_option("--at", at, "Game seconds into the run at which --screenshot is taken (default 1)")
        ->check(CLI::NonNegativeNumber);
    std::string screenshotsDir;
    auto* shotsOpt =
        app.add_option("--screenshots", screenshotsDir,
                       "Draw every scene of the build list offscreen at --at seconds into DIR/<Scene>.png");
    app.add_option("--size", size, "Window or screenshot size in pixels, WxH (default 540x960)");
    app.add_flag("--fullscreen", fullscreen, "Open the window full screen (F11 switches)");
    auto* autoOpt = app.add_flag("--autoplay", autoplay,
                                 "Play every level that has a walkthrough under assets/walkthroughs, one after "
                                 "another, headless, with a summary line per level");
    auto* checkOpt = app.add_flag("--display-check", displayCheck, "Exit 0 when a window can be opened here, else 1");
    autoOpt->excludes(shotOpt)->excludes(shotsOpt);
    shotOpt->excludes(shotsOpt);
    checkOpt->excludes(autoOpt)->excludes(shotOpt);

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
    if (!size.empty() && !parseSize(size, c.width, c.height)) {
        std::fprintf(stderr, "spotless: --size must be WxH with W 9..8192 and H 16..8192, got \"%s\"\n", size.c_str());
        return kBadArguments;
    }

    if (displayCheck) {
        std::string why;
        const bool ok = backends::sdl::Window::displayAvailable(&why);
        if (!ok) std::fprintf(stderr, "spotless: %s\n", why.c_str());
        return ok ? kOk : kFailed;
    }

    registerTypes();
    if (!registerRuntimeClients(c.assetsDir, c.sandboxProfile)) return kBadArguments;

    if (autoplay) {
        if (!c.scriptFile.empty() || !c.scene.empty() || !c.traceFile.empty()) {
            std::fprintf(stderr,
                         "spotless: --autoplay plays every walkthrough; it takes no --script, --scene or --trace\n");
            return kBadArguments;
        }
        // The summary lines are what matters here: the game's info lines stay in each run's
        // trace, warnings and errors still show.
        engine::setLogToStderr(false);
        engine::addLogSink([](engine::LogLevel level, std::string_view message) {
            if (level != engine::LogLevel::Info)
                std::fprintf(stderr, "[%s] %.*s\n", engine::logLevelName(level), static_cast<int>(message.size()),
                             message.data());
        });
        return runAutoplay(c);
    }
    if (at && screenshot.empty() && screenshotsDir.empty()) {
        std::fprintf(stderr, "spotless: --at goes with --screenshot FILE or --screenshots DIR\n");
        return kBadArguments;
    }
    if (!screenshotsDir.empty()) {
        if (!c.scriptFile.empty() || !c.scene.empty()) {
            std::fprintf(stderr,
                         "spotless: --screenshots draws every scene of the build; it takes no --script or --scene\n");
            return kBadArguments;
        }
        return runScreenshots(c, screenshotsDir, at.value_or(1.0));
    }
    if (!screenshot.empty()) return runScreenshot(c, screenshot, at.value_or(1.0));
    if (headless) return runHeadless(c);
    return runWindow(c, fullscreen);
}
