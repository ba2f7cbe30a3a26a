#pragma once
// Registers the toilet level's scripts (ToiletCleaningManager, UperClean) with reflection so the
// ToiletClean scene can place and wire them. Idempotent.
void registerToiletCleanTypes();
