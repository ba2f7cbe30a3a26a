/*
 * Works out which scenes count as levels from build.json under the assets root. The build's scene
 * list is read first, then the "levels" entry: an array names the levels one by one, while an
 * object picks a span of the scene list by its two ends. Problems found on the way become
 * LevelListError, which buildLevels logs and turns into an empty list, so its callers must cope
 * with having no levels.
 */
#include "game/flow/level_list.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/json_input.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"

namespace {

// Names listed one by one may include levels this build does not carry yet.
std::vector<std::string> namedLevels(const nlohmann::json& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string() || list[i].get<std::string>().empty())
            throw LevelListError("build.json: levels[" + std::to_string(i) + "]: expected a scene name, got " +
                                 list[i].dump());
        // Compares with the names accepted so far, so the error points at the repeat and not at
        // the first use: A, B, A fails at levels[2].
        if (std::find(out.begin(), out.end(), list[i].get<std::string>()) != out.end())
            throw LevelListError("build.json: levels[" + std::to_string(i) + "]: level '" + list[i].get<std::string>() +
                                 "' is listed twice");
        out.push_back(list[i].get<std::string>());
    }
    return out;
}

}  // namespace

std::vector<std::string> readLevelList(const std::string& assetsRoot) {
    std::vector<std::string> scenes;
    try {
        scenes = engine::SceneManager::readBuildList(assetsRoot);
    } catch (const std::exception& e) {
        throw LevelListError(e.what());
    }
    std::ifstream in(assetsRoot + "/build.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    try {
        doc = engine::parseJsonDocument(text.str(), "build.json");
    } catch (const engine::JsonInputError& e) {
        throw LevelListError(e.what());
    }
    const auto levels = doc.find("levels");
    // Leaving out "levels" is allowed and gives an empty list without an error.
    if (levels == doc.end()) return {};
    if (levels->is_array()) return namedLevels(*levels);
    const auto name = [&](const char* key) {
        const auto v = levels->is_object() ? levels->find(key) : levels->end();
        if (!levels->is_object() || v == levels->end() || !v->is_string())
            throw LevelListError(
                "build.json: levels: expected {\"first\": \"Scene\", \"last\": \"Scene\"} or [\"Scene\", ...], got " +
                levels->dump());
        const auto at = std::find(scenes.begin(), scenes.end(), v->get<std::string>());
        if (at == scenes.end())
            throw LevelListError("build.json: levels: " + std::string(key) + " scene '" + v->get<std::string>() +
                                 "' is not in the scenes list");
        return at;
    };
    const auto first = name("first");
    const auto last = name("last");
    // Both iterators point into the same scenes vector, so this compares positions in the build
    // list and not names.
    if (last < first)
        throw LevelListError("build.json: levels: the last scene '" + *last + "' comes before the first '" + *first +
                             "'");
    // The range constructor stops before its end, hence the step past last. With scenes Menu, L1,
    // L2, L3, first L1 and last L2 give L1 and L2; the same scene at both ends gives one level.
    return {first, std::next(last)};
}

std::vector<std::string> buildLevels(const engine::World& world) {
    try {
        return readLevelList(world.options().assetsRoot);
    } catch (const LevelListError& e) {
        engine::logError(std::string("Level list unavailable: ") + e.what());
        return {};
    }
}
