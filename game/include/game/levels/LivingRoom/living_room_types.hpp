#pragma once
// Registers the living room's script (LivingRoomManager) with reflection so the LivingRoom scene
// can place and wire it. Idempotent.
void registerLivingRoomTypes();
