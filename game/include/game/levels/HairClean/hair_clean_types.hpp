#pragma once
// Registers the hair level's scripts (HairManager, Hair) with reflection so the HairClean scene
// can place and wire them. Idempotent.
void registerHairCleanTypes();
