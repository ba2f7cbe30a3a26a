#include "game/levels/Vegetable/hint_press.hpp"

#include "engine/core/object.hpp"
#include "game/flow/scene_control.hpp"

void HintPress::onPointerDown() {
    // A halted level (a panel up, or the level over) takes no work.
    if (SceneControl::gameStatus) return;
    if (!hand || !hand->activeInHierarchy()) return;
    if (uses > 0 && used >= uses) return;
    ++used;
    OnPress.invoke();
}
