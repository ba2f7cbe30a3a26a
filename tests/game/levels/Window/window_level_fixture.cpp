/*
 * Builds a temporary assets folder of links to the game's assets, generates small two-window
 * scenes as JSON into it, and starts runs against it. A generated scene pairs each window tree
 * with a manager that refers to the window's objects by id, so both halves have to form their ids
 * the same way. The folder and the list of generated scenes are shared by all runs in the process,
 * and the build list is rewritten whenever a scene is added. A generated scene has to be written
 * before a run that starts on it.
 */
#include "window_level_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "engine/core/log.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/flow/level_list.hpp"
#include "game/flow/scene_control.hpp"
#include "game/game_types.hpp"
#include "game/levels/Window/window_manager.hpp"
#include "game/levels/Window/window_types.hpp"
#include "monetization/runtime_types.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace window_test {

namespace {

// Below the window and between the hint and skip buttons: no tool touches a layer there.
const engine::Vec3 kRest{0, -6.1f, 0};

// The shipped levels stay the game's levels beside the test's scenes.
std::string buildList(const json& scenes) {
    // The level list is read from the real assets folder, since the build.json in the temporary
    // one is what this text is about to become.
    return json{{"scenes", scenes}, {"levels", readLevelList(std::string(SPOTLESS_ASSETS_DIR))}}.dump();
}

// Names of the chain scenes written so far in this process. Callers get a reference, so an insert
// lasts; being a set, it lists a scene once even if it is written twice.
std::set<std::string>& chainScenes() {
    static std::set<std::string> names;
    return names;
}

// Rewrites the whole file rather than appending, so scenes from earlier tests stay listed: after
// writing "B" and then "A" it holds WindowClean, A, B.
void writeBuildList() {
    json scenes = json::array({"WindowClean"});
    for (const auto& n : chainScenes()) scenes.push_back(n);
    std::ofstream(fs::path(assetsRoot()) / "build.json") << buildList(scenes);
}

// Builds window n as one tree: a dust object per step, its layer as a child, then the tools. Tags
// repeat after four, so with five steps both step 0 and step 4 answer to "Spray", and tools 0 and
// 4 both carry that tag.
json chainWindow(int n, int steps, int tools) {
    json children = json::array();
    for (int k = 0; k < steps; ++k) {
        const std::string clean = "clean" + std::to_string(n) + "_" + std::to_string(k);
        // The colour's last two digits are its alpha, so each layer starts fully transparent and
        // `alpha` reads 0 until something raises it.
        json layerSprite = {
            {"type", "SpriteRenderer"}, {"sprite", "square"}, {"color", "#ffffff00"}, {"sortingOrder", -29}};
        if (k > 0) layerSprite["enabled"] = false;
        json dust = {
            {"id", "dust" + std::to_string(n) + "_" + std::to_string(k)},
            {"components", json::array({{{"type", "SpriteRenderer"}, {"sprite", "square"}, {"sortingOrder", -30}}})},
            {"children", json::array({{{"id", clean},
                                       {"scale", 4},
                                       {"components",
                                        json::array({layerSprite,
                                                     {{"type", "BoxCollider"}, {"size", {1, 1}}, {"isTrigger", true}},
                                                     {{"type", "TriggerAction"},
                                                      {"layer", "@" + clean},
                                                      {"tagName", kTags[k % 4]},
                                                      {"OnComplete", json::array({{{"target", "@m" + std::to_string(n)},
                                                                                   {"component", "WindowManager"},
                                                                                   {"method", "Cleaning"}}})}}})}}})}};
        // A layer is a child of its dust, so hiding the dust also takes the layer's collider and
        // trigger out of play. At the start only step 0 can be touched.
        if (k > 0) dust["active"] = false;
        children.push_back(dust);
    }
    // Tools have their own count, so a window may hold more tools than steps; the surplus ones
    // have no layer to clean. All of them start at the resting place, with only the first active.
    for (int k = 0; k < tools; ++k) {
        const std::string id = "tool" + std::to_string(n) + "_" + std::to_string(k);
        json tool = {
            {"id", id},
            {"tag", kTags[k % 4]},
            {"position", {kRest.x, kRest.y}},
            {"components", json::array({{{"type", "SpriteRenderer"}, {"sprite", "square"}, {"sortingOrder", 1}},
                                        {{"type", "BoxCollider"}, {"size", {1, 1}}},
                                        {{"type", "RigidBody"}, {"bodyType", "Kinematic"}, {"gravityScale", 0}},
                                        {{"type", "DragControl"}, {"thisSp", "@" + id}}})}};
        if (k > 0) tool["active"] = false;
        children.push_back(tool);
    }
    json w = {{"id", "w" + std::to_string(n)}, {"children", children}};
    if (n == 2) w["active"] = false;
    return w;
}

// Lists the ids made by `chainWindow` in step order, so index k means the same step in `windDust`
// and `cleanSp`. With 2 steps and 3 tools those lists have two entries and `tool` has three. Both
// managers get both windows, but only the first has `secWindow` set.
json chainManager(int n, int steps, int tools) {
    json dust = json::array(), clean = json::array(), tool = json::array();
    for (int k = 0; k < steps; ++k) {
        dust.push_back("@dust" + std::to_string(n) + "_" + std::to_string(k));
        clean.push_back("@clean" + std::to_string(n) + "_" + std::to_string(k));
    }
    for (int k = 0; k < tools; ++k) tool.push_back("@tool" + std::to_string(n) + "_" + std::to_string(k));
    return {{"id", "m" + std::to_string(n)},
            {"components", json::array({{{"type", "WindowManager"},
                                         {"windDust", dust},
                                         {"tool", tool},
                                         {"cleanSp", clean},
                                         {"sceneControl", "@ui"},
                                         {"window1", "@w1"},
                                         {"window2", "@w2"},
                                         {"bg", "@bg"},
                                         {"compSce", "circle"},
                                         {"secWindow", n == 1}}})}};
}

}  // namespace

void registerAll() {
    engine::registerEngineTypes();
    registerGameTypes();
    registerWindowTypes();
    Monetization::Runtime::registerRuntimeTypes();  // the level interface's app-open guard
    engine::setLogToStderr(false);
}

// The folder is made on the first call and kept until the process ends. `dir` has to be
// initialised before `root`, which writes the first build list into it.
const std::string& assetsRoot() {
    static const std::unique_ptr<testing_support::TempDir> dir = [] {
        auto d = std::make_unique<testing_support::TempDir>();
        // scenes/ is a folder of its own so the chain scenes can be written beside the shipped one.
        fs::create_directory(d->path() / "scenes");
        // Only the scene file is linked. If scenes/ itself were a link, chain scenes would be
        // written into the game's own assets.
        fs::create_symlink(std::filesystem::path(SPOTLESS_ASSETS_DIR) / "scenes/WindowClean.json",
                           d->path() / "scenes/WindowClean.json");
        // A shared folder absent from the game's assets is skipped instead of failing the setup.
        for (const char* shared : {"prefabs", "anim", "audio", "sprites", "Resources"}) {
            const fs::path from = std::filesystem::path(SPOTLESS_ASSETS_DIR) / shared;
            if (fs::exists(from)) fs::create_directory_symlink(from, d->path() / shared);
        }
        return d;
    }();
    static const std::string root = [] {
        std::ofstream(dir->path() / "build.json") << buildList(json::array({"WindowClean"}));
        return dir->str();
    }();
    return root;
}

// Read straight from the game's assets, because walkthroughs are not among the folders linked into
// the temporary root.
engine::ScenarioScript walkthrough() {
    return engine::ScenarioScript::load(
        (std::filesystem::path(SPOTLESS_ASSETS_DIR) / "walkthroughs/WindowClean.json").string());
}

void writeChainScene(const std::string& name, int steps1, int steps2, int tools2) {
    json scene = {
        {"name", name},
        {"objects",
         json::array(
             {{{"id", "data"}, {"components", json::array({{{"type", "DataHandler"}, {"sceneName", {name}}}})}},
              {{"id", "bg"},
               {"components",
                json::array({{{"type", "SpriteRenderer"}, {"sprite", "square"}, {"sortingOrder", -100}}})}},
              chainWindow(1, steps1, steps1),
              chainWindow(2, steps2, tools2),
              chainManager(1, steps1, steps1),
              chainManager(2, steps2, tools2),
              {{"prefab", "LevelUI"},
               {"id", "ui"},
               {"overrides",
                {{"LevelUI", {{"components", {{"SceneControl", {{"timeToDisplay", 60}, {"sceName", name}}}}}}}}}}})}};
    // The temporary stream closes at the end of this statement, so the scene file is complete on
    // disk before the build list names it.
    std::ofstream(fs::path(assetsRoot()) / "scenes" / (name + ".json")) << scene.dump(2);
    // The name has to be in the set before the list is rewritten, or the new scene would be left
    // out of it.
    chainScenes().insert(name);
    writeBuildList();
}

// The comma expression registers the types before the base class is constructed; doing it in the
// constructor body would be too late, as the base is already built by then.
WindowRun::WindowRun(const std::string& scene)
    : LevelRun((registerAll(), [&] {
          engine::ScenarioOptions o;
          o.world.assetsRoot = assetsRoot();
          o.world.temporaryStore = true;
          o.startScene = scene;
          return o;
      }())) {}

WindowManager& WindowRun::manager(const std::string& id) { return component<WindowManager>(id); }

float WindowRun::alpha(const std::string& layer) { return component<engine::SpriteRenderer>(layer).color.a; }

void WindowRun::touch(const std::string& tool, const std::string& layer) {
    // Takes the layer's position as it is now. The tool stays there through later frames until
    // `lift` or another move takes it away.
    object(tool).transform().setPosition(object(layer).transform().position());
    frames(1);
}

void WindowRun::lift(const std::string& tool) {
    object(tool).transform().setPosition(kRest);
    // The frame lets the physics see that the tool has left the layer before the test goes on.
    frames(1);
}

int WindowRun::logLines(const std::string& text) const {
    // An entry without a message counts as an empty one and matches nothing, unless `text` is
    // itself empty, which matches every log entry.
    return count("log", [&](const json& d) { return d.value("message", "").find(text) != std::string::npos; });
}

}  // namespace window_test
