#pragma once
// The toilet level on the shared playthrough harness (level_run.hpp), with the holds its tests
// repeat: each liquid stain once, and the brush up to a given count.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "../level_run.hpp"

class ToiletCleaningManager;

namespace toilet_test {

inline void registerAll() { level_test::registerAll(); }
inline engine::ScenarioOptions options() { return level_test::options("ToiletClean"); }
inline engine::ScenarioScript walkthrough() { return level_test::walkthrough("ToiletClean"); }
inline engine::ScenarioScript script(const nlohmann::json& steps) { return level_test::script(steps, "toilet.json"); }

class ToiletRun : public level_test::LevelRun {
public:
    ToiletRun() : LevelRun("ToiletClean") {}

    ToiletCleaningManager& level();
    // Moves `tool` below the toilet and clear of the interface buttons, then steps one frame.
    void lift(const std::string& tool);

    // Plays the liquid step through (each stain once), then the brush step up to its last
    // counted contact, leaving the brush off the spots.
    void finishLiquid();
    void brushTo(int remaining);
};

}  // namespace toilet_test
