#pragma once
// Registers the vegetable level's scripts (VegetableManager, HintPress) with reflection so the
// Vegetable scene can place and wire them. Idempotent.
void registerVegetableTypes();
