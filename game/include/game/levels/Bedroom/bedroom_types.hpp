#pragma once
// Registers the bedroom levels' scripts (BedSetup, BedroomSetup) with reflection so the BedSetup
// and BedroomSetup scenes can place and wire them. Idempotent.
void registerBedroomTypes();
