#pragma once
// Runs the window level headless: the shipped WindowClean scene, or a small chain scene written
// for a test (two windows with any number of steps and tools) beside it. The assets folder is the
// game's own (prefabs, clips, sprites, records) behind a build list of those scenes, so the level
// plays exactly as the app ships it. Tests either play scenario steps, or hold a tool by hand:
// `touch` puts a tool on a layer and lets one frame of physics run.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "../level_run.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/world/world.hpp"

class WindowManager;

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

// The shared level harness (../level_run.hpp) on the window tests' assets, with the window's own
// hands: a tool put on a layer's centre, a tool lifted to its resting place.
class WindowRun : public level_test::LevelRun {
public:
    explicit WindowRun(const std::string& scene = "WindowClean");

    WindowManager& manager(const std::string& id);
    bool shown(const std::string& id) { return active(id); }
    // The alpha of the layer's sprite renderer.
    float alpha(const std::string& layer);

    // Moves `tool` onto the centre of `layer`, then steps one frame.
    void touch(const std::string& tool, const std::string& layer);
    // Moves `tool` back to its resting place below the window, clear of every layer, then steps
    // one frame.
    void lift(const std::string& tool);
    // Log lines (any level) that contain `text`.
    int logLines(const std::string& text) const;
};

}  // namespace window_test
