#pragma once
// Registers every component type of the game (flow, sound, menus, tools, erase tasks, level
// families) with reflection: the one call the app makes so that every scene of the build can be
// loaded. Idempotent.
void registerGameTypes();
