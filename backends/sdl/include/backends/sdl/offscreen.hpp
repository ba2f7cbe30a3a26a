#pragma once
// A picture drawn without a display: a surface with SDL's software renderer on it, whose pixels
// can be read back or written as a PNG. Screenshots, rendering tests and benchmarks use it.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace backends::sdl {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

class OffscreenTarget {
public:
    // Throws std::runtime_error when SDL cannot make the surface or renderer, or for a
    // non-positive size.
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The drawn pixels (pending drawing is flushed first). Outside the picture: all zero.
    Rgba8 pixel(int x, int y) const;
    // Every pixel, RGBA bytes, rows top-down.
    std::vector<uint8_t> rgba() const;
    // Writes the picture as a PNG; false with `error` filled (the system's reason) when it
    // cannot be written whole.
    bool savePng(const std::string& path, std::string* error = nullptr) const;

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

}  // namespace backends::sdl
