#pragma once
// Registers the kitchen level's scripts (KitchenManager, Washing) with reflection so the Kitchen
// scene can place and wire them. Idempotent.
void registerKitchenTypes();
