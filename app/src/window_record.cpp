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
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "frame_times.hpp"
#include "session/session_recording.hpp"

namespace app {

namespace {

using nlohmann::json;

json storeSnapshot(const engine::KeyValueStore& store) {
    json out = json::object();
    for (const std::string& key : store.keys()) {
        // The type a key holds is the one whose reading is not the default for both defaults.
        const int i0 = store.getInt(key, 0), i1 = store.getInt(key, 1);
        if (i0 == i1) {
            out[key] = i0;
            continue;
        }
        const float f0 = store.getFloat(key, 0), f1 = store.getFloat(key, 1);
        if (f0 == f1) {
            out[key] = SessionRecording::coordinate(f0);
            continue;
        }
        out[key] = store.getString(key);
    }
    return out;
}

// What the player saw of the sandbox's ads on the last frame: the full-screen ad up, if any, and
// the expanded banners.
struct AdsSeen {
    std::optional<clients::sandbox::FullScreenAdView> fullScreen;
    std::vector<std::string> expandedBanners;
};

AdsSeen adsOn(engine::World& w) {
    AdsSeen seen;
    auto hub = clients::sandbox::SandboxHub::Current();
    if (!hub || &hub->world() != &w) return seen;
    seen.fullScreen = hub->adScreen().fullScreen();
    for (const auto& b : hub->adScreen().banners())
        if (b.visible && b.loaded && b.expanded) seen.expandedBanners.push_back(b.vendor);
    return seen;
}

// Watches a world frame by frame and tells the recording what the player did.
class Sampler {
public:
    explicit Sampler(SessionRecording& rec) : rec_(rec) {}

    // After frame `frame`: the input it routed, then what the window sent after it (the app's
    // lifecycle) and which ads went away.
    void afterFrame(engine::World& w, int64_t frame) {
        const engine::Input& in = w.input();
        const engine::Vec2 at = in.pointerWorldPosition();
        if (in.pointerDown()) {
            rec_.pointer(frame, SessionRecording::Pointer::Press, at);
            last_ = at;
        } else if (in.pointerUp()) {
            rec_.pointer(frame, SessionRecording::Pointer::Release, at);
            last_ = at;
        } else if (in.pointerHeld() && (at.x != last_.x || at.y != last_.y)) {
            rec_.pointer(frame, SessionRecording::Pointer::Move, at);
            last_ = at;
        }
        if (in.keyDown(engine::Key::Back)) rec_.backKey(frame);
        lifecycle(w, frame + 1);
        ads(w, frame + 1);
    }

private:
    void lifecycle(engine::World& w, int64_t beforeFrame) {
        const size_t n = w.trace().count("app");
        if (n <= appSeen_) return;
        std::vector<json> fresh;
        const auto& entries = w.trace().entries();
        for (auto it = entries.rbegin(); it != entries.rend() && fresh.size() < n - appSeen_; ++it)
            if (it->kind == "app") fresh.insert(fresh.begin(), it->details);
        appSeen_ = n;
        for (const json& e : fresh) {
            if (e.contains("pause")) rec_.app(beforeFrame, e["pause"].get<bool>() ? "pause" : "resume");
            if (e.contains("focus")) rec_.app(beforeFrame, e["focus"].get<bool>() ? "focus" : "blur");
        }
    }

    void ads(engine::World& w, int64_t beforeFrame) {
        AdsSeen now = adsOn(w);
        if (was_.fullScreen && !now.fullScreen) {
            const auto& ad = *was_.fullScreen;
            std::string m = "the player closed the " + ad.format + " ad (" + ad.vendor + ")";
            if (ad.format == "Rewarded") m += ad.rewardEarned ? ", reward watched" : ", before its reward";
            rec_.note(beforeFrame, m);
        }
        if (now.expandedBanners.size() < was_.expandedBanners.size())
            rec_.note(beforeFrame, "the player collapsed the expanded banner (" + was_.expandedBanners.front() + ")");
        was_ = std::move(now);
    }

    SessionRecording& rec_;
    engine::Vec2 last_{};
    size_t appSeen_ = 0;
    AdsSeen was_;
};

// The checks of where the session ended: the scene, and on a level its stars and the level number.
std::vector<json> endChecks(engine::World& w) {
    std::vector<json> out;
    const std::string scene = w.scenes().activeSceneName();
    if (!scene.empty()) out.push_back({{"do", "expect"}, {"scene", scene}});
    const engine::KeyValueStore& s = w.store();
    for (const std::string& key : {scene + "star", std::string("LvlNo")})
        if (!scene.empty() && s.hasKey(key))
            out.push_back({{"do", "expect"}, {"store", key}, {"equals", s.getInt(key)}});
    return out;
}

}  // namespace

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
        json store = json::object();
        const json prefs = storeSnapshot(world.store()), shared = storeSnapshot(world.sharedPreferences());
        if (!prefs.empty()) store["prefs"] = prefs;
        if (!shared.empty()) store["shared"] = shared;
        launch["store"] = store;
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
