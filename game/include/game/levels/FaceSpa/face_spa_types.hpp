#pragma once
// Registers the face spa level's scripts (FaceSpaManager, FaceSpa, LipSpa) with reflection so the
// FaceSpa scene can place and wire them. Idempotent.
void registerFaceSpaTypes();
