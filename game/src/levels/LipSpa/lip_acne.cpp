/*
 * Turns trigger contacts with tagged tools into progress for the lip spa level. The other
 * collider's tag picks the reaction, a fade of the spot's sprite follows, and its end reports to
 * LipSpaManager and takes the spot out of use. The Acne tag skips the fade and reports at once.
 */
#include "game/levels/LipSpa/lip_acne.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/levels/LipSpa/lip_spa_manager.hpp"
#include "game/levels/level_kit.hpp"

void LipAcne::colliderOff() {
    if (objCol) objCol->setEnabled(false);
}

void LipAcne::onTriggerEnter(engine::Collider& other) {
    engine::logInfo("Acne Trigger");
    const engine::GameObject& tool = other.gameObject();
    LipSpaManager* level = LipSpaManager::instance;
    if (tool.compareTag("Acne")) {
        if (level) level->AcneComplete();
        gameObject().setActive(false);
        return;
    }
    // filling_ is shared by Cream and Mask and is not cleared here, so a second contact during the
    // fade cannot count the spot twice.
    if (tool.compareTag("Cream") && !filling_) {
        filling_ = true;
        if (level) kit::play(level->lipCreAud);
        fadeThen(1, kCreamSeconds, Fade::Cream);
    }
    if (tool.compareTag("Wipe")) {
        // Wipe has no flag of its own: switching the collider off before the fade is what stops a
        // repeated contact.
        colliderOff();
        fadeThen(0, kWipeSeconds, Fade::Wipe);
    }
    if (tool.compareTag("Mask") && !filling_) {
        filling_ = true;
        if (level) kit::play(level->lipCreAud);
        fadeThen(1, kCreamSeconds, Fade::Mask);
    }
}

void LipAcne::fadeThen(float alpha, float seconds, Fade kind) {
    // Without a sprite the result is reported at once, so the level's counters still move on.
    if (!lipSp) {
        Faded(kind);
        return;
    }
    // The spot may be unloaded before its fade ends; the handle tells.
    const engine::ObjectRef self = gameObject().ref();
    engine::World* w = &world();
    world().tweens().fade(lipSp, alpha, seconds).onComplete([self, w, kind] {
        engine::GameObject* o = w->resolve(self);
        if (!o || o->isDestroyed()) return;
        if (auto* spot = o->getComponent<LipAcne>()) spot->Faded(kind);
    });
}

void LipAcne::Faded(Fade kind) {
    LipSpaManager* level = LipSpaManager::instance;
    switch (kind) {
        case Fade::Cream:
            if (level) level->LipCream();
            colliderOff();
            break;
        case Fade::Wipe:
            if (level) level->WipeLip();
            gameObject().setActive(false);
            break;
        case Fade::Mask:
            if (level) level->FaceCream();
            colliderOff();
            break;
    }
}
