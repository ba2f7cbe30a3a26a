/*
 * Draws into a picture in memory through SDL's software renderer, with no window, and reads the
 * result back as single pixels, an RGBA array or a PNG file. The surface holds 32-bit ARGB words;
 * the readers flush the renderer first and then take the words apart into bytes. savePng builds on
 * rgba, so its pictures are opaque as well.
 */
#include "backends/sdl/offscreen.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace backends::sdl {

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    // Checked before anything is allocated; at the limit the pixels alone take 16384 * 16384 * 4
    // bytes, which is 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::runtime_error("offscreen picture: size must be 1..16384 pixels each way, got " +
                                 std::to_string(width) + "x" + std::to_string(height));
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) throw std::runtime_error(std::string("offscreen picture: cannot make a surface: ") + SDL_GetError());
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        // The destructor does not run when a constructor throws, so the surface has to be freed
        // here.
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("offscreen picture: cannot make a software renderer: ") + SDL_GetError());
    }
}

OffscreenTarget::~OffscreenTarget() {
    // The renderer draws into the surface, so it goes first.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
}

Rgba8 OffscreenTarget::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // SDL may still hold queued draws; without the flush the surface could lack the latest ones.
    SDL_RenderFlush(renderer_);
    // Rows are stepped by the pitch in bytes, which may be more than width * 4.
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch;
    // The word 0xFF204060 gives red 0x20, green 0x40, blue 0x60 and alpha 0xFF. Shifting the value
    // works the same on either byte order.
    const uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
            static_cast<uint8_t>(v >> 24)};
}

std::vector<uint8_t> OffscreenTarget::rgba() const {
    SDL_RenderFlush(renderer_);
    std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                            static_cast<size_t>(y) * surface_->pitch);
        // Output rows are packed without padding, which is why savePng passes width * 4 as the
        // stride.
        uint8_t* dst = out.data() + static_cast<size_t>(y) * width_ * 4;
        for (int x = 0; x < width_; ++x) {
            const uint32_t v = row[x];
            dst[x * 4 + 0] = static_cast<uint8_t>(v >> 16);
            dst[x * 4 + 1] = static_cast<uint8_t>(v >> 8);
            dst[x * 4 + 2] = static_cast<uint8_t>(v);
            dst[x * 4 + 3] = 255;  // the picture is opaque: bars and background are drawn
        }
    }
    return out;
}

bool OffscreenTarget::savePng(const std::string& path, std::string* error) const {
    const std::vector<uint8_t> px = rgba();
    int size = 0;
    unsigned char* png = stbi_write_png_to_mem(px.data(), width_ * 4, width_, height_, 4, &size);
    if (!png) {
        if (error) *error = "cannot encode the picture";
        return false;
    }
    // Every byte and the close are checked: a full disk shows up there, not at the open.
    std::string problem;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        problem = std::strerror(errno);
    } else {
        if (std::fwrite(png, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size) || std::fflush(f) != 0)
            problem = std::strerror(errno);
        // The file is closed even after a failed write, and the first error is the one kept.
        if (std::fclose(f) != 0 && problem.empty()) problem = std::strerror(errno);
    }
    // The encoder allocated this buffer; it is released whether or not the file could be opened.
    STBIW_FREE(png);
    if (!problem.empty()) {
        if (error) *error = problem;
        return false;
    }
    return true;
}

}  // namespace backends::sdl
