#include "game/flow/scroll.hpp"

#include "engine/store.hpp"
#include "engine/tween.hpp"
#include "engine/world.hpp"
#include "game/flow/menu_settings.hpp"

void Scroll::ScrollAnim() {
    if (!container) return;
    world().tweens().anchorPosY(container, world().store().getFloat(MenuKeys::Rect), kSeconds);
}
