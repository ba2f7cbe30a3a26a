#pragma once
// What the scenario runner's files share and nothing outside them needs: the world's services as
// the steps use them, and the building of one step from its JSON.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/math.hpp"
#include "engine/scenario/scenario.hpp"

namespace engine {

class World;

namespace scenario_bridge {
void setNetwork(World& w, const std::string& network);
void setMemoryMb(World& w, double mb);
void setLanguage(World& w, const std::string& name);
bool loadSceneNow(World& w, const std::string& name, std::string& error);
std::string activeSceneName(World& w);
// The finger as a touch screen reports it: one touch while down.
void feedPointer(World& w, bool down, Vec2 worldPoint);
Vec2 canvasToWorld(World& w, Vec2 canvasPoint);
}  // namespace scenario_bridge

// The traits a step was registered with (the defaults for an unknown one).
StepTraits stepTraits(std::string_view name);

// A step lasts at most a day of game time: beyond that a script is wrong, and the frame counts
// derived from seconds must stay well inside int64.
inline constexpr double kLongestStepSeconds = 86400;
inline constexpr int64_t kMostStepFrames = 86400LL * 240;

// Checks one step's shape and builds it; throws ScenarioError.
StepFunction buildStep(const nlohmann::json& step, const std::string& file, size_t index);

}  // namespace engine
