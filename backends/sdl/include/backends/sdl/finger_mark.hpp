#pragma once
// The mark of a scripted finger drawn over the picture, so whoever watches a script play in the
// window sees where it touches: a filled disc while pressed, a ring while it only hovers.
#include <SDL.h>

#include "engine/core/math.hpp"

namespace backends::sdl {

// `centre` and `radius` in output pixels. Allocates nothing.
void drawFingerMark(SDL_Renderer* renderer, engine::Vec2 centre, float radius, bool pressed);

}  // namespace backends::sdl
