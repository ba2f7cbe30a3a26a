#pragma once
// Runs the shipped PoolClean scene headless behind a build list that starts on it, with the
// game's own prefabs, clips, sprites and records, so the level plays exactly as the app ships it.
// A run can play the shipped walkthrough up to one of its steps ("Step 3: ..."), so every test
// reaches its step the way a player does.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/trace.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/world/world.hpp"

class PoolManager;
class SceneControl;

namespace pool_test {

// Registers the engine's, the game's and the pool level's types (idempotent).
void registerAll();
const std::string& assetsRoot();
engine::ScenarioOptions options(std::function<void(engine::World&)> onLaunch = {});
// The shipped walkthrough (assets/walkthroughs/PoolClean.json).
engine::ScenarioScript walkthrough();

class PoolRun {
public:
    // `onLaunch` runs once the world exists, before the scene loads (objects that came before).
    explicit PoolRun(std::function<void(engine::World&)> onLaunch = {});

    engine::ScenarioRunner& runner() { return runner_; }
    engine::World& world() { return runner_.world(); }
    engine::GameObject& object(const std::string& id);
    template <class T>
    T& component(const std::string& id) {
        T* c = object(id).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + id);
        return *c;
    }
    PoolManager& level();
    SceneControl& control();

    // Plays the walkthrough's steps that come before its log step starting with "Step <n>:".
    void playUntilStep(int n);
    // Plays inline steps; fails the test with the runner's message when they fail.
    void play(const nlohmann::json& steps);
    void tap(const std::string& id);
    void frames(int n) { runner_.stepFrames(n); }
    void seconds(double s) { runner_.stepSeconds(s); }

    bool active(const std::string& id) { return object(id).activeInHierarchy(); }
    bool colliderOn(const std::string& id);
    bool dragOn(const std::string& id);

    // Milliseconds of every vibration so far, in order.
    std::vector<int64_t> vibrations() const;
    int logLines(const std::string& message) const;

private:
    engine::ScenarioRunner runner_;
};

}  // namespace pool_test
