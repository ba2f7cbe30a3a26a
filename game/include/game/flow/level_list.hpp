#pragma once
// The game's levels, in next-level order: the run of the build list (build.json) from its
// "levels" entry's "first" scene to its "last", e.g.
//   {"scenes": ["Splash", "MainMenu", "Selection", "ToiletClean", ..., "Letter", "Sample"],
//    "levels": {"first": "ToiletClean", "last": "Letter"}}
// A build that leaves some levels out (a test's, one with levels still to come) names them one
// by one instead, "levels": ["ToiletClean", "PoolClean", ...]: a level not among its scenes
// shows as coming soon on the map and the next-level action passes it over.
//
// It is the one list of levels: the next-level list (`DataHandler::sceneName`), the menu's
// unlock list (`MainMenu::sceneName`) and the map's built-in order (`LevelOrder::sequence`)
// take it when their scene leaves them out, and the build checks every level's scene,
// walkthrough, map slot and art against it (cmake/Levels.cmake).
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
class World;
}

struct LevelListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The levels of the assets folder's build list; empty when it names none (no "levels" entry).
// Throws LevelListError when the file is missing or malformed, or its "levels" run names a
// scene the list does not hold or ends before it starts.
std::vector<std::string> readLevelList(const std::string& assetsRoot);

// The levels of the world's build list; a fault is logged and gives no levels.
std::vector<std::string> buildLevels(const engine::World& world);
