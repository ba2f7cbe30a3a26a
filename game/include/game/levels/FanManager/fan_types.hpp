#pragma once
// Registers the fan level's scripts (FanManager, CompletionGate) with reflection so the FanClean
// scene can place and wire them. Idempotent.
void registerFanTypes();
