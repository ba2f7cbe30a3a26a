#pragma once
// Plays the shipped main menu and level map over fixture levels. One assets folder per test
// program: the fixture's build list, the real MainMenu, Selection and splash placeholder scenes
// beside the fixture levels (one-tap stand-ins named ToiletClean, PoolClean, WindowClean) and a
// three-button map "ThreeMap" whose order key is "MapOrder"; the game's prefabs, clips, sprites
// and records are linked in.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/trace.hpp"
#include "engine/scenario/scenario.hpp"

namespace engine {
class World;
}

namespace menu_test {

// Flow, sound and menu types plus the session fixture's level script.
void registerAll();
const std::string& assetsRoot();

// Scenario options starting on `startScene`. Every launch installs a remote-configuration
// client answering `remote` (key -> text) and then writes `store` into the fresh store
// (int, float or string values by their JSON type) on the first launch only.
engine::ScenarioOptions options(const std::string& startScene, std::map<std::string, std::string> remote = {},
                                nlohmann::json store = nlohmann::json::object());

engine::ScenarioScript script(const nlohmann::json& steps, const std::string& file = "menu.json");

// The canvas point's place in the world, where scenario pointer steps aim.
engine::Vec2 canvasToWorld(engine::World& world, engine::Vec2 canvas);
// The centre of an object's rectangle on the canvas.
engine::Vec2 canvasCentre(engine::World& world, const std::string& id);

// Trace views.
std::vector<nlohmann::json> gameDataEvents(const std::vector<engine::TraceEntry>& trace);
// "Format action [placement]" per ad request, in order.
std::vector<std::string> adRequests(const std::vector<engine::TraceEntry>& trace);
bool hasLogLine(const std::vector<engine::TraceEntry>& trace, const std::string& level, const std::string& message);
std::vector<std::string> toasts(const std::vector<engine::TraceEntry>& trace);

}  // namespace menu_test
