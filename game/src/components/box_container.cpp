/*
 * Counts finished boxes for the scene and turns the last one into either the level's end or the
 * OnComp event. On awake the component publishes itself through the shared `instance`, which
 * BoxManager and Draggable read for its sounds, camera and count. Each ending that completes the
 * level goes through one helper, which asks SceneControl for LevelComplete after a delay.
 */
#include "game/components/box_container.hpp"

#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"

namespace {
constexpr float kBoardDoneDelay = 1;
constexpr float kWaterDoneDelay = 10;
constexpr float kLevelDoneDelay = 2;
}  // namespace

void BoxContainer::awake() {
    instance = this;
    if (!mainCamera) mainCamera = &world().camera();
}

// Clears the shared pointer only while it still names this component, so another container that
// has taken over stays registered.
void BoxContainer::onDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void BoxContainer::completeLevelAfter(float seconds) {
    if (!sceneControl) {
        engine::logError("BoxContainer on " + gameObject().name() + ": no sceneControl to complete the level");
        return;
    }
    sceneControl->invoke("LevelComplete", seconds);
}

// Reached once each time a box fills; BoxManager lowers `fixedBox` again when an item leaves a
// full box. With `boxCount` 3, the calls that bring the count to 1 and 2 return here and the third
// goes on.
void BoxContainer::FinalStatus() {
    fixedBox += 1;
    if (fixedBox != boxCount) return;
    if (!_finish) {
        engine::logInfo("if_____This scene has been set");
        // Set before the delay starts: Draggable ignores presses while this is true, so the
        // finished board cannot be picked apart during the wait.
        SceneControl::gameStatus = true;
        completeLevelAfter(kBoardDoneDelay);
    } else {
        engine::logInfo("else________This scene has been set");
        OnComp.invoke();
    }
}

void BoxContainer::WaterComplete() { completeLevelAfter(kWaterDoneDelay); }

void BoxContainer::LevelComplete() {
    SceneControl::gameStatus = true;
    completeLevelAfter(kLevelDoneDelay);
}
