#pragma once
// Registers the leg spa level's scripts (LegSpaManager, LegOil) with reflection so the LegSpa
// scene can place and wire them. Idempotent.
void registerLegSpaTypes();
