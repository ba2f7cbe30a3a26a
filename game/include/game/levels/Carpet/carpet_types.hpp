#pragma once
// Registers the carpet level's script (CarpetManager) with reflection so the CarpetClean scene can
// place and wire it; its layers use TriggerAction and the erase tasks, its tools DragControl.
// Idempotent.
void registerCarpetTypes();
