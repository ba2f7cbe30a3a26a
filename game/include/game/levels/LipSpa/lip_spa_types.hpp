#pragma once
// Registers the lip spa level's scripts (LipSpaManager, LipAcne) with reflection so the LipSpa
// scene can place and wire them. Idempotent.
void registerLipSpaTypes();
