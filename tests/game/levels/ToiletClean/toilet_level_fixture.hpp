#pragma once
// Runs the shipped ToiletClean scene headless. The scene's assets folder is the game's own
// (scenes, prefabs, clips, sprites, records) behind a build list that starts on ToiletClean, so
// the level is played exactly as the app ships it. Tests either play scenario steps, or hold a
// tool by hand: `touch` puts a tool's working end on a spot and lets one frame of physics run.
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/scenario.hpp"
#include "engine/trace.hpp"
#include "engine/world.hpp"

class ToiletCleaningManager;
class SceneControl;

namespace toilet_test {

// Registers the engine's, the game's and the toilet level's types (idempotent).
void registerAll();
const std::string& assetsRoot();
engine::ScenarioOptions options();
// The shipped walkthrough (assets/walkthroughs/ToiletClean.json).
engine::ScenarioScript walkthrough();
// Inline steps.
engine::ScenarioScript script(const nlohmann::json& steps);

class ToiletRun {
public:
    ToiletRun();

    engine::ScenarioRunner& runner() { return runner_; }
    engine::World& world() { return runner_.world(); }
    engine::GameObject& object(const std::string& id);
    template <class T>
    T& component(const std::string& id) {
        T* c = object(id).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + id);
        return *c;
    }
    ToiletCleaningManager& level();
    SceneControl& control();

    // Moves `tool` so that its child `end` (or the tool itself when `end` is empty) lies on the
    // centre of `spot`, then steps one frame.
    void touch(const std::string& tool, const std::string& end, const std::string& spot);
    // Moves `tool` to a resting place clear of every spot, then steps one frame.
    void lift(const std::string& tool);
    void frames(int n) { runner_.stepFrames(n); }
    void seconds(double s) { runner_.stepSeconds(s); }
    // Plays inline steps; fails the test with the runner's message when they fail.
    void play(const nlohmann::json& steps);

    // Audio "play" entries of the source on the object with that name.
    int plays(const std::string& source) const;
    // "GameData" analytics events whose last parameter is `action` ("Start", "Complete", ...).
    int levelEvents(const std::string& action) const;
    int logLines(const std::string& message) const;

    // Plays the liquid step through (each stain once), then the brush step up to its last
    // counted contact, leaving the brush off the spots.
    void finishLiquid();
    void brushTo(int remaining);

private:
    engine::ScenarioRunner runner_;
};

}  // namespace toilet_test
