/*
 * Runs the stamping step in a fixed order. StampSetup makes the holder jump to the origin, Landed
 * then shows the hand, and Stamp plays the animation, ends play and schedules LevelComplete, which
 * reports to the scene control. The flags landed_ and stamped_ hold that order: a stamp before the
 * landing or a second one is ignored.
 */
#include "game/levels/Letter/letter_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/tween.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

void LetterManager::start() {
    kit::requireRefs("LetterManager", {{"stampHolder", stampHolder},
                                       {"stampHand", stampHand},
                                       {"stampAnim", stampAnim},
                                       {"sceneControl", sceneControl}});
}

void LetterManager::StampSetup() {
    if (!stampHolder) return;
    // The stamp may be unloaded before it lands; the handle tells.
    const engine::ObjectRef self = gameObject().ref();
    engine::World* w = &world();
    world().tweens().jump(stampHolder->transform(), {0, 0, 0}, kJumpHeight, 1, kJumpSeconds).onComplete([self, w] {
        engine::GameObject* o = w->resolve(self);
        if (!o || o->isDestroyed()) return;
        if (auto* level = o->getComponent<LetterManager>()) level->Landed();
    });
}

void LetterManager::Landed() {
    landed_ = true;
    kit::show(stampHand);
}

void LetterManager::Stamp() {
    if (!landed_ || stamped_) return;
    stamped_ = true;
    kit::hide(stampHand);
    if (stampAnim) stampAnim->play();
    kit::finishPlay();
    // invoke looks the method up by its registered name, so this string and the one in
    // letter_types.cpp have to change together.
    invoke("LevelComplete", kCompleteDelay);
}

void LetterManager::LevelComplete() {
    if (sceneControl)
        sceneControl->LevelComplete();
    else
        engine::logError("LetterManager: no sceneControl set; the level cannot report its completion");
}
