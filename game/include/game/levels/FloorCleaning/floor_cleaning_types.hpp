#pragma once
// Registers the floor level's scripts (FloorCleaningManager, ChemiclManager) with reflection so
// the FloorClean scene can place and wire them. Idempotent.
void registerFloorCleaningTypes();
