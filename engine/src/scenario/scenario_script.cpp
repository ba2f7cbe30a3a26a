// Scripts: a file or text of steps, each checked when it is read.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene.hpp"
#include "engine/scene/scene_loader.hpp"
#include "scenario_internal.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

// ---- scripts --------------------------------------------------------------------------------------

ScenarioScript ScenarioScript::parse(const json& script, std::string file) {
    // Checks the whole script without a world and throws at the first problem, so a mistake in the
    // last step shows before the first one plays.
    ScenarioScript s;
    s.file = std::move(file);
    if (!script.is_object()) throw ScenarioError(s.file + ": expected an object {\"scene\": ..., \"steps\": [...]}");
    for (auto it = script.begin(); it != script.end(); ++it)
        if (it.key() != "scene" && it.key() != "steps" && it.key() != "description" && it.key() != "launch")
            throw ScenarioError(s.file + ": unknown field \"" + it.key() +
                                "\" (a script has \"scene\", \"steps\", \"description\", \"launch\")");
    // The scene may be left out, but not be empty. Without it the runner loads a start scene only
    // if its options name one.
    if (script.contains("scene")) {
        if (!script["scene"].is_string() || script["scene"].get<std::string>().empty())
            throw ScenarioError(s.file + ": field \"scene\": expected a scene name, got " + script["scene"].dump());
        s.scene = script["scene"].get<std::string>();
    }
    if (script.contains("launch")) {
        // Read by the program that starts the run (the runner has no say in profiles or sizes).
        if (!script["launch"].is_object())
            throw ScenarioError(s.file + ": field \"launch\": expected an object, got " + script["launch"].dump());
        s.launch = script["launch"];
    }
    // Checked for its type only; the text is not kept in the script.
    if (script.contains("description") && !script["description"].is_string())
        throw ScenarioError(s.file + ": field \"description\": expected a string");
    if (!script.contains("steps")) throw ScenarioError(s.file + ": field \"steps\": missing");
    const json& steps = script["steps"];
    if (!steps.is_array()) throw ScenarioError(s.file + ": field \"steps\": expected an array, got " + steps.dump());
    for (size_t i = 0; i < steps.size(); ++i) {
        // Built only for its checks; the function is dropped, and playStep builds its own. Once
        // this returns, "do" is known to be a registered step's name, which the next line relies
        // on. An empty array passes and gives a script without steps.
        buildStep(steps[i], s.file, i);
        s.steps.push_back({steps[i]["do"].get<std::string>(), steps[i]});
    }
    return s;
}

// Turns a JSON syntax error into a ScenarioError, so callers meet the same type for bad syntax and
// for bad steps.
ScenarioScript ScenarioScript::parseText(std::string_view text, std::string file) {
    json j;
    try {
        j = parseJsonText(text, file);
    } catch (const SceneLoadError& e) {
        // Already "<file>: line L, column C: <reason>".
        throw ScenarioError(e.what());
    }
    return parse(j, std::move(file));
}

ScenarioScript ScenarioScript::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScenarioError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // The path becomes the script's file name. It therefore heads the error messages, where the
    // runner's prefix test looks for it.
    return parseText(text.str(), path);
}

}  // namespace engine
