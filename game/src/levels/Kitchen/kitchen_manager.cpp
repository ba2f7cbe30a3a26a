/*
 * Takes the dishes one by one through liquid, sponge and shower, with washNo as the index of the
 * current dish. Counted reports end the first two stages, and WashComplete ends the third and
 * starts the next dish. After the last dish the washing view gives way to the sorting view.
 */
#include "game/levels/Kitchen/kitchen_manager.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/tween.hpp"
#include "engine/world/world.hpp"
#include "game/levels/level_kit.hpp"

using kit::at;
using kit::hide;
using kit::show;

void KitchenManager::start() {
    instance = this;
    kit::requireRefs(
        "KitchenManager",
        {{"washing", washing}, {"sorting", sorting}, {"cleaner", cleaner}, {"spoange", spoange}, {"shower", shower}});
    show(cleaner);
}

void KitchenManager::onDestroy() {
    // Fades of a later scene must not reach a level script that is gone.
    if (instance.get() == this) instance = nullptr;
}

void KitchenManager::putAway(engine::GameObject* tool, engine::Vec2 rest) {
    if (!tool) return;
    world().tweens().move(tool->transform(), engine::Vec3{rest.x, rest.y, 0}, kReturnSeconds);
    hide(tool);
}

void KitchenManager::LiquidComplete() {
    // Only the report that finds exactly 1 left goes on; any later one returns without bringing
    // the sponge out again.
    if (liqNo-- != 1) return;
    engine::logInfo("Liquid complete");
    putAway(cleaner, waherPos);
    show(spoange);
    show(at(soapObj, washNo));
}

void KitchenManager::BrushComplete() {
    if (brushNo-- != 1) return;
    engine::logInfo("Brush complete");
    putAway(spoange, spongePos);
    show(shower);
}

void KitchenManager::WashComplete() {
    // A late report would push washNo past kDishes and hide or show dishes that do not exist.
    if (washNo >= kDishes) {
        engine::logWarning("KitchenManager.WashComplete: every dish is already washed");
        return;
    }
    kit::stop(showerAud);
    putAway(shower, showerPos);
    hide(at(washObj, washNo));
    // The finished dish is hidden under the old index, and the next one is shown under the new.
    ++washNo;
    if (washNo == kDishes) {
        engine::logInfo("Wash complete");
        hide(washing);
        show(sorting);
        if (panel) {
            panel->sprite = hint;
            panel->setNativeSize();
        }
        return;
    }
    show(at(washObj, washNo));
    show(cleaner);
    // Both counters have run out by now and would never match 1 again, so each new dish needs a
    // fresh count.
    liqNo = kLiquidPerDish;
    brushNo = kSpongePerDish;
}
