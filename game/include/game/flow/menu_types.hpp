#pragma once
// Registers the main menu and level map components with reflection so scenes can place and wire
// them. Idempotent.
void registerMenuTypes();
