#pragma once
// Runs the window level headless: the shipped WindowClean scene, or a small chain scene written
// for a test (two windows with any number of steps and tools) beside it. The assets folder is the
// game's own (prefabs, clips, sprites, records) behind a build list of those scenes, so the level
// plays exactly as the app ships it. Tests either play scenario steps, or hold a tool by hand:
// `touch` puts a tool on a layer and lets one frame of physics run.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/scenario/scenario.hpp"
#include "engine/world/world.hpp"

class WindowManager;
class SceneControl;

namespace window_test {

// The tags of the tools, by step: the shipped scene's and the chain scenes'.
inline const char* const kTags[] = {"Spray", "Sponge", "Squeegee", "Cloth"};

// Registers the engine's, the game's and the window level's types (idempotent).
void registerAll();
const std::string& assetsRoot();
// The shipped walkthrough (assets/walkthroughs/WindowClean.json).
engine::ScenarioScript walkthrough();

// Writes scenes/<name>.json: window `w1` with `steps1` steps (as many tools), and window `w2`,
// hidden, with `steps2` steps and `tools2` tools (at least `steps2`), each window with its
// WindowManager on `m1` / `m2`. Step k of window n: dirt `dust<n>_<k>`, layer `clean<n>_<k>`
// (TriggerAction for kTags[k % 4], wired to Cleaning), tool `tool<n>_<k>` tagged kTags[k % 4].
// The background `bg` shows "square"; the finished picture is "circle". Adds it to the build list.
void writeChainScene(const std::string& name, int steps1, int steps2, int tools2);

class WindowRun {
public:
    explicit WindowRun(const std::string& scene = "WindowClean");

    engine::ScenarioRunner& runner() { return runner_; }
    engine::World& world() { return runner_.world(); }
    engine::GameObject& object(const std::string& id);
    template <class T>
    T& component(const std::string& id) {
        T* c = object(id).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + id);
        return *c;
    }
    WindowManager& manager(const std::string& id);
    SceneControl& control();
    bool shown(const std::string& id) { return object(id).activeInHierarchy(); }
    // The alpha of the layer's sprite renderer.
    float alpha(const std::string& layer);

    // Moves `tool` onto the centre of `layer`, then steps one frame.
    void touch(const std::string& tool, const std::string& layer);
    // Moves `tool` back to its resting place below the window, clear of every layer, then steps
    // one frame.
    void lift(const std::string& tool);
    void frames(int n) { runner_.stepFrames(n); }
    void seconds(double s) { runner_.stepSeconds(s); }
    // Plays inline steps; fails the test with the runner's message when they fail.
    void play(const nlohmann::json& steps);
    // Log lines (any level) that contain `text`.
    int logLines(const std::string& text) const;

private:
    engine::ScenarioRunner runner_;
};

}  // namespace window_test
