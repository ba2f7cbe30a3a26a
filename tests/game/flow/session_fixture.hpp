#pragma once
// Plays the fixture levels (tests/fixtures/session) through the scenario runner. The fixture's
// scenes sit beside the game's real prefabs, animation clips and audio in one assets folder made
// for the test program, so the levels use the shipped LevelUI prefab.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/reflection.hpp"
#include "engine/core/trace.hpp"
#include "engine/scenario/scenario.hpp"

class SceneControl;

// The fixture level's script: a tap on its object finishes the level, at once or, with
// completeDelay, by a delayed call of "LevelComplete" after halting the session.
class TestLevelScript : public engine::Component {
public:
    SceneControl* sceneControl = nullptr;
    float completeDelay = 0;
    int taps = 0;
    void onPointerDown() override;
};

// Stands in for the splash: loads `next` once it starts.
class FixtureBoot : public engine::Component {
public:
    std::string next;
    void start() override;
};

namespace session_test {

// Registers the flow types and the fixture's own components; adds the scenario steps
// {"do": "reward", "grant": "Hint" | "Skip" | "TimeReview"} (earns the reward of the last
// rewarded request the level session made, as the ads facade would deliver it) once.
void registerAll();

// The assets folder holding the fixture scenes and the game's prefabs, clips and records.
const std::string& assetsRoot();

engine::ScenarioOptions options(const std::string& startScene = "SessionBoot");
// The same with the ads manager started at launch over sandbox ad networks (the scenario's ad
// steps act on them: closeAd, clickAd, expectAd).
engine::ScenarioOptions optionsWithAds(const std::string& startScene = "SessionBoot");
engine::ScenarioScript script(const nlohmann::json& steps, const std::string& file = "session.json");
// A fixture walkthrough by file name (tests/fixtures/session/walkthroughs/<name>).
engine::ScenarioScript walkthrough(const std::string& name);

// Trace helpers.
std::vector<engine::TraceEntry> ofKind(const std::vector<engine::TraceEntry>& trace, std::string_view kind);
// The store writes ("set") of the game namespace for `key`, their values in order.
std::vector<nlohmann::json> storeWrites(const std::vector<engine::TraceEntry>& trace, std::string_view key);

}  // namespace session_test
