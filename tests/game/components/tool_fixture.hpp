#pragma once
// Loads the tool fixture scenes (tests/fixtures/scenes) into a headless world driven by the
// scenario runner's virtual finger.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scenario/scenario.hpp"
#include "engine/world/world.hpp"

namespace tool_test {

// Registers the engine's, the session's and the tools' types and the test counter.
void registerAll();

std::string fixturesDir();

class SceneRun {
public:
    // Launches a world with `seed` and loads tests/fixtures/scenes/<scene>.json; `edit` may change
    // the scene document first.
    explicit SceneRun(const std::string& scene, const std::function<void(nlohmann::json&)>& edit = {},
                      uint64_t seed = 1);

    engine::World& world() { return runner_.world(); }
    engine::ScenarioRunner& runner() { return runner_; }
    engine::GameObject& object(const std::string& id);
    template <class T>
    T& component(const std::string& id) {
        T* c = object(id).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + id);
        return *c;
    }

    // Plays inline scenario steps; fails the test with the runner's message when they fail.
    void play(const nlohmann::json& steps);
    // Plays a script file of tests/fixtures/scenarios.
    engine::ScenarioResult playFile(const std::string& name);
    void frames(int n) { runner_.stepFrames(n); }
    void seconds(double s) { runner_.stepSeconds(s); }

    // Trace entries of `kind` since the run began.
    std::vector<engine::TraceEntry> ofKind(std::string_view kind) const;
    // Audio "play" entries for the named source object.
    int plays(const std::string& objectName) const;
    // Log lines equal to `message`.
    int logLines(const std::string& message) const;

private:
    engine::ScenarioRunner runner_;
};

}  // namespace tool_test
