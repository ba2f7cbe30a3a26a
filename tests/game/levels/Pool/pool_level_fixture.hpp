#pragma once
// The shipped PoolClean scene on the shared level harness (../level_run.hpp), with what the pool
// tests add: the level's script and the walkthrough's numbered steps ("Step 3: ...").
#include <functional>
#include <string>

#include "../level_run.hpp"

class PoolManager;

namespace pool_test {

// The shipped walkthrough (assets/walkthroughs/PoolClean.json).
inline engine::ScenarioScript walkthrough() { return level_test::walkthrough("PoolClean"); }

class PoolRun : public level_test::LevelRun {
public:
    // `onLaunch` runs once the world exists, before the scene loads (objects that came before).
    explicit PoolRun(std::function<void(engine::World&)> onLaunch = {}) : LevelRun("PoolClean", std::move(onLaunch)) {}

    PoolManager& level();
    // Plays the walkthrough's steps that come before its log step starting with "Step <n>:".
    void playUntilStep(int n) { playUntil("Step " + std::to_string(n) + ":"); }
};

}  // namespace pool_test
