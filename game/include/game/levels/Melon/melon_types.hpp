#pragma once
// Registers the make-over level's scripts (MelonManager, PumpSpot) with reflection so the MakeOver
// scene can place and wire them. Idempotent.
void registerMelonTypes();
