// The fixed-step modes: a headless run, screenshots, and the autoplay of every walkthrough.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app.hpp"
#include "backends/common/letterbox.hpp"
#include "backends/sdl/offscreen.hpp"
#include "backends/sdl/renderer.hpp"
#include "engine/world/world.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {
// The script's scene, or the one named on the command line: what the run will load first.
std::string startScene(const Common& c, const engine::ScenarioScript& script) {
    // The command line wins over the script. The result is empty when neither names a scene, and
    // checkSceneInBuild() lets an empty name pass.
    return !c.scene.empty() ? c.scene : script.scene;
}
}  // namespace

int runHeadless(const Common& c) {
    engine::ScenarioScript script;
    const bool hasScript = !c.scriptFile.empty();
    if (!loadScript(c, script)) return kFailed;
    Common start = c;
    start.assetsDir = checkedAssets(c.assetsDir);
    if (start.assetsDir.empty()) return kFailed;
    // Without a scene the run starts where a player lands: on the main menu (a returning player's
    // way in ends there).
    if (start.scene.empty() && script.scene.empty() && !c.returning) start.scene = "MainMenu";
    if (!checkSceneInBuild(start.assetsDir, startScene(start, script))) return kFailed;
    std::optional<engine::ScenarioRunner> runner;
    engine::ScenarioOptions options = scenarioOptions(start);
    options.world.coverageOnlySprites = true;  // nothing is drawn
    // The screen's shape (--size, or the one a recording was made on): ads and the interface lie
    // where that screen shows them, and a recorded finger lands where it did.
    options.onLaunch = [w = c.width, h = c.height](engine::World& world) {
        backends::Letterbox::fitCamera(world.camera(), w, h);
    };
    if (!makeRunner(runner, std::move(options))) return kFailed;
    if (!seedStartStore(*runner, c)) return kFailed;
    PlayPlan plan;
    plan.script = hasScript ? &script : nullptr;
    plan.frames = c.frames;
    plan.seconds = c.seconds;
    plan.defaultSeconds = hasScript ? 0 : 10.0;
    return report(play(*runner, plan), plan.script);
}

int runScreenshot(const Common& c, const std::string& file, double at) {
    engine::ScenarioScript script;
    const bool hasScript = !c.scriptFile.empty();
    if (!loadScript(c, script)) return kFailed;
    if (c.scene.empty() && script.scene.empty()) {
        fail("no scene to draw: give --scene NAME or a script with \"scene\"");
        return kBadArguments;
    }
    Common start = c;
    start.assetsDir = checkedAssets(c.assetsDir);
    if (start.assetsDir.empty()) return kFailed;
    if (!checkSceneInBuild(start.assetsDir, startScene(start, script))) return kFailed;
    std::optional<backends::sdl::OffscreenTarget> target;
    std::optional<backends::sdl::Renderer> renderer;
    try {
        target.emplace(c.width, c.height);
        renderer.emplace(target->renderer());
    } catch (const std::exception& e) {
        fail(e.what());
        return kFailed;
    }
    engine::ScenarioOptions options = scenarioOptions(start);
    // The picture of the first frame at or after `at` seconds of the run (over every launch).
    const int64_t due = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(at / options.frameSeconds - 1e-6)));
    int64_t framesSeen = 0;
    bool taken = false;
    std::string error;
    options.onLaunch = [&](engine::World& world) {
        // From the first frame the world knows the picture's shape, so ads lie where it shows them.
        backends::Letterbox::fitCamera(world.camera(), c.width, c.height);
        world.renderHook = [&](engine::World& w) {
            if (taken || ++framesSeen < due) return;
            renderer->drawFrame(w);
            std::string why;
            taken = target->savePng(file, &why);
            if (!taken) error = "cannot write the screenshot to " + file + ": " + why;
            if (!taken) framesSeen = due + 1;  // do not try every later frame
        };
    };
    std::optional<engine::ScenarioRunner> runner;
    if (!makeRunner(runner, std::move(options))) return kFailed;
    if (!seedStartStore(*runner, c)) return kFailed;
    PlayPlan plan;
    plan.script = hasScript ? &script : nullptr;
    plan.frames = c.frames;
    plan.seconds = c.seconds;
    plan.atLeastFrames = due;
    const engine::ScenarioResult result = play(*runner, plan);
    if (result.ok && !taken) {
        fail(error.empty() ? std::string("no screenshot: the moment was not reached") : error);
        return kFailed;
    }
    const int code = report(result, plan.script);
    if (code == kOk)
        std::printf("screenshot: %s (%dx%d, frame %lld, %.3f s)\n", file.c_str(), c.width, c.height,
                    static_cast<long long>(due), due * runner->frameSeconds());
    return code;
}

// One picture per scene of the build list, named after the scene (docs/screenshots/).
int runScreenshots(const Common& c, const std::string& dir, double at) {
    // The folder is resolved once and written into the copy, so the scenes below are all drawn
    // from the same one.
    Common all = c;
    all.assetsDir = checkedAssets(c.assetsDir);
    if (all.assetsDir.empty()) return kFailed;
    std::vector<std::string> scenes;
    if (!readBuildList(all.assetsDir, scenes)) return kFailed;
    if (scenes.empty()) {
        fail("the build list (build.json) has no scenes");
        return kFailed;
    }
    // The error_code form does not throw. Its outcome is not read here: whether each picture can
    // be written decides the exit code.
    std::error_code ec;
    fs::create_directories(dir, ec);
    int failed = 0;
    for (const std::string& name : scenes) {
        Common one = all;
        one.scene = name;
        const std::string file = (fs::path(dir) / (name + ".png")).string();
        // runScreenshot() has already printed the reason, so a failure is just counted and the
        // next scene still gets its picture. Each call builds its own target, renderer and runner.
        if (runScreenshot(one, file, at) != kOk) ++failed;
    }
    std::printf("screenshots: %zu of %zu scenes in %s\n", scenes.size() - failed, scenes.size(), dir.c_str());
    return failed ? kFailed : kOk;
}

namespace {
// One walkthrough file with the scene it plays. A buildIndex of -1 means the scene is not in the
// build list.
struct Walkthrough {
    std::string path, scene;
    int buildIndex = -1;
};
}  // namespace

int runAutoplay(const Common& c) {
    const std::string assets = checkedAssets(c.assetsDir);
    if (assets.empty()) return kFailed;
    std::vector<std::string> buildList;
    if (!readBuildList(assets, buildList)) return kFailed;
    std::vector<Walkthrough> list;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(assets) / "walkthroughs", ec)) {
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
        fail("no walkthroughs under " + assets + "/walkthroughs");
        return kFailed;
    }
    // Build order first, then scenes outside the build list by name.
    std::sort(list.begin(), list.end(), [](const Walkthrough& a, const Walkthrough& b) {
        const int ia = a.buildIndex < 0 ? 1 << 30 : a.buildIndex, ib = b.buildIndex < 0 ? 1 << 30 : b.buildIndex;
        return ia != ib ? ia < ib : a.path < b.path;
    });
    // The walkthroughs play a first install; a folder kept from an earlier run plays a returning
    // player's (app-open ads on the first load, banners), which they were not written for.
    if (!c.dataDir.empty()) {
        int kept = 0;
        for (const Walkthrough& w : list)
            if (fs::exists(fs::path(c.dataDir) / fs::path(w.path).stem() / "prefs.sqlite", ec)) ++kept;
        if (kept)
            std::printf(
                "autoplay: %d of the walkthroughs' folders under %s hold a store from an earlier run; they play "
                "as a returning player\n",
                kept, c.dataDir.c_str());
    }
    int passed = 0, skipped = 0;
    for (const Walkthrough& w : list) {
        // A level whose scene file exists but is not in the build yet is not part of the game a
        // player gets: said, and left out of the count. A walkthrough naming no scene file at
        // all is a mistake and fails below.
        if (w.buildIndex < 0 && fs::exists(fs::path(assets) / "scenes" / (w.scene + ".json"))) {
            ++skipped;
            std::printf("%-16s skipped not in the build list (build.json)\n", w.scene.c_str());
            std::fflush(stdout);
            continue;
        }
        Common one = c;
        one.assetsDir = assets;
        one.scene.clear();
        // Each walkthrough plays a first install of its own: one store shared by every level
        // would carry each run's progress (and ads) into the next.
        if (!c.dataDir.empty()) one.dataDir = (fs::path(c.dataDir) / fs::path(w.path).stem()).string();
        engine::ScenarioResult r;
        size_t steps = 0;
        try {
            const engine::ScenarioScript script = engine::ScenarioScript::load(w.path);
            steps = script.steps.size();
            if (script.scene.empty()) one.scene = w.scene;
            std::optional<engine::ScenarioRunner> runner;
            engine::ScenarioOptions options = scenarioOptions(one);
            options.world.coverageOnlySprites = true;  // nothing is drawn
            runner.emplace(std::move(options));
            PlayPlan plan;
            plan.script = &script;
            r = play(*runner, plan);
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
        fail("no walkthrough is for a scene of the build list");
        return kFailed;
    }
    std::printf("autoplay: %d of %d levels passed\n", passed, played);
    return passed == played ? kOk : kFailed;
}

}  // namespace app
