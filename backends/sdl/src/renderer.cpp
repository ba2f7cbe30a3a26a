#include "backends/sdl/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <type_traits>

#include "backends/common/fill_shape.hpp"
#include "backends/common/frame_digest.hpp"
#include "backends/common/label_layout.hpp"
#include "engine/core/log.hpp"
#include "engine/input/gui.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"

#ifndef SPOTLESS_DEFAULT_FONT
#define SPOTLESS_DEFAULT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace backends::sdl {

using engine::Vec2;

namespace {

constexpr uint64_t kToastKey = 1ull << 62;
constexpr uint64_t kGuiKey = 1ull << 61;
// Labels and textures not drawn for this many frames are released.
constexpr uint64_t kEvictAfterFrames = 180;
// Sprite and erase-layer textures of at least this many pixels go as soon as a frame leaves
// them out (a quarter of a 1080x1920 picture's pixels is about 2 MB of texture).
constexpr int64_t kReleaseAtOncePixels = 256 * 1024;
// A parked picture drawn otherwise is not parked again for this many frames.
constexpr uint64_t kParkAgainAfterFrames = 600;

uint8_t unit(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

SDL_Color toSdl(engine::Color c) { return {unit(c.r), unit(c.g), unit(c.b), unit(c.a)}; }

bool nearly(float a, float b) { return std::fabs(a - b) < 0.01f; }

}  // namespace

std::string Renderer::findFont() {
    if (const char* env = std::getenv("SPOTLESS_FONT"); env && *env) {
        if (std::filesystem::exists(env)) return env;
    }
    static const char* const candidates[] = {SPOTLESS_DEFAULT_FONT, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                             "/usr/share/fonts/TTF/DejaVuSans.ttf",
                                             "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
    for (const char* c : candidates) {
        std::error_code ec;
        if (std::filesystem::exists(c, ec)) return c;
    }
    return {};
}

Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!TTF_WasInit()) {
        if (TTF_Init() == 0)
            ttfOwned_ = true;
        else
            engine::logWarning(std::string("Renderer: SDL_ttf could not start: ") + TTF_GetError());
    }
    if (TTF_WasInit()) fontPath_ = findFont();
    if (fontPath_.empty())
        engine::logWarning(
            "Renderer: no font found (install fonts-dejavu-core or set SPOTLESS_FONT); labels are not drawn");
    vertices_.reserve(64);
    indices_.reserve(96);
}

size_t Renderer::ScaledKeyHash::operator()(const ScaledKey& k) const {
    size_t h = std::hash<const void*>()(k.source);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) h = h * 1000003u ^ static_cast<size_t>(v);
    return h;
}

size_t Renderer::TurnedKeyHash::operator()(const TurnedKey& k) const {
    size_t h = std::hash<const void*>()(k.source);
    for (int v : {k.ex, k.ey, k.fx, k.fy, k.flips}) h = h * 1000003u ^ static_cast<size_t>(v);
    return h;
}

void Renderer::copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color color) {
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    auto it = opaque_.find(texture);
    const bool solid = color.a == 255 && it != opaque_.end() && it->second;
    if (solid) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(renderer_, texture, src, &dst);
    if (solid) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

void Renderer::forget(SDL_Texture* texture) {
    versions_.erase(texture);
    opaque_.erase(texture);
    for (auto it = turned_.begin(); it != turned_.end();) {
        if (it->first.source == texture) {
            SDL_DestroyTexture(it->second.texture);
            it = turned_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (it->first.source == texture) {
            opaque_.erase(it->second.texture);
            SDL_DestroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    SDL_DestroyTexture(texture);
}

namespace {
// A copy of `source` at a new size or angle replaces the ones of it not drawn this frame: a
// sprite scaled or turned by a tween gets a new copy every frame, and keeping each for the
// eviction's age held dozens of picture-sized copies at once (an end panel popping in). Copies
// drawn this frame (the same picture shown at two sizes) stay.
template <class Cache, class Release>
void dropUndrawnCopiesOf(Cache& cache, const SDL_Texture* source, uint64_t frame, Release release) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->first.source == source && it->second.lastFrame != frame) {
            release(it->second);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}
}  // namespace

SDL_Texture* Renderer::scaledCopy(SDL_Texture* source, const SDL_Rect& src, int w, int h) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    ScaledEntry& e = scaled_[ScaledKey{source, src.x, src.y, src.w, src.h, w, h}];
    e.lastFrame = frame_;
    const uint64_t version = versions_[source];
    if (e.texture && e.version == version) return e.texture;
    if (!e.texture) {
        dropUndrawnCopiesOf(scaled_, source, frame_, [this](ScaledEntry& old) {
            opaque_.erase(old.texture);
            SDL_DestroyTexture(old.texture);
        });
        e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!e.texture) return nullptr;
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, e.texture) != 0) return nullptr;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_RenderCopy(renderer_, source, &src, nullptr);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, previous);
    e.version = version;
    auto op = opaque_.find(source);
    opaque_[e.texture] = op != opaque_.end() && op->second;
    return e.texture;
}

bool Renderer::drawTurned(SDL_Texture* texture, const Vec2 q[4], SDL_Color color, bool flipX, bool flipY) {
    const Vec2 ex = q[1] - q[0], ey = q[3] - q[0];
    const auto eighth = [](float v) { return static_cast<int>(std::lround(v * 8)); };
    const TurnedKey key{texture,      eighth(ex.x), eighth(ex.y),
                        eighth(ey.x), eighth(ey.y), (flipX ? 1 : 0) | (flipY ? 2 : 0)};
    TurnedEntry& e = turned_[key];
    e.lastFrame = frame_;
    const uint64_t version = versions_[texture];
    if (!e.texture || e.version != version) {
        const Vec2 kx{key.ex / 8.0f, key.ey / 8.0f}, ky{key.fx / 8.0f, key.fy / 8.0f};
        const float minX = std::min({0.0f, kx.x, ky.x, kx.x + ky.x}), maxX = std::max({0.0f, kx.x, ky.x, kx.x + ky.x});
        const float minY = std::min({0.0f, kx.y, ky.y, kx.y + ky.y}), maxY = std::max({0.0f, kx.y, ky.y, kx.y + ky.y});
        const int w = static_cast<int>(std::ceil(maxX - minX)) + 2, h = static_cast<int>(std::ceil(maxY - minY)) + 2;
        if (w > 4096 || h > 4096) return false;
        if (!e.texture)
            dropUndrawnCopiesOf(turned_, texture, frame_, [](TurnedEntry& old) { SDL_DestroyTexture(old.texture); });
        if (!e.texture || e.w != w || e.h != h) {
            if (e.texture) SDL_DestroyTexture(e.texture);
            e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            if (!e.texture) {
                turned_.erase(key);
                return false;
            }
            SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            e.w = w;
            e.h = h;
        }
        e.offX = 1 - minX;
        e.offY = 1 - minY;
        SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
        if (SDL_SetRenderTarget(renderer_, e.texture) != 0) return false;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        const SDL_Color white{255, 255, 255, 255};
        const Vec2 o{e.offX, e.offY};
        const Vec2 pts[4] = {o, o + kx, o + kx + ky, o + ky};
        static constexpr Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = SDL_Vertex{SDL_FPoint{pts[i].x, pts[i].y}, white,
                              SDL_FPoint{flipX ? 1 - uvs[i].x : uvs[i].x, flipY ? uvs[i].y : 1 - uvs[i].y}};
        static constexpr int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer_, texture, v, 4, idx, 6);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(renderer_, previous);
        e.version = version;
    }
    SDL_SetTextureColorMod(e.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(e.texture, color.a);
    const SDL_FRect dst{std::round(q[0].x - e.offX), std::round(q[0].y - e.offY), static_cast<float>(e.w),
                        static_cast<float>(e.h)};
    SDL_RenderCopyF(renderer_, e.texture, nullptr, &dst);
    return true;
}

void Renderer::dropCaches() {
    for (auto& [_, e] : turned_) SDL_DestroyTexture(e.texture);
    turned_.clear();
    for (auto& [_, e] : scaled_) SDL_DestroyTexture(e.texture);
    scaled_.clear();
    opaque_.clear();
    versions_.clear();
    for (auto& [_, e] : textures_) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        if (e.parked) SDL_DestroyTexture(e.parked);
    }
    for (auto& [_, e] : masked_) SDL_DestroyTexture(e.texture);
    masked_.clear();
    for (auto& [_, e] : texts_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    textures_.clear();
    texts_.clear();
}

Renderer::~Renderer() {
    dropCaches();
    if (white_) SDL_DestroyTexture(white_);
    for (auto& [_, f] : fonts_) TTF_CloseFont(f);
    if (ttfOwned_) TTF_Quit();
}

Letterbox Renderer::letterbox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Letterbox::fit(w, h);
}

// ---- textures ---------------------------------------------------------------------------------

bool Renderer::lockRect(SDL_Texture* texture, const SDL_Rect& rect, uint32_t*& pixels, int& pitchWords) {
    // Streaming textures are written in place: no scratch copy of the picture is kept between
    // uploads (a full-screen picture's scratch alone is several megabytes).
    void* p = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &rect, &p, &pitch) != 0 || !p) {
        engine::logError(std::string("Renderer: cannot write a texture: ") + SDL_GetError());
        return false;
    }
    pixels = static_cast<uint32_t*>(p);
    pitchWords = pitch / 4;
    return true;
}

void Renderer::upload(SDL_Texture* texture, const engine::Sprite& sprite, const SDL_Rect& rect) {
    // Sprites hold RGBA bytes; textures are ARGB words, which every SDL renderer blends fast.
    const size_t n = static_cast<size_t>(rect.w) * rect.h;
    const uint8_t* src = sprite.pixels();
    if (!src) return;
    uint32_t* out = nullptr;
    int pitch = 0;
    if (!lockRect(texture, rect, out, pitch)) return;
    uint32_t alphaAnd = 0xff000000u;
    for (int y = 0; y < rect.h; ++y) {
        const uint8_t* row = src + (static_cast<size_t>(rect.y + y) * sprite.width + rect.x) * 4;
        uint32_t* dst = out + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < rect.w; ++x, row += 4) {
            dst[x] = (uint32_t{row[3]} << 24) | (uint32_t{row[0]} << 16) | (uint32_t{row[1]} << 8) | row[2];
            alphaAnd &= dst[x];
        }
    }
    SDL_UnlockTexture(texture);
    changed(texture);
    const bool whole = rect.x == 0 && rect.y == 0 && rect.w == sprite.width && rect.h == sprite.height;
    opaque_[texture] = whole && alphaAnd == 0xff000000u;
    ++stats_.textureUploads;
    stats_.uploadedPixels += n;
}

SDL_Texture* Renderer::spriteTexture(const engine::Sprite& sprite) {
    if (!sprite.hasPixels()) return whiteTexture();
    TextureEntry& e = textures_[&sprite];
    e.lastFrame = frame_;
    if (e.texture && e.width == sprite.width && e.height == sprite.height && e.revision == sprite.revision)
        return e.texture;
    if (!e.texture || e.width != sprite.width || e.height != sprite.height) {
        if (e.texture) forget(e.texture);
        e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, sprite.width,
                                      sprite.height);
        if (!e.texture) {
            engine::logError(std::string("Renderer: cannot make a texture for sprite '") + sprite.name +
                             "': " + SDL_GetError());
            textures_.erase(&sprite);
            return nullptr;
        }
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        e.width = sprite.width;
        e.height = sprite.height;
    }
    upload(e.texture, sprite, SDL_Rect{0, 0, sprite.width, sprite.height});
    e.revision = sprite.revision;
    // The texture holds the picture now. Only erase layers read a sprite's pixels after that (to
    // compose and to count coverage), and they decode them again when they need them.
    const_cast<engine::Sprite&>(sprite).releasePixels();
    return e.texture;
}

void Renderer::composeMasked(SDL_Texture* texture, const engine::DrawItem& item, int width, int height, SDL_Rect r,
                             bool colourInTexture) {
    const engine::Sprite* sprite = item.sprite && item.sprite->hasPixels() ? item.sprite : nullptr;
    // The texture keeps the picture's colour as it is (only its alpha is masked), so an update
    // of a texture composed before needs only the picture's alpha; the colour is not held twice.
    const uint8_t* pixels = nullptr;
    const uint8_t* alpha = nullptr;
    size_t stride = 4;
    if (sprite && colourInTexture)
        alpha = sprite->alphaPlane(stride);
    else if (sprite)
        pixels = sprite->pixels();
    const int mw = item.maskWidth, mh = item.maskHeight;
    const size_t n = static_cast<size_t>(r.w) * r.h;
    uint32_t* out = nullptr;
    int pitch = 0;
    if (!lockRect(texture, r, out, pitch)) return;
    // The mask is read between cell centres (bilinear, weights in 1/256): where its cells are
    // bigger than the picture's pixels an erased edge is a ramp one cell wide, not a staircase
    // of whole cells. The column taps are the same on every row, so they are worked out once.
    const auto tap = [](int p, int cells, int pixels, int& i0, int& i1, uint32_t& t) {
        const float f = (static_cast<float>(p) + 0.5f) * static_cast<float>(cells) / static_cast<float>(pixels) - 0.5f;
        const float fl = std::floor(f);
        i0 = std::clamp(static_cast<int>(fl), 0, cells - 1);
        i1 = std::clamp(static_cast<int>(fl) + 1, 0, cells - 1);
        t = static_cast<uint32_t>(std::lround((f - fl) * 256.0f));
    };
    if (columnTaps_.size() < static_cast<size_t>(r.w)) columnTaps_.resize(static_cast<size_t>(r.w));
    for (int x = 0; x < r.w; ++x) {
        MaskTap& c = columnTaps_[static_cast<size_t>(x)];
        tap(r.x + x, mw, width, c.i0, c.i1, c.t);
    }
    for (int y = 0; y < r.h; ++y) {
        const int py = r.y + y;
        int y0 = 0, y1 = 0;
        uint32_t ty = 0;
        tap(py, mh, height, y0, y1, ty);
        const uint8_t* row0 = item.mask + static_cast<size_t>(y0) * mw;
        const uint8_t* row1 = item.mask + static_cast<size_t>(y1) * mw;
        const uint8_t* src = pixels ? pixels + (static_cast<size_t>(py) * width + r.x) * 4 : nullptr;
        const uint8_t* srcAlpha = alpha ? alpha + (static_cast<size_t>(py) * width + r.x) * stride : nullptr;
        uint32_t* dst = out + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < r.w; ++x) {
            const MaskTap& c = columnTaps_[static_cast<size_t>(x)];
            const uint32_t top = row0[c.i0] * (256 - c.t) + row0[c.i1] * c.t;
            const uint32_t bottom = row1[c.i0] * (256 - c.t) + row1[c.i1] * c.t;
            const uint32_t erased = (top * (256 - ty) + bottom * ty + 32768) >> 16;
            const uint32_t keep = 255u - erased;
            if (src) {
                const uint8_t* p = src + x * 4;
                const uint32_t a = (uint32_t{p[3]} * keep + 127) / 255;
                dst[x] = (a << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            } else if (srcAlpha) {
                const uint32_t a = (uint32_t{srcAlpha[x * stride]} * keep + 127) / 255;
                dst[x] = (a << 24) | (dst[x] & 0x00ffffffu);
            } else {
                dst[x] = (keep << 24) | 0x00ffffffu;
            }
        }
    }
    SDL_UnlockTexture(texture);
    changed(texture);
    ++stats_.textureUploads;
    stats_.uploadedPixels += n;
}

SDL_Texture* Renderer::maskedTexture(const engine::DrawItem& item) {
    const engine::Sprite* sprite = item.sprite && item.sprite->hasPixels() ? item.sprite : nullptr;
    // Without pixels the layer is a plain shape: the mask itself is the picture.
    const int w = sprite ? sprite->width : item.maskWidth;
    const int h = sprite ? sprite->height : item.maskHeight;
    MaskedEntry& e = masked_[item.source];
    e.lastFrame = frame_;
    const bool sameShape = e.texture && e.sprite == sprite && e.width == w && e.height == h &&
                           e.maskWidth == item.maskWidth && e.maskHeight == item.maskHeight &&
                           (!sprite || e.spriteRevision == sprite->revision);
    if (sameShape && e.maskRevision == item.maskRevision) return e.texture;
    if (!e.texture || e.width != w || e.height != h) {
        if (e.texture) forget(e.texture);
        e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!e.texture) {
            masked_.erase(item.source);
            return nullptr;
        }
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    }
    SDL_Rect r{0, 0, w, h};
    const int* d = item.maskDirty;
    const bool partial = sameShape && e.maskRevision + 1 == item.maskRevision;
    if (partial) {
        // Only what changed since the revision on screen: the dirty cells and their neighbours
        // (which the bilinear read reaches into), widened to whole pixels.
        if (d[0] >= d[2] || d[1] >= d[3]) {
            e.maskRevision = item.maskRevision;
            return e.texture;
        }
        const int x0 = std::clamp(static_cast<int>(static_cast<int64_t>(d[0] - 1) * w / item.maskWidth) - 1, 0, w);
        const int y0 = std::clamp(static_cast<int>(static_cast<int64_t>(d[1] - 1) * h / item.maskHeight) - 1, 0, h);
        const int x1 = std::clamp(
            static_cast<int>((static_cast<int64_t>(d[2] + 1) * w + item.maskWidth - 1) / item.maskWidth) + 1, 0, w);
        const int y1 = std::clamp(
            static_cast<int>((static_cast<int64_t>(d[3] + 1) * h + item.maskHeight - 1) / item.maskHeight) + 1, 0, h);
        r = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    }
    if (r.w > 0 && r.h > 0) composeMasked(e.texture, item, w, h, r, partial);
    // The colour is in the texture now; later updates read only the alpha.
    if (sprite) const_cast<engine::Sprite*>(sprite)->keepAlphaOnly();
    e.sprite = sprite;
    e.spriteRevision = sprite ? sprite->revision : 0;
    e.width = w;
    e.height = h;
    e.maskWidth = item.maskWidth;
    e.maskHeight = item.maskHeight;
    e.maskRevision = item.maskRevision;
    return e.texture;
}

SDL_Texture* Renderer::whiteTexture() {
    if (!white_) {
        white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
        if (white_) {
            const uint32_t px = 0xffffffffu;
            SDL_UpdateTexture(white_, nullptr, &px, 4);
            SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
        }
    }
    return white_;
}

TTF_Font* Renderer::font(int pixelSize) {
    if (fontPath_.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 512);
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), pixelSize);
    if (!f) {
        engine::logWarning("Renderer: cannot open font " + fontPath_ + ": " + TTF_GetError());
        fontPath_.clear();
        return nullptr;
    }
    fonts_.emplace(pixelSize, f);
    return f;
}

const Renderer::TextEntry* Renderer::textTexture(uint64_t key, const std::string& text, int pixelSize, int wrap,
                                                 engine::TextAlign align) {
    TextEntry& e = texts_[key];
    e.lastFrame = frame_;
    const int a = static_cast<int>(align);
    if (e.texture && e.text == text && e.pixelSize == pixelSize && e.wrap == wrap && e.align == a) return &e;
    if (e.texture) {
        forget(e.texture);
        e.texture = nullptr;
    }
    e.text = text;
    e.pixelSize = pixelSize;
    e.wrap = wrap;
    e.align = a;
    TTF_Font* f = font(pixelSize);
    if (!f || text.empty()) return nullptr;
    TTF_SetFontWrappedAlign(f, align == engine::TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                               : align == engine::TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(std::max(wrap, 0)));
    if (!s) return nullptr;
    e.texture = SDL_CreateTextureFromSurface(renderer_, s);
    e.width = s->w;
    e.height = s->h;
    SDL_FreeSurface(s);
    if (!e.texture) return nullptr;
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    ++stats_.textRasterised;
    return &e;
}

namespace {
// Drops the cache entries not used for more than `age` frames, after `release` has freed each.
template <class Cache, class Release>
void evictOlderThan(Cache& cache, uint64_t frame, uint64_t age, Release release) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (frame - it->second.lastFrame > age) {
            release(it->second);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}
}  // namespace

void Renderer::releaseUndrawnPictures(const engine::DrawList& list) {
    // A large picture the frame will not draw is let go before the frame is drawn: a level
    // swaps whole backgrounds and panels (the finished room for the dirty one), and keeping the
    // old one for the eviction's age held both at the peak. Drawing it again uploads it again.
    for (const engine::DrawItem& item : list.items) {
        if (item.mask && item.maskAllErased) continue;
        if (item.mask && item.maskWidth > 0 && item.maskHeight > 0) {
            if (auto it = masked_.find(item.source); it != masked_.end()) it->second.lastFrame = frame_;
        } else if (item.sprite) {
            if (auto it = textures_.find(item.sprite); it != textures_.end()) it->second.lastFrame = frame_;
        }
    }
    const auto large = [](int w, int h) { return static_cast<int64_t>(w) * h >= kReleaseAtOncePixels; };
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.lastFrame != frame_ && large(it->second.width, it->second.height)) {
            releaseTexture(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = masked_.begin(); it != masked_.end();) {
        if (it->second.lastFrame != frame_ && large(it->second.width, it->second.height)) {
            forget(it->second.texture);
            it = masked_.erase(it);
        } else {
            ++it;
        }
    }
}

size_t Renderer::textureBytes() const {
    const auto bytes = [](SDL_Texture* t) {
        int w = 0, h = 0;
        if (t) SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        return static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    };
    size_t n = 0;
    for (const auto& [_, e] : textures_) n += bytes(e.texture) + bytes(e.parked);
    for (const auto& [_, e] : masked_) n += bytes(e.texture);
    for (const auto& [_, e] : scaled_) n += bytes(e.texture);
    for (const auto& [_, e] : turned_) n += bytes(e.texture);
    for (const auto& [_, e] : texts_) n += bytes(e.texture);
    return n;
}

// ---- parked pictures --------------------------------------------------------------------------

void Renderer::releaseTexture(TextureEntry& e) {
    if (e.texture) forget(e.texture);
    if (e.parked) {
        opaque_.erase(e.parked);
        SDL_DestroyTexture(e.parked);
    }
    e.texture = e.parked = nullptr;
}

void Renderer::parkIfScaledOnly(TextureEntry& e) {
    // Not given back its full texture lately: a picture drawn at two sizes, turned or tweened
    // would park and unpark over and over.
    if (!software_ || !e.texture || (e.unparkedAt && frame_ - e.unparkedAt < kParkAgainAfterFrames)) return;
    auto only = scaled_.end();
    for (auto it = scaled_.begin(); it != scaled_.end(); ++it) {
        if (it->first.source != e.texture) continue;
        if (only != scaled_.end()) return;  // two copies
        only = it;
    }
    if (only == scaled_.end()) return;
    const ScaledKey& k = only->first;
    const bool whole = k.sx == 0 && k.sy == 0 && k.sw == e.width && k.sh == e.height;
    if (!whole || only->second.lastFrame != frame_ || only->second.version != versions_[e.texture]) return;
    for (const auto& [tk, _] : turned_)
        if (tk.source == e.texture) return;
    e.parked = only->second.texture;
    scaled_.erase(only);
    forget(e.texture);
    e.texture = nullptr;
}

bool Renderer::drawParked(const engine::DrawItem& item, const Vec2 q[4], const Vec2* uv, int count) {
    auto found = textures_.find(item.sprite);
    if (found == textures_.end() || !found->second.parked) return false;
    TextureEntry& e = found->second;
    const engine::Sprite& sprite = *item.sprite;
    const SDL_Color color = toSdl(item.color);
    if (color.a == 0) {
        e.lastFrame = frame_;  // drawn as nothing, as drawPolygon would
        return true;
    }
    int pw = 0, ph = 0;
    SDL_QueryTexture(e.parked, nullptr, nullptr, &pw, &ph);
    // Exactly the case drawUpright draws from a scaled copy of the whole picture: an upright,
    // unmirrored quad with the whole picture, at the copy's size.
    bool same = e.revision == sprite.revision && e.width == sprite.width && e.height == sprite.height && count == 4 &&
                uv[0] == Vec2{0, 0} && uv[1] == Vec2{1, 0} && uv[2] == Vec2{1, 1} && uv[3] == Vec2{0, 1} &&
                nearly(q[0].y, q[1].y) && nearly(q[0].x, q[3].x) && nearly(q[2].x, q[1].x) && nearly(q[2].y, q[3].y);
    // The same arithmetic as drawUpright's for the uv box 0..1, so the copy lands on the same pixels.
    const float xa = q[0].x, xb = q[0].x + (q[1].x - q[0].x), ya = q[0].y, yb = q[0].y + (q[3].y - q[0].y);
    const SDL_FRect dst{std::min(xa, xb), std::min(ya, yb), std::fabs(xb - xa), std::fabs(yb - ya)};
    const int dw = static_cast<int>(std::lround(dst.w)), dh = static_cast<int>(std::lround(dst.h));
    same = same && item.flipX == (q[1].x < q[0].x) && item.flipY == (q[3].y > q[0].y) && dw == pw && dh == ph;
    if (same) {
        e.lastFrame = frame_;
        const SDL_FRect at{std::round(dst.x), std::round(dst.y), static_cast<float>(dw), static_cast<float>(dh)};
        copy(e.parked, nullptr, at, color);
        return true;
    }
    opaque_.erase(e.parked);
    SDL_DestroyTexture(e.parked);
    e.parked = nullptr;
    e.unparkedAt = frame_;
    return false;
}

void Renderer::evictUnused() {
    // Turned and scaled copies are per size and angle: the ones a tween passed through go soon.
    evictOlderThan(turned_, frame_, 30, [](auto& e) { SDL_DestroyTexture(e.texture); });
    evictOlderThan(scaled_, frame_, 30, [this](auto& e) {
        opaque_.erase(e.texture);
        SDL_DestroyTexture(e.texture);
    });
    evictOlderThan(textures_, frame_, kEvictAfterFrames, [this](auto& e) { releaseTexture(e); });
    evictOlderThan(masked_, frame_, kEvictAfterFrames, [this](auto& e) { forget(e.texture); });
    evictOlderThan(texts_, frame_, kEvictAfterFrames, [this](auto& e) {
        if (e.texture) forget(e.texture);
    });
}

// ---- primitives -------------------------------------------------------------------------------

void Renderer::drawRect(SDL_FRect r, SDL_Color c) {
    if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &r);
}

namespace {
// The uv box of a quad drawn whole: corners 0..3 with u constant on the sides and v on the edges.
bool axisAlignedUv(const Vec2* uv) {
    return uv[0].x == uv[3].x && uv[1].x == uv[2].x && uv[0].y == uv[1].y && uv[2].y == uv[3].y;
}

// Texels under the uv box [u0, u1] x [v0, v1] of a tw x th texture; rows run top-down, so v = 1
// is row 0.
SDL_Rect texelRect(int tw, int th, float u0, float u1, float v0, float v1, bool flipX, bool flipY) {
    const float tu0 = flipX ? 1 - u1 : u0, tu1 = flipX ? 1 - u0 : u1;
    const float tv0 = flipY ? v0 : 1 - v1, tv1 = flipY ? v1 : 1 - v0;
    SDL_Rect src{static_cast<int>(std::lround(tu0 * tw)), static_cast<int>(std::lround(tv0 * th)), 0, 0};
    src.w = std::max(1, static_cast<int>(std::lround(tu1 * tw)) - src.x);
    src.h = std::max(1, static_cast<int>(std::lround(tv1 * th)) - src.y);
    return src;
}
}  // namespace

void Renderer::drawPolygon(SDL_Texture* texture, const Vec2 q[4], const Vec2* uv, int count, SDL_Color color,
                           bool flipX, bool flipY) {
    if (count < 3 || color.a == 0) return;
    // Upright rectangles (most sprites, particles, bar fills) go through the blitter: much
    // cheaper than triangles on the software renderer, and SDL's software path would turn such
    // triangles back into a plain copy and drop their flips.
    const bool upright =
        nearly(q[0].y, q[1].y) && nearly(q[0].x, q[3].x) && nearly(q[2].x, q[1].x) && nearly(q[2].y, q[3].y);
    if (count == 4 && upright && axisAlignedUv(uv)) {
        drawUpright(texture, q, uv, color, flipX, flipY);
        return;
    }
    // Turned a quarter (or three): still a rectangle on the output, but SDL's software path
    // would copy it untransposed. Drawn as a copy turned by 90 or 270 degrees instead.
    const bool transposed = nearly(q[0].x, q[1].x) && nearly(q[0].y, q[3].y) && nearly(q[2].x, q[3].x) &&
                            nearly(q[2].y, q[1].y) && !nearly(q[0].y, q[1].y);
    if (count == 4 && transposed && texture && axisAlignedUv(uv)) {
        drawQuarterTurned(texture, q, uv, color, flipX, flipY);
        return;
    }
    if (software_ && texture && count == 4 && uv[0] == Vec2{0, 0} && uv[1] == Vec2{1, 0} && uv[2] == Vec2{1, 1} &&
        uv[3] == Vec2{0, 1} && drawTurned(texture, q, color, flipX, flipY))
        return;
    drawTriangles(texture, q, uv, count, color, flipX, flipY);
}

void Renderer::drawUpright(SDL_Texture* texture, const Vec2 q[4], const Vec2* uv, SDL_Color color, bool flipX,
                           bool flipY) {
    const float u0 = uv[0].x, u1 = uv[2].x, v0 = uv[0].y, v1 = uv[2].y;
    const float xa = q[0].x + (q[1].x - q[0].x) * u0, xb = q[0].x + (q[1].x - q[0].x) * u1;
    const float ya = q[0].y + (q[3].y - q[0].y) * v0, yb = q[0].y + (q[3].y - q[0].y) * v1;
    const SDL_FRect dst{std::min(xa, xb), std::min(ya, yb), std::fabs(xb - xa), std::fabs(yb - ya)};
    if (dst.w <= 0 || dst.h <= 0) return;
    if (!texture) {
        drawRect(dst, color);
        return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const SDL_Rect src = texelRect(tw, th, u0, u1, v0, v1, flipX, flipY);
    // Mirrored by a flip or by a negative scale, not by both.
    const bool mirrorX = flipX != (q[1].x < q[0].x);
    const bool mirrorY = flipY != (q[3].y > q[0].y);
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    const bool whole = src.x == 0 && src.y == 0 && src.w == tw && src.h == th;
    const int dw = static_cast<int>(std::lround(dst.w)), dh = static_cast<int>(std::lround(dst.h));
    if (software_ && !mirrorX && !mirrorY && (dw != src.w || dh != src.h)) {
        if (SDL_Texture* sc = scaledCopy(texture, src, dw, dh)) {
            const SDL_FRect at{std::round(dst.x), std::round(dst.y), static_cast<float>(dw), static_cast<float>(dh)};
            copy(sc, nullptr, at, color);
            return;
        }
    }
    if (!mirrorX && !mirrorY) {
        copy(texture, whole ? nullptr : &src, dst, color);
    } else {
        const int flip = (mirrorX ? SDL_FLIP_HORIZONTAL : 0) | (mirrorY ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(renderer_, texture, whole ? nullptr : &src, &dst, 0, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    }
}

void Renderer::drawQuarterTurned(SDL_Texture* texture, const Vec2 q[4], const Vec2* uv, SDL_Color color, bool flipX,
                                 bool flipY) {
    const float u0 = uv[0].x, u1 = uv[2].x, v0 = uv[0].y, v1 = uv[2].y;
    const Vec2 ex = q[1] - q[0], ey = q[3] - q[0];
    const Vec2 c = q[0] + ex * ((u0 + u1) / 2) + ey * ((v0 + v1) / 2);
    const float w = ex.length() * (u1 - u0), h = ey.length() * (v1 - v0);
    if (w <= 0 || h <= 0) return;
    // SDL turns clockwise on the output: 90 points the picture's x axis down, 270 up.
    const bool down = ex.y > 0;
    const double angle = down ? 90 : 270;
    // After that turn the picture's up axis points right (90) or left (270); otherwise the
    // quad is mirrored vertically as well.
    const bool upMatches = down ? ey.x > 0 : ey.x < 0;
    const bool mirrorX = flipX, mirrorY = flipY != !upMatches;
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const SDL_Rect src = texelRect(tw, th, u0, u1, v0, v1, flipX, flipY);
    const SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    const int flip = (mirrorX ? SDL_FLIP_HORIZONTAL : 0) | (mirrorY ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void Renderer::drawTriangles(SDL_Texture* texture, const Vec2 q[4], const Vec2* uv, int count, SDL_Color color,
                             bool flipX, bool flipY) {
    vertices_.clear();
    indices_.clear();
    for (int i = 0; i < count; ++i) {
        const Vec2 p = q[0] + (q[1] - q[0]) * uv[i].x + (q[3] - q[0]) * uv[i].y;
        const float tu = flipX ? 1 - uv[i].x : uv[i].x;
        const float tv = flipY ? uv[i].y : 1 - uv[i].y;  // texture rows run top-down
        vertices_.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, color, SDL_FPoint{tu, tv}});
    }
    for (int i = 1; i + 1 < count; ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i + 1);
    }
    if (texture) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

// ---- items ------------------------------------------------------------------------------------

void Renderer::drawItem(const engine::World& world, const engine::DrawItem& item) {
    if (item.kind == engine::DrawKind::Text) {
        drawText(item);
        return;
    }
    const engine::Camera& cam = world.camera();
    Vec2 q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = item.space == engine::DrawSpace::World ? box_.worldToOutput(cam, item.corners[i])
                                                      : box_.canvasToOutput(item.corners[i]);
    Vec2 uv[kMaxFillPoints];
    const int n = item.kind == engine::DrawKind::Image ? fillPolygon(item.imageType, item.fillMethod, item.fillOrigin,
                                                                     item.fillAmount, item.fillClockwise, uv)
                                                       : fillPolygon(engine::ImageType::Simple, {}, 0, 1, true, uv);
    if (n == 0) return;
    SDL_Texture* tex = nullptr;
    // A layer erased everywhere is transparent everywhere: it needs no texture.
    if (item.mask && item.maskAllErased) {
        // Coverage needs only the alpha; the colour is decoded again when the layer shows.
        if (item.sprite) const_cast<engine::Sprite*>(item.sprite)->keepAlphaOnly();
        return;
    }
    if (item.mask && item.maskWidth > 0 && item.maskHeight > 0)
        tex = maskedTexture(item);
    else if (item.sprite && item.sprite->hasPixels()) {
        if (drawParked(item, q, uv, n)) return;
        tex = spriteTexture(*item.sprite);
        drawPolygon(tex, q, uv, n, toSdl(item.color), item.flipX, item.flipY);
        if (auto it = textures_.find(item.sprite); it != textures_.end()) parkIfScaledOnly(it->second);
        return;
    }
    drawPolygon(tex, q, uv, n, toSdl(item.color), item.flipX, item.flipY);
}

void Renderer::drawText(const engine::DrawItem& item) {
    LabelLayout layout;
    if (!layoutLabel(box_, item, layout)) return;
    const TextEntry* t = textTexture(reinterpret_cast<uintptr_t>(item.source), *item.text, layout.pixelSize,
                                     static_cast<int>(layout.baseW), item.alignment);
    if (!t || !t->texture) return;
    Vec2 tq[4];
    placeLabel(layout, item.alignment, static_cast<float>(t->width), static_cast<float>(t->height), tq);
    static constexpr Vec2 full[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    drawPolygon(t->texture, tq, full, 4, toSdl(item.color), false, false);
}

void Renderer::drawLabel(uint64_t key, const std::string& text, float pixelSize, SDL_FRect r, SDL_Color color) {
    const TextEntry* t = textTexture(key, text, std::max(1, static_cast<int>(std::lround(pixelSize))),
                                     static_cast<int>(r.w), engine::TextAlign::Center);
    if (!t || !t->texture) return;
    const SDL_FRect dst{r.x + (r.w - t->width) / 2, r.y + (r.h - t->height) / 2, static_cast<float>(t->width),
                        static_cast<float>(t->height)};
    SDL_SetTextureColorMod(t->texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(t->texture, color.a);
    SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
}

void Renderer::drawGui(engine::World& world) {
    const auto& items = world.gui().items();
    const engine::Camera& cam = world.camera();
    uint64_t i = 0;
    for (const engine::GuiItem& g : items) {
        ++i;
        if (g.color.a <= 0) continue;
        const Vec2 a = box_.logicalToOutput(cam, {g.rect.x, g.rect.y});
        const Vec2 b = box_.logicalToOutput(cam, {g.rect.x + g.rect.w, g.rect.y + g.rect.h});
        const SDL_FRect r{a.x, a.y, b.x - a.x, b.y - a.y};
        // A dark, translucent box tinted by the control's colour, with a light label.
        const engine::Color c = g.color;
        drawRect(r, toSdl({0.25f * c.r, 0.25f * c.g, 0.25f * c.b, 0.8f * c.a}));
        drawLabel(kGuiKey | i, g.label, std::min(r.h * 0.5f, 40.0f * box_.pixelsPerCanvasUnit() * 1.2f), r,
                  toSdl({c.r, c.g, c.b, c.a}));
    }
}

void Renderer::drawToasts(engine::World& world) {
    const auto toasts = world.host().visibleToasts();
    if (toasts.empty()) return;
    const float k = box_.pixelsPerCanvasUnit();
    const float textPx = 40 * k;
    float bottom = box_.y + box_.h * 0.88f;
    for (auto it = toasts.rbegin(); it != toasts.rend(); ++it) {
        // Fades out over its last third of a second, like the system's.
        const float alpha = static_cast<float>(std::clamp(it->remaining / 0.3, 0.0, 1.0));
        const TextEntry* t = textTexture(kToastKey | (it->id & (kToastKey - 1)), it->text,
                                         std::max(1, static_cast<int>(std::lround(textPx))),
                                         static_cast<int>(box_.w * 0.8f), engine::TextAlign::Center);
        const float tw = t ? static_cast<float>(t->width) : box_.w * 0.3f;
        const float th = t ? static_cast<float>(t->height) : textPx;
        const float padX = 36 * k, padY = 20 * k;
        const SDL_FRect bg{box_.x + (box_.w - tw) / 2 - padX, bottom - th - 2 * padY, tw + 2 * padX, th + 2 * padY};
        drawRect(bg, toSdl({0.2f, 0.2f, 0.2f, 0.85f * alpha}));
        if (t && t->texture) {
            const SDL_FRect dst{bg.x + padX, bg.y + padY, tw, th};
            SDL_SetTextureColorMod(t->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(t->texture, unit(alpha));
            SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
        }
        bottom = bg.y - 16 * k;
    }
}

// ---- frame ------------------------------------------------------------------------------------

uint64_t Renderer::frameSignature(engine::World& world, const engine::DrawList& list) const {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    return frameDigest(world, list, ow, oh);
}

void Renderer::drawFrame(engine::World& world) { drawFrame(world, engine::buildDrawList(world)); }

void Renderer::drawFrame(engine::World& world, const engine::DrawList& list) {
    if (world_ != &world) {
        dropCaches();
        world_ = &world;
    }
    ++frame_;
    releaseUndrawnPictures(list);
    box_ = letterbox();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // The world lays its ads out on the screen it is drawn on.
    Letterbox::fitCamera(world.camera(), ow, oh);
    // Bars black, the view in the camera's background colour.
    SDL_Color bg = toSdl(world.camera().backgroundColor);
    bg.a = 255;
    const bool bars = box_.x >= 0.5f || box_.y >= 0.5f || box_.w < ow - 0.5f || box_.h < oh - 0.5f;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (bars)
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    else
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(renderer_);
    if (bars) drawRect(SDL_FRect{box_.x, box_.y, box_.w, box_.h}, bg);

    // Nothing outside the box: items that stick out of the view are cut at its edges.
    const SDL_Rect clip{static_cast<int>(std::lround(box_.x)), static_cast<int>(std::lround(box_.y)),
                        static_cast<int>(std::lround(box_.w)), static_cast<int>(std::lround(box_.h))};
    SDL_RenderSetClipRect(renderer_, &clip);
    bool clipped = true;
    for (size_t i = 0; i < list.items.size(); ++i) {
        // Banners and the other ad windows may lie in the bars.
        if (Letterbox::reachesBars(list, i) == clipped) {
            clipped = !clipped;
            SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
        }
        drawItem(world, list.items[i]);
    }
    if (!clipped) SDL_RenderSetClipRect(renderer_, &clip);
    drawGui(world);
    drawToasts(world);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (frame_ % 30 == 0) evictUnused();
}

}  // namespace backends::sdl
