/*
 * Moves the container vertically to the height that SceneUnlock::UnlockScene stored, as a tween
 * lasting kSeconds.
 */
#include "game/flow/scroll.hpp"

#include "engine/motion/tween.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "game/flow/menu_settings.hpp"

void Scroll::ScrollAnim() {
    if (!container) return;
    world().tweens().anchorPosY(container, world().store().getFloat(MenuKeys::Rect), kSeconds);
}
