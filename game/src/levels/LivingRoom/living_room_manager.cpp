/*
 * Carries a level from sorting to mopping. BasketPlaced swaps the basket board for the item board,
 * ItemPlace readies the mop after a delay, Mop opens both dirt layers, and MudClean removes the
 * mop and schedules the end. No step checks that the one before it has run, so the order rests
 * with the callers.
 */
#include "game/levels/LivingRoom/living_room_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/world/world.hpp"
#include "game/components/box_container.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

using kit::hide;
using kit::show;

void LivingRoomManager::start() {
    kit::requireRefs("LivingRoomManager", {{"objectHolder", objectHolder},
                                           {"basketBox", basketBox},
                                           {"itemBox", itemBox},
                                           {"mop", mop},
                                           {"dirtScratch", dirtScratch},
                                           {"dirtScratch1", dirtScratch1},
                                           {"sceneControl", sceneControl}});
    // The goal listener sits on the layer's own object, so without dirtScratch it is not attached
    // and play ends in MudClean instead.
    if (dirtScratch)
        kit::onGoalMet(&dirtScratch->gameObject(), *this, &LivingRoomManager::FloorMet, "LivingRoomManager");
}

void LivingRoomManager::FloorMet() { kit::finishPlay(); }

void LivingRoomManager::BasketPlaced() {
    hide(objectHolder);
    if (basketBox) hide(&basketBox->gameObject());
    // From here on the boxes report to the item board: it is the container activated last.
    if (itemBox) show(&itemBox->gameObject());
    for (engine::GameObject* b : basket) show(b);
    for (engine::BoxCollider* c : itemControl)
        if (c) c->setEnabled(true);
}

// Returns at once; the routine unlocks the mop kMopReadySeconds later.
void LivingRoomManager::ItemPlace() { startRoutine(MopSetUp()); }

engine::Routine LivingRoomManager::MopSetUp() {
    co_await engine::WaitForSeconds(kMopReadySeconds);
    kit::enableDrag(mop, true);
}

void LivingRoomManager::Mop() {
    if (dirtScratch) dirtScratch->inputEnabled = true;
    if (dirtScratch1) dirtScratch1->inputEnabled = true;
}

void LivingRoomManager::MudClean() {
    kit::enableDrag(mop, false);
    if (mop) {
        // The move away runs while the mop is already hidden: it vanishes at once.
        world().tweens().moveY(mop->transform(), kMopAwayY, kMopAwaySeconds);
        hide(mop);
    }
    // FloorMet may have ended play already, so finishPlay can run twice in one level.
    kit::finishPlay();
    // The method is found by its registered name, so this string must match the one in
    // living_room_types.cpp.
    invoke("LevelComplete", kCompleteDelay);
}

void LivingRoomManager::LevelComplete() {
    if (sceneControl)
        sceneControl->LevelComplete();
    else
        engine::logError("LivingRoomManager: no sceneControl set; the level cannot report its completion");
}
