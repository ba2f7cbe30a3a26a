#pragma once
// The drag and click tools, the sorting board and the contact relays: registration and the small
// helpers they share.
#include "engine/core/object.hpp"

// Registers DragControl, ToolCheck, ClickAction, EventCheck, Scaling, Test, Draggable, Items,
// BoxManager, BoxContainer, TriggerCheck and TriggerAction with the reflection registry
// (idempotent).
void registerToolTypes();

namespace tools {

// True while `o` or one of its ancestors is being destroyed. A scene unload frees root after
// root, so a component disabled on the way out must not touch the other objects it refers to:
// they may already be gone.
bool tearingDown(const engine::GameObject& o);

}  // namespace tools
