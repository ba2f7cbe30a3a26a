#pragma once
// Names of the scenario room's types, for headers that only pass them around.

namespace engine {

class ScenarioRunner;
struct ScenarioOptions;
struct ScenarioResult;
struct ScenarioScript;

}  // namespace engine
