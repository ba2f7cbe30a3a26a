#include "game/levels/Bedroom/bedroom_setup.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/motion/tween.hpp"
#include "engine/world/world.hpp"
#include "game/levels/level_kit.hpp"

void BedroomSetup::start() {
    const std::string who = "BedroomSetup on '" + gameObject().name() + "': ";
    if (positions.size() < gameObjects.size() || scales.size() < gameObjects.size())
        engine::logError(who + "positions and scales need an entry for each of the " +
                         std::to_string(gameObjects.size()) + " items");
}

void BedroomSetup::RoomSetup() {
    const int count = static_cast<int>(gameObjects.size());
    engine::logInfo(std::to_string(itemNo) + "__________" + std::to_string(count));
    // A tap while an item is still on its way would send the same item again and count it twice
    // when both Placed calls land, skipping the next item.
    if (flying_) return;
    if (itemNo < count) {
        engine::GameObject* item = kit::at(gameObjects, itemNo);
        if (item) {
            const size_t i = static_cast<size_t>(itemNo);
            if (i < positions.size()) world().tweens().localMove(item->transform(), positions[i], kFlySeconds);
            if (i < scales.size()) world().tweens().scale(item->transform(), scales[i], kFlySeconds);
        }
        flying_ = true;
        invoke("Placed", kFlySeconds);
    } else {
        engine::logInfo("All object are set");
        kit::hide(boxHand);
        // Raised before the object goes inactive; it cannot be tapped again afterwards.
        OnAllSet.invoke();
        gameObject().setActive(false);
        return;
    }
    kit::hide(boxHand);
}

void BedroomSetup::Placed() {
    flying_ = false;
    kit::enableCollider(kit::at(gameObjects, itemNo), true);
    kit::show(boxHand);
    ++itemNo;
}
