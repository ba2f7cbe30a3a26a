/*
 * Plays levels inside a scenario runner for the tests and reports how they went. The option
 * builders choose an assets folder, a temporary store and launch hooks; each LevelRun constructor
 * then registers the types, launches the scene and steps one frame before the test takes over.
 * Steps arrive as JSON, inline or cut from a walkthrough, and go through the one runner held by
 * the LevelRun, while touch and lift move objects directly. Answers come from two places: the live
 * world and its store for the present state, and the runner's trace for what happened along the
 * way.
 */
#include "level_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/drag_control.hpp"
#include "game/flow/level_list.hpp"
#include "game/flow/scene_control.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"
#include "testing/shipped_assets.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace level_test {

namespace {}  // namespace

// Runs again for each LevelRun, and tests also call it on their own, so anything added here has to
// bear being repeated within one process.
void registerAll() {
    engine::registerEngineTypes();
    registerGameTypes();
    // Walkthroughs may act on the sandbox's ads (a player closing one that comes up).
    clients::sandbox::RegisterSandboxStep();
    Monetization::Runtime::registerRuntimeTypes();  // the menu's privacy-options button
    engine::setLogToStderr(false);
}

// Makes one temporary assets folder per distinct scene list on first request and reuses it for the
// rest of the process. The key is the ordered list, so the same scenes in another order get a
// folder of their own. Entries are not erased and map nodes do not move, so the returned reference
// stays valid.
const std::string& assetsRoot(const std::vector<std::string>& scenes) {
    static std::map<std::vector<std::string>, std::pair<std::unique_ptr<testing_support::TempDir>, std::string>> roots;
    auto it = roots.find(scenes);
    if (it == roots.end()) {
        // The shipped levels stay the game's levels: those this build leaves out are levels still
        // to come, as in a build that ships some of them.
        auto dir =
            testing_support::shippedAssetsWithBuildList(json{{"scenes", scenes}, {"levels", shippedLevels()}}.dump());
        std::string root = dir->str();
        // The TempDir is stored beside its path so that the owner of the folder lives as long as
        // the cached path.
        it = roots.emplace(scenes, std::make_pair(std::move(dir), std::move(root))).first;
    }
    return it->second.second;
}

// The build holds the start scene alone; a test that moves on to other scenes needs the
// constructor that takes a build list.
engine::ScenarioOptions options(const std::string& scene, std::function<void(engine::World&)> onLaunch) {
    engine::ScenarioOptions o;
    o.world.assetsRoot = assetsRoot({scene});
    o.world.temporaryStore = true;
    o.startScene = scene;
    if (onLaunch) o.onLaunch = std::move(onLaunch);
    return o;
}

// Sets up a player who has launched the game before: the first-launch script is the earlier
// launch, and the way-in script leads to the scene. It uses the shipped assets folder itself, not
// a cut-down build.
engine::ScenarioOptions returningOptions(const std::string& scene, std::function<void(engine::World&)> onLaunch,
                                         const std::string& profile) {
    const std::string assets = std::string(SPOTLESS_ASSETS_DIR);
    engine::ScenarioOptions o;
    o.world.assetsRoot = assets;
    o.world.temporaryStore = true;
    o.startScene = scene;
    // The profile is captured by value because the hooks run after this function has returned.
    const auto bind = [profile](engine::World& w) {
        auto hub =
            clients::sandbox::SandboxHub::Create(w, clients::sandbox::LoadProfile(w.options().assetsRoot, profile));
        clients::BindClients(hub->Clients());
    };
    // The earlier launch gets the clients only. The caller's hook belongs to the launch under test
    // and runs once the clients are bound there.
    o.onEarlierLaunch = bind;
    o.onLaunch = [bind, onLaunch](engine::World& w) {
        bind(w);
        if (onLaunch) onLaunch(w);
    };
    o.earlierLaunches = {engine::ScenarioScript::load(assets + "/returning/first_launch.json")};
    o.wayIn = engine::ScenarioScript::load(assets + "/returning/way_in.json");
    o.dismissCovers = true;
    return o;
}

engine::ScenarioScript walkthrough(const std::string& scene) {
    return engine::ScenarioScript::load(
        (std::filesystem::path(SPOTLESS_ASSETS_DIR) / "walkthroughs" / (scene + ".json")).string());
}

// Returns the steps before the first log step whose message begins with the marker; that step
// itself is left to walkthroughFrom, so the two halves join without overlap. The match is a
// prefix: "Step 2" would also match "Step 20". With no match the test is marked failed, but the
// full list is still returned.
json walkthroughUntil(const std::string& scene, const std::string& marker) {
    const engine::ScenarioScript full = walkthrough(scene);
    json steps = json::array();
    for (const auto& s : full.steps) {
        if (s.op == "log" && s.json.value("message", "").rfind(marker, 0) == 0) return steps;
        steps.push_back(s.json);
    }
    ADD_FAILURE() << scene << ": the walkthrough has no log step starting with '" << marker << "'";
    return steps;
}

json walkthroughFrom(const std::string& scene, const std::string& marker) {
    const engine::ScenarioScript full = walkthrough(scene);
    json steps = json::array();
    bool found = false;
    for (const auto& s : full.steps) {
        // Once true it stays true, so the marker step and everything after it are kept; with no
        // match the result is an empty array.
        found = found || (s.op == "log" && s.json.value("message", "").rfind(marker, 0) == 0);
        if (found) steps.push_back(s.json);
    }
    if (!found) ADD_FAILURE() << scene << ": the walkthrough has no log step starting with '" << marker << "'";
    return steps;
}

engine::ScenarioScript script(const json& steps, const std::string& name) {
    return engine::ScenarioScript::parse(json{{"steps", steps}}, name);
}

// The comma expression registers the types before the options are built and the runner is
// constructed. It reads scene_, so scene_ must be declared ahead of runner_ in the class.
LevelRun::LevelRun(std::string scene, std::function<void(engine::World&)> onLaunch)
    : scene_(std::move(scene)), runner_((registerAll(), options(scene_, std::move(onLaunch)))) {
    runner_.launch();
    runner_.stepFrames(1);
}

namespace {
engine::ScenarioOptions optionsWithBuild(const std::string& scene, const std::vector<std::string>& build,
                                         std::function<void(engine::World&)> onLaunch) {
    engine::ScenarioOptions o = options(scene, std::move(onLaunch));
    // Replaces the single-scene folder that options() has just chosen.
    o.world.assetsRoot = assetsRoot(build);
    return o;
}
}  // namespace

LevelRun::LevelRun(std::string scene, const std::vector<std::string>& build,
                   std::function<void(engine::World&)> onLaunch)
    : scene_(std::move(scene)), runner_((registerAll(), optionsWithBuild(scene_, build, std::move(onLaunch)))) {
    runner_.launch();
    runner_.stepFrames(1);
}

// The start scene is copied out before the options are moved into the runner, which again relies
// on scene_ being initialised first.
LevelRun::LevelRun(engine::ScenarioOptions options)
    : scene_(options.startScene), runner_((registerAll(), std::move(options))) {
    runner_.launch();
    runner_.stepFrames(1);
}

std::vector<std::string> shippedLevels() { return readLevelList(std::string(SPOTLESS_ASSETS_DIR)); }

std::vector<std::string> shippedBuild() {
    std::ifstream f(std::filesystem::path(SPOTLESS_ASSETS_DIR) / "build.json");
    return json::parse(f).at("scenes").get<std::vector<std::string>>();
}

// Throws on an unknown id, so callers can use the reference without a null check.
engine::GameObject& LevelRun::object(const std::string& id) {
    engine::GameObject* o = world().findById(id);
    if (!o) throw std::runtime_error("no object " + id);
    return *o;
}

SceneControl& LevelRun::control() { return component<SceneControl>("ui"); }

// A failed ASSERT leaves only this function; the calling test goes on unless it checks for the
// failure itself.
void LevelRun::play(const json& steps) {
    const engine::ScenarioResult r = runner_.run(script(steps, scene_ + "-inline.json"));
    ASSERT_TRUE(r.ok) << r.error;
}

void LevelRun::playUntil(const std::string& marker) { play(walkthroughUntil(scene_, marker)); }

void LevelRun::playFrom(const std::string& marker) { play(walkthroughFrom(scene_, marker)); }

void LevelRun::playWalkthrough() {
    const engine::ScenarioResult r = runner_.run(walkthrough(scene_));
    ASSERT_TRUE(r.ok) << r.error;
}

void LevelRun::tap(const std::string& id) { play(json::array({{{"do", "tap"}, {"at", "@" + id}}})); }

// Shifts the whole tool so that its end lands on the spot, with no finger input. With the tool at
// x 1, its end at 3 and the spot at 10, the shift is 7: the tool goes to 8 and an end that moves
// with it reaches 10. An empty end means the tool's own position is used.
void LevelRun::touch(const std::string& tool, const std::string& end, const std::string& spot) {
    engine::Transform& t = object(tool).transform();
    const engine::Vec3 endAt = end.empty() ? t.position() : object(end).transform().position();
    const engine::Vec3 target = object(spot).transform().position();
    t.setPosition(t.position() + (target - endAt));
    frames(1);
}

void LevelRun::lift(const std::string& tool, engine::Vec3 rest) {
    object(tool).transform().setPosition(rest);
    frames(1);
}

bool LevelRun::colliderOn(const std::string& id) { return component<engine::BoxCollider>(id).enabled(); }
bool LevelRun::dragOn(const std::string& id) { return component<DragControl>(id).enabled(); }

// A missing complete panel counts as not completed, while a missing fail panel does not stand in
// the way.
bool LevelRun::completed() {
    engine::GameObject* comp = world().findById("ui/lvlComp");
    engine::GameObject* fail = world().findById("ui/lvlFail");
    return comp && comp->activeInHierarchy() && !(fail && fail->activeInHierarchy());
}

bool LevelRun::failed() {
    engine::GameObject* fail = world().findById("ui/lvlFail");
    return fail && fail->activeInHierarchy();
}

int LevelRun::stars() { return static_cast<int>(world().store().getInt(scene_ + "star")); }
float LevelRun::timeLeft() { return control().timeToDisplay; }

// An empty predicate accepts every entry of the kind.
int LevelRun::count(const std::string& kind, const std::function<bool(const json&)>& pred) const {
    int n = 0;
    for (const auto& e : runner_.trace())
        if (e.kind == kind && (!pred || pred(e.details))) ++n;
    return n;
}

int LevelRun::plays(const std::string& source) const {
    return count("audio",
                 [&](const json& d) { return d.value("action", "") == "play" && d.value("object", "") == source; });
}

// The action is the last element of the params. The array and emptiness checks must come before
// back(), which is undefined on an empty array.
int LevelRun::levelEvents(const std::string& action) const {
    return count("analytics", [&](const json& d) {
        return d.value("event", "") == "GameData" && d["params"].is_array() && !d["params"].empty() &&
               d["params"].back() == action;
    });
}

// Compares the whole message, unlike the walkthrough markers, which match by prefix.
int LevelRun::logLines(const std::string& message) const {
    return count("log", [&](const json& d) { return d.value("message", "") == message; });
}

std::vector<int64_t> LevelRun::vibrations() const {
    std::vector<int64_t> out;
    for (const auto& e : runner_.trace())
        if (e.kind == "vibrate") out.push_back(e.details["ms"].get<int64_t>());
    return out;
}

// Uses a fresh runner, so the trace and store hold this walkthrough alone and the event counts can
// be exact. The time limit bounds the game time of the run; the level's own clock must separately
// still be above zero.
void expectWalkthroughCompletes(const std::string& scene, float timeLimit, int stars) {
    registerAll();
    engine::ScenarioRunner runner(options(scene));
    const engine::ScenarioResult r = runner.run(walkthrough(scene));
    ASSERT_TRUE(r.ok) << scene << ": " << r.error;
    engine::World& w = runner.world();
    EXPECT_TRUE(w.findById("ui/lvlComp")->activeInHierarchy()) << scene;
    EXPECT_FALSE(w.findById("ui/lvlFail")->activeInHierarchy()) << scene;
    EXPECT_FALSE(w.findById("ui/timeReview")->activeInHierarchy()) << scene;
    EXPECT_LT(r.gameTime, timeLimit) << scene;
    EXPECT_GT(w.findById("ui")->getComponent<SceneControl>()->timeToDisplay, 0) << scene;
    int starts = 0, completes = 0, fails = 0;
    for (const auto& e : runner.trace()) {
        if (e.kind != "analytics" || e.details.value("event", "") != "GameData") continue;
        const json& p = e.details["params"];
        if (!p.is_array() || p.empty()) continue;
        // Each comparison adds 0 or 1, so one pass over the trace fills all three counts.
        starts += p.back() == "Start";
        completes += p.back() == "Complete";
        fails += p.back() == "Fail";
    }
    EXPECT_EQ(starts, 1) << scene;
    EXPECT_EQ(completes, 1) << scene;
    EXPECT_EQ(fails, 0) << scene;
    EXPECT_EQ(w.store().getInt(scene + "star"), stars) << scene;
    EXPECT_EQ(w.store().getInt(scene), 1) << scene;
    EXPECT_EQ(w.store().getInt("LvlNo"), 2) << scene;
}

}  // namespace level_test
