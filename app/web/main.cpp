// The game in a browser page. The page's address says what to run, as the desktop's command
// line does:
//   (nothing)                      the game from its first scene, played with the finger; the
//                                  store is kept in the browser and survives a reload
//   ?scene=NAME                    that scene instead of the first
//   ?script=FILE                   a scenario script (a path under the assets, or one the page
//                                  wrote into /scripts), played on the fixed 1/60 s step as
//                                  headless runs do; the last frame is drawn and the result is
//                                  published as window.spotlessResult
//   &frames=N / &seconds=S         after the script (or the launch), this much more
//   &seed=N, &sandbox=PROFILE      as on the desktop
//   &network=real|profile          whether the device's network is the browser's online state
//                                  (the default when playing) or the profile's (the default
//                                  for scripts, so they play as on the desktop)
//   &store=keep                    a script's run uses the kept store instead of a fresh one
//   &returning=1                   a script's run as a returning player with the ads filling, as
//                                  the desktop's --returning (sandbox "default" unless given)
//   &trace=1                       a script's trace is streamed to /trace.jsonl (FS.readFile)
//   &log=info|warning|error        what reaches the browser's console (default: warning)
//   ?record=1                      the game played on the fixed 1/60 s step and written down as
//                                  a scenario script the desktop replays (spotless_record.js
//                                  offers it as a download; docs/scenario-format.md)
//   &memory=1                      a script's run notes the page's memory as each scene opens
//                                  (window.spotlessMemory: the wasm memory, the part of it in
//                                  use, the JS heap) and draws every half second of its play,
//                                  so the drawing's resources come and go as in the game
// While the page is out of sight (hidden, or a phone turned sideways) the game's loop stops and
// the application is paused, as a phone's game in the background; both go on when it is back.
#include <emscripten.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app.hpp"
#include "backends/common/letterbox.hpp"
#include "backends/web/page.hpp"
#include "backends/web/renderer.hpp"
#include "backends/web/web_audio.hpp"
#include "backends/web/web_input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/sample.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/draw_list.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"
#include "runtime_clients.hpp"
#include "session/session_recording.hpp"
#include "session/session_sampler.hpp"

// Each level's files come in a pack of their own, fetched by the page when the level is first
// asked for (page/spotless_page.js): a level waits, with the page's progress bar, until its pack
// is in /assets. Every pack that arrived makes the asset library look at its folders again.
EM_JS(int, spotless_scene_files_ready, (const char* scene),
      { return Module['spotlessPackReady'] ? (Module['spotlessPackReady'](UTF8ToString(scene)) ? 1 : 0) : 1; });
EM_JS(int, spotless_packs_arrived, (), { return Module['spotlessPacksArrived'] || 0; });

namespace {

constexpr const char* kAssets = "/assets";
constexpr const char* kDataDir = "/data";

// Changes of the store's files since the last look: the page copies the folder into the
// browser's storage only after a commit touched it.
class StoreWatch {
public:
    bool changed() {
        long long stamp = 0;
        for (const char* name : {"/data/prefs.sqlite", "/data/prefs.sqlite-journal"}) {
            struct stat st {};
            if (::stat(name, &st) == 0) stamp += static_cast<long long>(st.st_mtime) * 1000003LL + st.st_size;
        }
        const bool moved = stamp != last_;
        last_ = stamp;
        return moved;
    }

private:
    long long last_ = -1;
};

void prepareWorld(engine::World& world, bool sound) {
    if (sound) world.audio().setDevice(std::make_unique<backends::web::WebAudioDevice>());
    world.host().setUrlOpener([](std::string_view url) { return backends::web::openInNewTab(url); });
}

// ---- the game played with the finger ------------------------------------------------------------

struct Game {
    std::optional<engine::World> world;
    backends::web::Renderer renderer;
    backends::web::WebInput input;
    engine::DrawList list;
    StoreWatch store;
    double lastMs = 0;
    uint64_t shown = 0;
    bool drawnOnce = false;
    bool looping = false;
    int64_t framesLeft = -1;  // -1: no limit
    // ?record=1: the session being written down, on the fixed step.
    std::optional<app::SessionRecording> recording;
    std::optional<app::Sampler> sampler;
    int64_t recordedFrames = 0;
    double owedSeconds = 0;
};
Game* g_game = nullptr;
bool g_keepsStore = true;  // false in a second tab of the game (see main)
constexpr const char* kNotKept = "Spotless is open in another tab: progress made here is not kept";

void drawIfChanged(Game& game, bool always = false) {
    int w = 0, h = 0;
    backends::web::canvasSize(w, h);
    game.input.setLayout(game.renderer.letterbox(w, h));
    engine::buildDrawList(*game.world, game.list);
    const uint64_t sig = game.renderer.frameSignature(*game.world, game.list, w, h);
    if (!always && game.drawnOnce && sig == game.shown) return;
    game.renderer.drawFrame(*game.world, game.list, w, h);
    if (!game.drawnOnce) backends::web::markFirstFrame();
    game.shown = sig;
    game.drawnOnce = true;
}

void gameFrame() {
    Game& game = *g_game;
    const double now = backends::web::pageNowMs();
    // A frame of at most 1/10 s: a page that was in the background does not leap ahead.
    const double dt = std::clamp((now - game.lastMs) / 1000.0, 0.0, 0.1);
    game.lastMs = now;
    backends::web::markFrame(now);
    game.input.pump(*game.world);
    if (game.recording) {
        // The runner's fixed step, as many as the page's clock owes (a few at most), so every
        // input lands on a frame the replay can name.
        constexpr double kStep = 1.0 / 60.0;
        game.owedSeconds = std::min(game.owedSeconds + dt, 4 * kStep);
        while (game.owedSeconds >= kStep - 1e-6) {
            game.owedSeconds -= kStep;
            game.world->step(kStep);
            game.sampler->afterFrame(*game.world, ++game.recordedFrames);
        }
    } else {
        game.world->step(dt);
    }
    drawIfChanged(game);
    if (game.store.changed()) backends::web::persistStore();
    if (game.framesLeft > 0 && --game.framesLeft == 0) {
        game.looping = false;
        emscripten_cancel_main_loop();
        backends::web::publishResult(nlohmann::json{{"ok", true}, {"mode", "play"}}.dump());
    }
}

// Out of sight nothing runs (no step, no drawing); back, the clock goes on from where it was.
void setAway(Game& game, bool away) {
    if (away == game.input.away()) return;
    game.input.setAway(*game.world, away);
    if (!game.looping) return;
    if (away) {
        emscripten_pause_main_loop();
    } else {
        game.lastMs = backends::web::pageNowMs();
        emscripten_resume_main_loop();
    }
}

// A level waits until its pack is in (see spotless_scene_files_ready above).
void waitForPacks(engine::World& world) {
    world.scenes().setFilesReady([&world, seen = 0](const std::string& scene) mutable {
        if (!spotless_scene_files_ready(scene.c_str())) return false;
        if (const int arrived = spotless_packs_arrived(); arrived != seen) {
            seen = arrived;
            world.assets().rescan();
        }
        return true;
    });
}

// The browser compiles each function of the game's code on its first call, all of the function
// at once: the start's paths stay functions of their own (not inlined into spotless_start), so
// the game's start does not wait for the compiling of a script run's code (see also the
// one-caller inlining cap in CMakeLists.txt).
[[gnu::noinline]] int startGame(const std::string& scene, uint64_t seed, std::optional<long long> frames,
                                const std::string& recordAs) {
    engine::WorldOptions wo;
    wo.assetsRoot = kAssets;
    wo.dataDir = kDataDir;
    wo.seed = seed;
    g_game = new Game;
    try {
        g_game->world.emplace(wo);
        prepareWorld(*g_game->world, true);
        waitForPacks(*g_game->world);
        nlohmann::json startStore;
        if (!recordAs.empty()) startStore = app::worldStoreSnapshot(*g_game->world);
        if (!g_keepsStore) {
            engine::logWarning(kNotKept);
            g_game->world->host().showToast(kNotKept, true);
        }
        if (!scene.empty())
            g_game->world->scenes().loadNow(scene);
        else if (g_game->world->scenes().sceneCount() > 0)
            g_game->world->scenes().loadNow(0);
        else
            throw std::runtime_error("the build list (build.json) has no scenes");
        if (!recordAs.empty()) {
            int w = 0, h = 0;
            backends::web::canvasSize(w, h);
            const nlohmann::json launch = {{"sandbox", recordAs},
                                           {"seed", seed},
                                           {"size", std::to_string(w) + "x" + std::to_string(h)},
                                           {"store", startStore}};
            g_game->recording.emplace(g_game->world->scenes().activeSceneName(), launch);
            g_game->sampler.emplace(*g_game->recording);
        }
    } catch (const std::exception& e) {
        app::fail(e.what());
        backends::web::publishResult(nlohmann::json{{"ok", false}, {"error", e.what()}}.dump());
        return app::kFailed;
    }
    if (frames) g_game->framesLeft = std::max<long long>(1, *frames);
    g_game->lastMs = backends::web::pageNowMs();
    g_game->store.changed();
    drawIfChanged(*g_game);  // the first frame before anything that can wait
    g_game->looping = true;
    emscripten_set_main_loop(gameFrame, 0, 0);
    // A page opened in a background tab starts as it would be once sent there.
    if (backends::web::pageAway()) setAway(*g_game, true);
    return app::kOk;
}

// ---- a scenario script on the fixed step ----------------------------------------------------------

// A run's drawing while it plays (&memory=1), kept across the run's launches as the game's one
// renderer is.
struct ScriptDrawing {
    backends::web::Renderer renderer;
    engine::DrawList list;
};

void noteMemory(const std::string& scene) {
    const struct mallinfo m = mallinfo();
    const std::string name = scene;
    EM_ASM(
        {
            var notes = window.spotlessMemory || (window.spotlessMemory = []);
            notes.push({
                scene : UTF8ToString($0),
                wasm : HEAP8.length,
                inUse : $1 >>> 0,
                js : performance.memory ? performance.memory.usedJSHeapSize : 0
            });
        },
        name.c_str(), static_cast<unsigned>(m.uordblks));
}

[[gnu::noinline]] int runScript(app::Common c, bool keepStore) {
    engine::ScenarioScript script;
    if (!app::loadScript(c, script)) {
        backends::web::publishResult(nlohmann::json{{"ok", false}, {"error", "the script could not be loaded"}}.dump());
        return app::kFailed;
    }
    if (keepStore) c.dataDir = kDataDir;
    if (keepStore && !g_keepsStore) engine::logWarning(kNotKept);
    engine::ScenarioOptions options = app::scenarioOptions(c);
    const bool memory = backends::web::pageParam("memory") == "1";
    auto drawing = std::make_shared<ScriptDrawing>();
    if (memory) EM_ASM({ Module['spotlessKeepDrawing'] = true; });
    options.onLaunch = [memory, drawing](engine::World& world) {
        prepareWorld(world, false);
        // From the first frame the world knows the canvas's shape, so ads lie where it shows them.
        int w = 0, h = 0;
        backends::web::canvasSize(w, h);
        backends::Letterbox::fitCamera(world.camera(), w, h);
        if (!memory) return;
        world.scenes().sceneLoaded.add([](const engine::SceneInfo& s) { noteMemory(s.name); });
        world.renderHook = [drawing](engine::World& wd) {
            if (wd.time().frameCount % 30 != 0) return;
            int cw = 0, ch = 0;
            backends::web::canvasSize(cw, ch);
            engine::buildDrawList(wd, drawing->list);
            drawing->renderer.drawFrame(wd, drawing->list, cw, ch);
        };
    };
    std::optional<engine::ScenarioRunner> runner;
    engine::ScenarioResult result;
    if (!app::makeRunner(runner, std::move(options))) {
        result.ok = false;
        result.error = "the scenario could not start";
    } else {
        app::PlayPlan plan;
        plan.script = &script;
        plan.frames = c.frames;
        plan.seconds = c.seconds;
        result = app::play(*runner, plan);
    }
    const int code = app::report(result, &script);
    if (runner && runner->launched()) {
        EM_ASM({ Module['spotlessKeepDrawing'] = true; });
        int w = 0, h = 0;
        backends::web::canvasSize(w, h);
        backends::web::Renderer renderer;
        engine::DrawList list;
        engine::buildDrawList(runner->world(), list);
        renderer.drawFrame(runner->world(), list, w, h);
    }
    if (keepStore) backends::web::persistStore();
    nlohmann::json out{{"ok", result.ok},
                       {"code", code},
                       {"error", result.error},
                       {"scene", result.scene},
                       {"frames", result.frames},
                       {"steps", result.stepsDone},
                       {"stepsTotal", script.steps.size()},
                       {"trace", result.traceKinds}};
    backends::web::publishResult(out.dump());
    return code;
}

// The sandbox profile with the device's network taken from the browser ("real"): written beside
// the shipped one into the page's memory and named by path.
[[gnu::noinline]] std::string profileWithRealNetwork(const std::string& profile) {
    const bool isFile = profile.find('/') != std::string::npos;
    const std::string source = isFile ? profile : std::string(kAssets) + "/sandbox/" + profile + ".json";
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) return profile;  // the runtime's own check reports a missing profile
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
    std::fclose(in);
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return profile;
    j["device"]["network"] = "real";
    const std::string out = "/tmp/sandbox-profile.json";
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) return profile;
    const std::string dumped = j.dump();
    std::fwrite(dumped.data(), 1, dumped.size(), f);
    std::fclose(f);
    return out;
}

std::optional<long long> integerParam(const char* name) {
    const std::string v = backends::web::pageParam(name);
    if (v.empty()) return std::nullopt;
    try {
        return std::stoll(v);
    } catch (const std::exception&) {
        app::fail(std::string("the page parameter ") + name + " is not a whole number: " + v);
        return std::nullopt;
    }
}

}  // namespace

// What a test (or a curious player's console) can ask the running game: the active scene, and
// where an object is on the canvas (drawing-buffer pixels; the centre of a user-interface
// object's rectangle, else its position seen through the camera). 0 when it is not there.
extern "C" EMSCRIPTEN_KEEPALIVE const char* spotless_scene() {
    static std::string name;
    name = g_game && g_game->world ? g_game->world->scenes().activeSceneName() : std::string();
    return name.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int spotless_locate(const char* id, float* out) {
    if (!g_game || !g_game->world || !id) return 0;
    engine::World& w = *g_game->world;
    engine::GameObject* o = w.findById(*id == '@' ? id + 1 : id);
    if (!o || !o->activeInHierarchy()) return 0;
    int cw = 0, ch = 0;
    backends::web::canvasSize(cw, ch);
    const backends::Letterbox box = g_game->renderer.letterbox(cw, ch);
    engine::Vec2 p;
    if (auto* rt = o->getComponent<engine::RectTransform>()) {
        p = box.canvasToOutput(rt->canvasRect().center());
    } else {
        const auto pos = o->transform().position();
        p = box.worldToOutput(w.camera(), {pos.x, pos.y});
    }
    out[0] = p.x;
    out[1] = p.y;
    return 1;
}

// The session so far as a scenario script (?record=1), its end checks on where it is now; empty
// when the page does not record.
extern "C" EMSCRIPTEN_KEEPALIVE const char* spotless_recording() {
    static std::string text;
    text.clear();
    if (g_game && g_game->recording)
        text = app::SessionRecording::format(
            g_game->recording->finish(g_game->recordedFrames, app::endChecks(*g_game->world)));
    return text.c_str();
}

// Called by the page when it goes out of sight or comes back (see setAway).
extern "C" EMSCRIPTEN_KEEPALIVE void spotless_page_away(int away) {
    if (g_game && g_game->world) setAway(*g_game, away != 0);
}

// Draws the game's frame again now, so that the page can read the picture in the same task
// (the drawing buffer is not kept once the browser has shown it).
extern "C" EMSCRIPTEN_KEEPALIVE int spotless_redraw() {
    if (!g_game || !g_game->world) return 0;
    drawIfChanged(*g_game, true);
    return 1;
}

// The game's clock in seconds (the world's time): it stands still while the game is paused.
extern "C" EMSCRIPTEN_KEEPALIVE double spotless_clock() {
    return g_game && g_game->world ? g_game->world->time().time : -1;
}

// Called by the page once the kept store has been read back from the browser's storage.
extern "C" EMSCRIPTEN_KEEPALIVE int spotless_start(int ownsStore) {
    g_keepsStore = ownsStore != 0;
    engine::registerEngineTypes();
    engine::registerSampleTypes();
    registerGameTypes();
    Monetization::Runtime::registerRuntimeTypes();
    app::registerLocateStep();
    app::Common c;
    c.assetsDir = kAssets;
    c.scene = backends::web::pageParam("scene");
    std::string script = backends::web::pageParam("script");
    if (!script.empty() && script.front() != '/') script = std::string(kAssets) + "/" + script;
    c.scriptFile = script;
    c.frames = integerParam("frames");
    if (backends::web::pageHasParam("trace")) c.traceFile = "/trace.jsonl";
    if (const std::string s = backends::web::pageParam("seconds"); !s.empty()) c.seconds = std::atof(s.c_str());
    c.seed = static_cast<uint64_t>(integerParam("seed").value_or(1));
    engine::LogLevel console = engine::LogLevel::Warning;
    if (const std::string level = backends::web::pageParam("log");
        !level.empty() && !engine::parseLogLevel(level, console))
        app::fail("the page parameter log must be info, warning or error, not " + level);
    engine::setConsoleLevel(console);
    // The browser's online state is the device's network, in every world of the page (the
    // no-internet panel and the runtime's checks follow it); a script's "set network" overrides.
    engine::setNetworkProbe([] {
        return backends::web::browserOnline() ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                              : engine::NetworkReachability::NotReachable;
    });
    engine::setMemoryProbe([] { return backends::web::deviceMemoryMb(); });
    c.returning = backends::web::pageParam("returning") == "1";
    if (c.returning && script.empty()) {
        app::fail("the page parameter returning=1 goes with script=: the game itself plays on the kept store");
        backends::web::publishResult(nlohmann::json{{"ok", false}, {"error", "returning=1 needs script="}}.dump());
        return app::kBadArguments;
    }
    // As on the desktop: the consent already given unless the game starts on its splash (or a
    // returning player's first launch gives it).
    std::string profile = backends::web::pageParam("sandbox");
    if (profile.empty()) profile = (c.returning || (c.scene.empty() && script.empty())) ? "default" : "policy_accepted";
    const std::string network = backends::web::pageParam("network");
    if (network != "" && network != "real" && network != "profile")
        app::fail("the page parameter network must be real or profile, not " + network);
    // A recording keeps the profile's network, so the desktop's replay sees the same one.
    const bool record = script.empty() && backends::web::pageParam("record") == "1";
    const std::string named = profile;
    if (network == "real" || (network.empty() && script.empty() && !record)) profile = profileWithRealNetwork(profile);
    if (!registerRuntimeClients(kAssets, profile)) {
        backends::web::publishResult(nlohmann::json{{"ok", false}, {"error", "unusable sandbox profile"}}.dump());
        return app::kBadArguments;
    }
    if (c.returning && !app::loadReturning(c)) {
        backends::web::publishResult(
            nlohmann::json{{"ok", false}, {"error", "the returning player's scripts could not be loaded"}}.dump());
        return app::kFailed;
    }
    if (!script.empty()) return runScript(c, backends::web::pageParam("store") == "keep");
    return startGame(c.scene, c.seed, c.frames, record ? named : std::string());
}

int main() {
    // One tab keeps the store: a second tab of the game (it would copy its older state over the
    // first's progress) plays on what was kept but keeps nothing, and says so. The page calls
    // spotless_start() once /data is read back from the browser's storage.
    EM_ASM({
        var start = function(owner) {
            Module['spotlessStoreOwner'] = owner;
            FS.mkdir('/data');
            FS.mount(IDBFS, {}, '/data');
            FS.syncfs(
                true, function(err) {
                    if (err) console.warn('spotless: the kept store could not be read: ' + err);
                    Module['_spotless_start'](owner ? 1 : 0);
                });
        };
        if (navigator.locks && navigator.locks.request) {
            navigator.locks.request(
                'spotless-store', {ifAvailable : true}, function(lock) {
                    if (!lock) {
                        start(false);
                        return;
                    }
                    // Held for as long as the page lives.
                    return new Promise(function() { start(true); });
                });
        } else {
            start(true);
        }
    });
    return 0;
}
