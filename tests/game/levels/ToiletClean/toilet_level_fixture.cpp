#include "toilet_level_fixture.hpp"

#include "game/levels/ToiletClean/toilet_cleaning_manager.hpp"

namespace toilet_test {

namespace {
// Below the toilet and clear of the interface buttons; every tool fits there without touching a spot.
const engine::Vec3 kRest{0, -6.6f, 0};
}  // namespace

ToiletCleaningManager& ToiletRun::level() { return component<ToiletCleaningManager>("level"); }

void ToiletRun::lift(const std::string& tool) { LevelRun::lift(tool, kRest); }

void ToiletRun::finishLiquid() {
    for (const char* spot : {"liquidSpot1", "liquidSpot2", "liquidSpot3", "liquidSpot4"})
        touch("liquid", "liquidTip", spot);
}

void ToiletRun::brushTo(int remaining) {
    // Alternating between two spots makes one new contact per touch.
    const char* spots[] = {"brushSpot1", "brushSpot2"};
    for (int i = 0; level().brushNo > remaining; ++i) touch("brush", "", spots[i % 2]);
    lift("brush");
}

}  // namespace toilet_test
