#include "game/levels/HairClean/hair_manager.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/HairClean/hair.hpp"
#include "game/levels/level_kit.hpp"

void HairManager::start() {
    instance = this;
    kit::show(kit::at(tool, razerNo));
    kit::requireRefs("HairManager", {{"sceneControl", sceneControl}});
    if (tool.size() < 2) engine::logError("HairManager: tool needs two entries, has " + std::to_string(tool.size()));
    // A start value that does not match the strands leaves the level stuck: the count never
    // meets 35 or 0 on the way down, or meets them with strands the player can still see.
    if (hairCount <= kSecondToolAt)
        engine::logError("HairManager: hairCount " + std::to_string(hairCount) + " must be above " +
                         std::to_string(kSecondToolAt));
    int strands = 0;
    for (engine::GameObject* o : world().objects())
        if (o && !o->isDestroyed() && o->getComponent<Hair>()) ++strands;
    if (strands != hairCount)
        engine::logError("HairManager: hairCount is " + std::to_string(hairCount) + " but the scene has " +
                         std::to_string(strands) + " strands");
}

void HairManager::onDestroy() {
    // Strands of a later scene must not reach a level script that is gone.
    if (instance.get() == this) instance = nullptr;
}

void HairManager::HairCut() {
    --hairCount;
    engine::logInfo("Cutting");
    if (hairCount == kSecondToolAt || hairCount == 0) {
        startRoutine(WaitForComplete());
        engine::logInfo("Level Complete");
    }
}

engine::Routine HairManager::WaitForComplete() {
    kit::hide(kit::at(tool, razerNo));
    if (razerNo > 0) {
        // The last strand is cut: the player's part is over.
        kit::finishPlay();
        co_await engine::WaitForSeconds(kCompleteWait);
        if (sceneControl)
            sceneControl->LevelComplete();
        else
            engine::logError("HairManager: no sceneControl set; the level cannot report its completion");
    } else {
        razerNo = 1;
        kit::show(kit::at(tool, 1));
    }
}
