#pragma once
// Registers the window level's script (WindowManager) with reflection so the WindowClean scene can
// place and wire it; its dirt layers use TriggerAction and its tools DragControl, registered with
// the tools. Idempotent.
void registerWindowTypes();
