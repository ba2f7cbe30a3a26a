#pragma once
// Registers the letter level's script (LetterManager) with reflection so the Letter scene can
// place and wire it. Idempotent.
void registerLetterTypes();
