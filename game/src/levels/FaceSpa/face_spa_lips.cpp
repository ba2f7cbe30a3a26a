/*
 * Treats the lips when a collider tagged Mask touches them: the contact hides the tool and shows
 * the mask, then a coroutine counts down, swaps in the final sprite and reports to FaceSpaManager.
 */
#include "game/levels/FaceSpa/face_spa_lips.hpp"

#include "engine/audio/audio.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/levels/FaceSpa/face_spa_manager.hpp"
#include "game/levels/level_kit.hpp"

void LipSpa::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Mask")) return;
    // The tag sits on the tool's tip; the tool is its parent.
    if (engine::Transform* parent = other.gameObject().transform().parent()) kit::hide(&parent->gameObject());
    kit::play(lipAud);
    kit::show(mask);
    // Switched off before the routine starts: a second contact would run a second countdown, and
    // its extra LipComplete would skip a task.
    if (lipCol) lipCol->setEnabled(false);
    startRoutine(Treatement());
}

engine::Routine LipSpa::Treatement() {
    kit::show(timer);
    kit::hide(crack);
    co_await engine::WaitForSeconds(1);
    if (timerTxt) timerTxt->text = "2";
    co_await engine::WaitForSeconds(1);
    if (timerTxt) timerTxt->text = "1";
    co_await engine::WaitForSeconds(1);
    if (timerTxt) timerTxt->text = "0";
    co_await engine::WaitForSeconds(0.5f);
    kit::hide(mask);
    kit::setSprite(lipSp, finalLip);
    kit::hide(timer);
    if (FaceSpaManager* level = FaceSpaManager::instance) level->LipComplete();
}
