#pragma once
// Registers the sushi level's scripts (SushiVegi, SushiRoll, ReadyHint) with reflection so the Sushi scene
// can place and wire them; its layers use EraseSurface, Cleaner and Restoring and its prompts
// EventCheck, registered with their own families. Idempotent.
void registerSushiTypes();
