#include "game/levels/ToiletClean/uper_clean.hpp"

#include "engine/audio/audio.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/levels/ToiletClean/toilet_cleaning_manager.hpp"

void UperClean::showGel() {
    if (gel) gel->setEnabled(true);
}

void UperClean::disableCollider() {
    if (spCol) spCol->setEnabled(false);
}

bool UperClean::serves(const engine::GameObject& tool) const { return toolTag.empty() || tool.compareTag(toolTag); }

void UperClean::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& tool = other.gameObject();
    if (!serves(tool)) return;
    ToiletCleaningManager* level = ToiletCleaningManager::instance;
    if (tool.compareTag("Liquid")) {
        showGel();
        disableCollider();
        if (level) level->CleanerCheck();
    }
    // The collider stays on: every new brush contact with the same spot counts again.
    if (tool.compareTag("Brush")) {
        showGel();
        if (level) level->BrushCheck();
    }
    // Each water contact restarts the rinse from the dirt's current alpha.
    if (tool.compareTag("Water") && level) {
        if (level->showerAud) level->showerAud->play();
        if (level->uperDirt) world().tweens().fade(level->uperDirt, 0, kShowerFadeSeconds);
    }
    // A second dab on a spot already filling would fill it, and end the gel step, a second time.
    if (tool.compareTag("Harpic") && !filling_) {
        filling_ = true;
        if (level && level->cleanerAud) level->cleanerAud->play();
        if (gel) {
            // The spot may be unloaded before the fill ends; the handle tells.
            const engine::ObjectRef self = gameObject().ref();
            engine::World* w = &world();
            world().tweens().fade(gel, 1, kGelFillSeconds).onComplete([self, w] {
                engine::GameObject* o = w->resolve(self);
                if (!o || o->isDestroyed()) return;
                if (auto* spot = o->getComponent<UperClean>()) spot->GelFull();
            });
        }
    }
    if (tool.compareTag("Shine")) {
        showGel();
        disableCollider();
        if (level) level->Cleaning();
    }
}

void UperClean::GelFull() {
    disableCollider();
    ToiletCleaningManager* level = ToiletCleaningManager::instance;
    if (!level) return;
    if (level->cleanerAud) level->cleanerAud->stop();
    level->HarpicCheck();
}

void UperClean::onTriggerExit(engine::Collider& other) {
    // Only a brush leaving holds the gel fill; lifting the gel bottle does not. Nothing resumes it.
    if (other.gameObject().compareTag("Brush") && gel) world().tweens().pause(gel);
}
