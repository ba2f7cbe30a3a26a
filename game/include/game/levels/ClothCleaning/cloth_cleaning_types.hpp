#pragma once
// Registers the cloth washing level's script (ClothManager) with reflection so the ClothWash scene
// can place and wire it. Idempotent.
void registerClothCleaningTypes();
