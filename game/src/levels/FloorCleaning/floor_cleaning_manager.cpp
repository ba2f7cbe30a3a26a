/*
 * Drives the floor cleaning as a fixed sequence of tools: mop, spray, cleaner, wiper.
 * StartCleaning opens it, and reports from the floor spots then hide the finished tool and show
 * the next, until the wipe completes the level. The mop and spray steps first count their reports
 * down. Spots reach this object through the static instance.
 */
#include "game/levels/FloorCleaning/floor_cleaning_manager.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

using kit::hide;
using kit::show;

void FloorCleaningManager::start() {
    instance = this;
    kit::requireRefs(
        "FloorCleaningManager",
        {{"sceneControl", sceneControl}, {"mop", mop}, {"sprayLiq", sprayLiq}, {"cleaner", cleaner}, {"wiper", wiper}});
}

void FloorCleaningManager::onDestroy() {
    // Spots of a later scene must not reach a level script that is gone.
    if (instance.get() == this) instance = nullptr;
}

void FloorCleaningManager::StartCleaning() {
    if (cleaningStarted_) return;
    cleaningStarted_ = true;
    show(garbCollect);
    show(mop);
    if (panel && hint) {
        panel->sprite = hint;
        // Called after the sprite change so that the panel takes the size of the hint.
        panel->setNativeSize();
    }
    Placed();
}

void FloorCleaningManager::Placed() {
    for (engine::BoxCollider* c : placedItems)
        if (c) c->setEnabled(false);
}

void FloorCleaningManager::MopeComplete() {
    --garbNo;
    kit::play(mopAud);
    // Equality lets this happen once: from garbNo 3 the third report gives 0, and later ones go
    // negative.
    if (garbNo == 0) {
        hide(mop);
        show(sprayLiq);
        show(liquid);
    }
}

void FloorCleaningManager::SprayComplete() {
    --liqNo;
    if (liqNo == 0) {
        hide(sprayLiq);
        show(wetFloor);
        show(cleaner);
    }
}

void FloorCleaningManager::LiquidComplete() {
    // Several soaks can be running, one per contact, and only the first to end may change the
    // tools.
    if (soaked_) return;
    soaked_ = true;
    hide(liquid);
    hide(cleaner);
    show(wiper);
    hide(wetFloor);
    show(wipeFloor);
}

void FloorCleaningManager::WipeComplete() {
    if (wiped_) return;
    wiped_ = true;
    engine::logInfo("Cleaning Complete");
    hide(wiper);
    if (sceneControl)
        sceneControl->LevelComplete();
    else
        engine::logError("FloorCleaningManager: no sceneControl set; the level cannot report its completion");
}
