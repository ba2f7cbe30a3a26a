/*
 * Turns tool contacts on a dish layer into fades: liquid and brush fade the sprite in and then
 * report to KitchenManager, while water fades it out.
 */
#include "game/levels/Kitchen/washing.hpp"

#include "engine/audio/audio.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/levels/Kitchen/kitchen_manager.hpp"
#include "game/levels/level_kit.hpp"

// The report waits for the end of the fade, so a dish advances only after its layer has become
// visible. Without a sprite there is no fade and nothing is counted.
void Washing::fadeInThenCount(Counted what) {
    if (!objSp) return;
    // The dish may be unloaded before the fade ends; the handle tells.
    const engine::ObjectRef self = gameObject().ref();
    engine::World* w = &world();
    world().tweens().fade(objSp, 1, kFadeSeconds).onComplete([self, w, what] {
        engine::GameObject* o = w->resolve(self);
        if (!o || o->isDestroyed()) return;
        KitchenManager* level = KitchenManager::instance;
        if (!level) return;
        if (what == Counted::Liquid)
            level->LiquidComplete();
        else
            level->BrushComplete();
    });
}

void Washing::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& tool = other.gameObject();
    KitchenManager* level = KitchenManager::instance;
    if (tool.compareTag("Liquid")) {
        if (level) kit::playIfIdle(level->cleanerAud);
        fadeInThenCount(Counted::Liquid);
    }
    if (tool.compareTag("Brush")) {
        if (level) kit::playIfIdle(level->spoangeAud);
        fadeInThenCount(Counted::Brush);
    }
    // This fade has no completion callback, so rinsing a layer does not by itself report the dish
    // as washed.
    if (tool.compareTag("Water") && objSp) world().tweens().fade(objSp, 0, kFadeSeconds);
}
