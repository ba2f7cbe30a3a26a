#include "game/levels/FloorCleaning/chemicl_manager.hpp"

#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/levels/FloorCleaning/floor_cleaning_manager.hpp"

void ChemiclManager::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& tool = other.gameObject();
    FloorCleaningManager* level = FloorCleaningManager::instance;
    if (tool.compareTag("Garbage")) {
        if (level) level->MopeComplete();
        if (liquid) liquid->gameObject().setActive(false);
    } else if (tool.compareTag("Spray")) {
        if (level) level->SprayComplete();
        if (liquid) liquid->setEnabled(true);
        if (liqCol) liqCol->setEnabled(false);
    } else if (tool.compareTag("Liquid")) {
        if (!liquid) return;
        // Every contact starts its own soak. The level is looked up when it ends: the scene may
        // have been left in the meantime.
        world().tweens().fade(liquid, 1, kSoakSeconds).onComplete([] {
            if (FloorCleaningManager* l = FloorCleaningManager::instance) l->LiquidComplete();
        });
    } else if (tool.compareTag("Wipe")) {
        if (level) level->WipeComplete();
    }
}
