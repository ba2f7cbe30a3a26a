#pragma once
// The shared playthrough harness for level tests. It runs a shipped level scene headless behind a
// build list that starts on it (the game's own scenes, prefabs, clips, sprites and records), so a
// level plays exactly as the app ships it. Tests play the level's walkthrough (whole, or up to one
// of its "log" steps), play inline scenario steps, or hold a tool by hand with `touch`.
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/trace.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/world/world.hpp"

class SceneControl;

namespace level_test {

// Registers the engine's and every game type (idempotent) and keeps the log off stderr.
void registerAll();
// The shipped assets behind a build list of `scenes` (made once per list, kept for the program).
const std::string& assetsRoot(const std::vector<std::string>& scenes);
engine::ScenarioOptions options(const std::string& scene, std::function<void(engine::World&)> onLaunch = {});
// The game's own build list (assets/build.json).
std::vector<std::string> shippedBuild();
// The game's levels, in next-level order (the build list's "levels").
std::vector<std::string> shippedLevels();
// assets/walkthroughs/<scene>.json
engine::ScenarioScript walkthrough(const std::string& scene);
// The walkthrough's steps before its first "log" step whose message starts with `marker`;
// fails the test when there is none.
nlohmann::json walkthroughUntil(const std::string& scene, const std::string& marker);
// The walkthrough's steps from its first "log" step whose message starts with `marker` to its end;
// fails the test when there is none.
nlohmann::json walkthroughFrom(const std::string& scene, const std::string& marker);
engine::ScenarioScript script(const nlohmann::json& steps, const std::string& name = "inline.json");

class LevelRun {
public:
    // Launches `scene` and steps one frame so that every component has started.
    explicit LevelRun(std::string scene, std::function<void(engine::World&)> onLaunch = {});
    // The same behind the build list `build` (which must hold `scene`), for the ways out of a level.
    LevelRun(std::string scene, const std::vector<std::string>& build,
             std::function<void(engine::World&)> onLaunch = {});
    // The same on assets of the test's own (`options.world.assetsRoot`, scenes written for it),
    // starting on `options.startScene`.
    explicit LevelRun(engine::ScenarioOptions options);

    const std::string& scene() const { return scene_; }
    engine::ScenarioRunner& runner() { return runner_; }
    engine::World& world() { return runner_.world(); }
    engine::GameObject& object(const std::string& id);
    template <class T>
    T& component(const std::string& id) {
        T* c = object(id).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + id);
        return *c;
    }
    SceneControl& control();  // the session, on "ui"

    // Plays inline steps; fails the test with the runner's message when they fail.
    void play(const nlohmann::json& steps);
    // Plays the walkthrough up to its log step starting with `marker`.
    void playUntil(const std::string& marker);
    // Plays the walkthrough from its log step starting with `marker` to its end.
    void playFrom(const std::string& marker);
    // Plays the whole walkthrough.
    void playWalkthrough();
    void tap(const std::string& id);
    void frames(int n) { runner_.stepFrames(n); }
    void seconds(double s) { runner_.stepSeconds(s); }

    // Moves `tool` so that its child `end` (or the tool itself when `end` is empty) lies on the
    // centre of `spot`, then steps one frame.
    void touch(const std::string& tool, const std::string& end, const std::string& spot);
    // Moves `tool` to `rest` (a place clear of every spot), then steps one frame.
    void lift(const std::string& tool, engine::Vec3 rest);

    bool active(const std::string& id) { return object(id).activeInHierarchy(); }
    bool colliderOn(const std::string& id);
    bool dragOn(const std::string& id);

    // The session's outcome as the player sees it.
    bool completed();  // the complete panel is up and the failed panel is not
    bool failed();     // the failed panel is up
    int stars();       // the stored star key of the scene
    float timeLeft();  // the session's countdown

    // Trace counts.
    int count(const std::string& kind, const std::function<bool(const nlohmann::json&)>& pred = {}) const;
    int plays(const std::string& sourceObject) const;  // audio "play" entries of that object's source
    int levelEvents(const std::string& action) const;  // "GameData" events ending with `action`
    int logLines(const std::string& message) const;
    std::vector<int64_t> vibrations() const;

private:
    std::string scene_;
    engine::ScenarioRunner runner_;
};

// A returning player's run of `scene` on the shipped game with its runtime and the sandbox clients
// of `profile` (ads filling): the first launch played silently before it, the way in through the
// splash and the menu, the player closing the full-screen ads they meet (assets/returning/). The
// runtime must be starting by itself (runtime_testing::RuntimeOnLaunch). `onLaunch` runs after the
// clients are bound at each of the run's launches.
engine::ScenarioOptions returningOptions(const std::string& scene, std::function<void(engine::World&)> onLaunch = {},
                                         const std::string& profile = "default");

// Plays the shipped walkthrough from a fresh store and checks what every level must end with:
// the complete panel (not the failed one, no review), within `timeLimit` seconds, one "Start" and
// one "Complete" event, the star key set to `stars`, the level unlocked and "LvlNo" advanced.
void expectWalkthroughCompletes(const std::string& scene, float timeLimit, int stars);

}  // namespace level_test
