#pragma once
// Registers the game-flow components (progress, level order, level session) with reflection so
// scenes can place and wire them. Idempotent.
void registerFlowTypes();
