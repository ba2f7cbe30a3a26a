/*
 * Tweens the container's vertical anchor over kSeconds to the scroll position kept in the store;
 * no container, no movement.
 */
#include "game/flow/main_scroll.hpp"

#include "engine/motion/tween.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "game/flow/menu_settings.hpp"

void MainScroll::SetTheScroll() {
    if (!container) return;
    world().tweens().anchorPosY(container, world().store().getFloat(MenuKeys::Scrol), kSeconds);
}
