#pragma once
// The erase-task components (Cleaner, Restoring): registration and a shared helper.
#include "engine/core/handle.hpp"
#include "engine/erase/erase_mask.hpp"

// Registers Cleaner and Restoring with the reflection registry (idempotent).
void registerEraseTaskTypes();

// Whether `surface`, which lived on the object behind `ref`, still exists. A scene unload frees
// objects one by one, so the surface may be gone before the task that listens to it; this looks
// it up through the handle without touching the pointer itself.
bool surfaceAlive(const engine::EraseSurface* surface, engine::ObjectRef ref);
