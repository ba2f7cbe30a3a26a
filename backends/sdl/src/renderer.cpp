#include "backends/sdl/renderer.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <type_traits>

#include "backends/common/dirty_region.hpp"
#include "backends/common/frame_digest.hpp"
#include "engine/core/log.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"

#ifndef SPOTLESS_DEFAULT_FONT
#define SPOTLESS_DEFAULT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace backends::sdl {

using engine::Vec2;

namespace {

// Labels and textures not drawn for this many frames are released.
constexpr uint64_t kEvictAfterFrames = 180;
// Sprite and erase-layer textures of at least this many pixels go as soon as a frame leaves
// them out (a quarter of a 1080x1920 picture's pixels is about 2 MB of texture).
constexpr int64_t kReleaseAtOncePixels = 256 * 1024;
// A parked picture drawn otherwise is not parked again for this many frames.
constexpr uint64_t kParkAgainAfterFrames = 600;

SDL_Color toSdl(ByteColor c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

struct Renderer::Fonts {
    bool ttfOwned = false;
    std::map<int, TTF_Font*> sizes;
};

// The environment variable wins if its file exists, otherwise the first existing candidate is
// taken. An empty result means that no text is drawn.
std::string Renderer::findFont() {
    if (const char* env = std::getenv("SPOTLESS_FONT"); env && *env) {
        if (std::filesystem::exists(env)) return env;
    }
    static const char* const candidates[] = {SPOTLESS_DEFAULT_FONT, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                             "/usr/share/fonts/TTF/DejaVuSans.ttf",
                                             "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
    for (const char* c : candidates) {
        // With an error code, exists does not throw for a path it cannot examine; that candidate
        // is just passed over.
        std::error_code ec;
        if (std::filesystem::exists(c, ec)) return c;
    }
    return {};
}

Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer), fonts_(std::make_unique<Fonts>()) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!TTF_WasInit()) {
        if (TTF_Init() == 0)
            fonts_->ttfOwned = true;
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

// ---- texture lifetime ---------------------------------------------------------------------------
// Every texture this renderer holds is made and released here (the pixels are ARGB words).

SDL_Texture* Renderer::createTexture(int access, int w, int h) {
    return SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, w, h);
}

SDL_Texture* Renderer::createTexture(SDL_Surface* surface) { return SDL_CreateTextureFromSurface(renderer_, surface); }

void Renderer::destroyTexture(SDL_Texture* texture) {
    if (texture) SDL_DestroyTexture(texture);
}

size_t Renderer::ScaledKeyHash::operator()(const ScaledKey& k) const {
    // The running hash is multiplied before each field is mixed in, so the order of the fields
    // counts and a 20x10 copy will normally hash unlike a 10x20 one.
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
    // A copy at another size is scaled by SDL, whose result near a clip edge depends on the clip.
    int sw = 0, sh = 0;
    if (src) {
        sw = src->w;
        sh = src->h;
    } else {
        SDL_QueryTexture(texture, nullptr, nullptr, &sw, &sh);
    }
    const bool oneToOne = static_cast<int>(dst.w) == sw && static_cast<int>(dst.h) == sh;
    if (!oneToOne) clipExact_ = false;
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    auto it = opaque_.find(texture);
    const bool solid = color.a == 255 && it != opaque_.end() && it->second;
    if (solid) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    // Texel for pixel the filter has nothing to do, but a linear one sends SDL's software
    // renderer down its scaling path, three times slower than a plain copy.
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
    if (oneToOne) {
        SDL_GetTextureScaleMode(texture, &scale);
        if (scale != SDL_ScaleModeNearest) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    }
    SDL_RenderCopyF(renderer_, texture, src, &dst);
    if (scale != SDL_ScaleModeNearest) SDL_SetTextureScaleMode(texture, scale);
    if (solid) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

void Renderer::forget(SDL_Texture* texture) {
    versions_.erase(texture);
    drawnAt_.erase(texture);
    opaque_.erase(texture);
    for (auto it = turned_.begin(); it != turned_.end();) {
        if (it->first.source == texture) {
            destroyTexture(it->second.texture);
            it = turned_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (it->first.source == texture) {
            opaque_.erase(it->second.texture);
            destroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    destroyTexture(texture);
}

bool Renderer::beginCopyInto(SDL_Texture* cache, SDL_Texture* source, SDL_Texture*& previous) {
    previous = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, cache) != 0) return false;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // The picture as it is: no blending into the clear texture, no tint.
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    return true;
}

void Renderer::endCopyInto(SDL_Texture* source, SDL_Texture* previous) {
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
    backTo(previous);
}

namespace {
// A copy of `source` at a new size or angle replaces the ones of it not drawn this frame: a
// sprite scaled or turned by a tween gets a new copy every frame, and keeping each for the
// eviction's age held dozens of picture-sized copies at once (an end panel popping in). Copies
// drawn this frame (the same picture shown at two sizes) stay; one dropped while still on
// screen is made again, pixel for pixel, if its place is drawn again.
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
    drawnAt_[source] = frame_;
    ScaledEntry& e = scaled_[ScaledKey{source, src.x, src.y, src.w, src.h, w, h}];
    e.lastFrame = frame_;
    const uint64_t version = versions_[source];
    if (e.texture && e.version == version) return e.texture;
    if (!e.texture) {
        dropUndrawnCopiesOf(scaled_, source, frame_, [this](ScaledEntry& old) {
            opaque_.erase(old.texture);
            destroyTexture(old.texture);
        });
        e.texture = createTexture(SDL_TEXTUREACCESS_TARGET, w, h);
        if (!e.texture) return nullptr;
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_Texture* previous = nullptr;
    if (!beginCopyInto(e.texture, source, previous)) return nullptr;
    SDL_RenderCopy(renderer_, source, &src, nullptr);
    endCopyInto(source, previous);
    e.version = version;
    auto op = opaque_.find(source);
    opaque_[e.texture] = op != opaque_.end() && op->second;
    return e.texture;
}

bool Renderer::drawTurned(SDL_Texture* texture, const Vec2 q[4], SDL_Color color, bool flipX, bool flipY) {
    drawnAt_[texture] = frame_;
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
            dropUndrawnCopiesOf(turned_, texture, frame_, [this](TurnedEntry& old) { destroyTexture(old.texture); });
        if (!e.texture || e.w != w || e.h != h) {
            if (e.texture) destroyTexture(e.texture);
            e.texture = createTexture(SDL_TEXTUREACCESS_TARGET, w, h);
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
        SDL_Texture* previous = nullptr;
        if (!beginCopyInto(e.texture, texture, previous)) return false;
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
        endCopyInto(texture, previous);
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
    wholeNext_ = true;
    for (auto& [_, e] : turned_) destroyTexture(e.texture);
    turned_.clear();
    for (auto& [_, e] : scaled_) destroyTexture(e.texture);
    scaled_.clear();
    opaque_.clear();
    versions_.clear();
    drawnAt_.clear();
    for (auto& [_, e] : textures_) {
        destroyTexture(e.texture);
        destroyTexture(e.parked);
    }
    for (auto& [_, e] : masked_) destroyTexture(e.texture);
    masked_.clear();
    for (auto& [_, e] : texts_)
        if (e.texture) destroyTexture(e.texture);
    textures_.clear();
    texts_.clear();
}

Renderer::~Renderer() {
    dropCaches();
    if (canvas_) destroyTexture(canvas_);
    if (white_) destroyTexture(white_);
    for (auto& [_, f] : fonts_->sizes) TTF_CloseFont(f);
    if (fonts_->ttfOwned) TTF_Quit();
}

Letterbox Renderer::letterbox() const {
    int w = 0, h = 0;
    // Asked for on each call, so a resized window counts from the next frame.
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
        e.texture = createTexture(SDL_TEXTUREACCESS_STREAMING, sprite.width, sprite.height);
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
    int d[4] = {0, 0, 0, 0};
    const MaskRefresh refresh = maskRefresh(item, sameShape, e.maskRevision, d);
    if (refresh == MaskRefresh::None) {
        e.maskRevision = item.maskRevision;
        return e.texture;
    }
    if (!e.texture || e.width != w || e.height != h) {
        if (e.texture) forget(e.texture);
        e.texture = createTexture(SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!e.texture) {
            masked_.erase(item.source);
            return nullptr;
        }
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    }
    SDL_Rect r{0, 0, w, h};
    if (refresh == MaskRefresh::Part) {
        // Only what changed since the revision on screen: the dirty cells and their neighbours
        // (which the bilinear read reaches into), widened to whole pixels.
        const int x0 = std::clamp(static_cast<int>(static_cast<int64_t>(d[0] - 1) * w / item.maskWidth) - 1, 0, w);
        const int y0 = std::clamp(static_cast<int>(static_cast<int64_t>(d[1] - 1) * h / item.maskHeight) - 1, 0, h);
        const int x1 = std::clamp(
            static_cast<int>((static_cast<int64_t>(d[2] + 1) * w + item.maskWidth - 1) / item.maskWidth) + 1, 0, w);
        const int y1 = std::clamp(
            static_cast<int>((static_cast<int64_t>(d[3] + 1) * h + item.maskHeight - 1) / item.maskHeight) + 1, 0, h);
        r = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    }
    if (r.w > 0 && r.h > 0) composeMasked(e.texture, item, w, h, r, refresh == MaskRefresh::Part);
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

SDL_Texture* Renderer::canvasTexture(int w, int h) {
    if (canvas_ && canvasW_ == w && canvasH_ == h) return canvas_;
    if (canvas_) destroyTexture(canvas_);
    canvas_ = w > 0 && h > 0 ? createTexture(SDL_TEXTUREACCESS_TARGET, w, h) : nullptr;
    canvasW_ = w;
    canvasH_ = h;
    wholeNext_ = true;
    // Copied onto the output as it is.
    if (canvas_) SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
    return canvas_;
}

SDL_Texture* Renderer::whiteTexture() {
    if (!white_) {
        white_ = createTexture(SDL_TEXTUREACCESS_STATIC, 1, 1);
        if (white_) {
            const uint32_t px = 0xffffffffu;
            SDL_UpdateTexture(white_, nullptr, &px, 4);
            SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
        }
    }
    return white_;
}

namespace {
// The font at that size, opened when first asked for; forgets the path when it cannot be opened.
TTF_Font* openFont(std::map<int, TTF_Font*>& sizes, std::string& path, int pixelSize) {
    if (path.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 512);
    auto it = sizes.find(pixelSize);
    if (it != sizes.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f) {
        engine::logWarning("Renderer: cannot open font " + path + ": " + TTF_GetError());
        path.clear();
        return nullptr;
    }
    sizes.emplace(pixelSize, f);
    return f;
}
}  // namespace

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
    TTF_Font* f = openFont(fonts_->sizes, fontPath_, pixelSize);
    if (!f || text.empty()) return nullptr;
    TTF_SetFontWrappedAlign(f, align == engine::TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                               : align == engine::TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(std::max(wrap, 0)));
    if (!s) return nullptr;
    e.texture = createTexture(s);
    e.width = s->w;
    e.height = s->h;
    SDL_FreeSurface(s);
    if (!e.texture) return nullptr;
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    ++stats_.textRasterised;
    return &e;
}

void Renderer::evictUnused() {
    // Turned and scaled copies are per size and angle: the ones a tween passed through go soon.
    // Only while their picture is drawn at all: one still on screen, not drawn again because
    // nothing changed around it, keeps its copy.
    const auto stale = [this](SDL_Texture* source, uint64_t lastFrame) {
        auto it = drawnAt_.find(source);
        return frame_ - lastFrame > 30 && it != drawnAt_.end() && frame_ - it->second <= 30;
    };
    for (auto it = turned_.begin(); it != turned_.end();) {
        if (stale(it->first.source, it->second.lastFrame)) {
            destroyTexture(it->second.texture);
            it = turned_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (stale(it->first.source, it->second.lastFrame)) {
            opaque_.erase(it->second.texture);
            destroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    evictOlderThan(textures_, frame_, kEvictAfterFrames, [this](auto& e) { releaseTexture(e); });
    evictOlderThan(masked_, frame_, kEvictAfterFrames, [this](auto& e) { forget(e.texture); });
    evictOlderThan(texts_, frame_, kEvictAfterFrames, [this](auto& e) {
        if (e.texture) forget(e.texture);
    });
}

void Renderer::releaseUndrawnPictures(const engine::DrawList& list, bool anySize) {
    // A large picture the frame will not draw is let go before the frame is drawn: a level
    // swaps whole backgrounds and panels (the finished room for the dirty one), and keeping the
    // old one for the eviction's age held both at the peak. Drawing it again uploads it again.
    // A picture left out of the list is gone from the frame's commands, so the place it showed
    // is drawn again anyway; nothing on screen still needs its texture.
    for (const engine::DrawItem& item : list.items) {
        if (item.mask && item.maskAllErased) continue;
        if (item.mask && item.maskWidth > 0 && item.maskHeight > 0) {
            if (auto it = masked_.find(item.source); it != masked_.end()) it->second.lastFrame = frame_;
        } else if (item.sprite) {
            if (auto it = textures_.find(item.sprite); it != textures_.end()) it->second.lastFrame = frame_;
        }
    }
    const auto large = [anySize](int w, int h) {
        return anySize || static_cast<int64_t>(w) * h >= kReleaseAtOncePixels;
    };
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
        destroyTexture(e.parked);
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
    // The copy keeps its opaque flag: it is drawn exactly as before.
    e.parked = only->second.texture;
    scaled_.erase(only);
    forget(e.texture);
    e.texture = nullptr;
}

bool Renderer::drawParked(const DrawCommand& c) {
    auto found = textures_.find(c.item->sprite);
    if (found == textures_.end() || !found->second.parked) return false;
    TextureEntry& e = found->second;
    const engine::Sprite& sprite = *c.item->sprite;
    const SDL_Color color = toSdl(c.color);
    if (color.a == 0 || c.count < 3) {
        e.lastFrame = frame_;  // drawn as nothing, as drawPolygon would
        return true;
    }
    int pw = 0, ph = 0;
    SDL_QueryTexture(e.parked, nullptr, nullptr, &pw, &ph);
    const Vec2* q = c.quad;
    const Vec2* uv = c.uv;
    // Exactly the case drawUpright draws from a scaled copy of the whole picture: an upright,
    // unmirrored quad with the whole picture, at the copy's size.
    bool same = e.revision == sprite.revision && e.width == sprite.width && e.height == sprite.height && c.count == 4 &&
                uv[0] == Vec2{0, 0} && uv[1] == Vec2{1, 0} && uv[2] == Vec2{1, 1} && uv[3] == Vec2{0, 1} &&
                uprightQuad(q);
    // The same arithmetic as drawUpright's for the uv box 0..1, so the copy lands on the same pixels.
    const float xa = q[0].x, xb = q[0].x + (q[1].x - q[0].x), ya = q[0].y, yb = q[0].y + (q[3].y - q[0].y);
    const SDL_FRect dst{std::min(xa, xb), std::min(ya, yb), std::fabs(xb - xa), std::fabs(yb - ya)};
    const int dw = static_cast<int>(std::lround(dst.w)), dh = static_cast<int>(std::lround(dst.h));
    same = same && c.flipX == (q[1].x < q[0].x) && c.flipY == (q[3].y > q[0].y) && dw == pw && dh == ph;
    if (same) {
        e.lastFrame = frame_;
        const SDL_FRect at{std::round(dst.x), std::round(dst.y), static_cast<float>(dw), static_cast<float>(dh)};
        copy(e.parked, nullptr, at, color);
        return true;
    }
    opaque_.erase(e.parked);
    destroyTexture(e.parked);
    e.parked = nullptr;
    e.unparkedAt = frame_;
    return false;
}

// ---- primitives -------------------------------------------------------------------------------

void Renderer::drawRect(SDL_FRect r, SDL_Color c) {
    if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &r);
}

namespace {
// Texels under the uv box [u0, u1] x [v0, v1] of a tw x th texture; rows run top-down, so v = 1
// is row 0.
SDL_Rect texelRect(int tw, int th, float u0, float u1, float v0, float v1, bool flipX, bool flipY) {
    // A flipped picture is sampled from its other side. For u from 0 to 0.25 on 100 texels, the
    // columns are 0 to 25 without flipX and 75 to 100 with it.
    const float tu0 = flipX ? 1 - u1 : u0, tu1 = flipX ? 1 - u0 : u1;
    const float tv0 = flipY ? v0 : 1 - v1, tv1 = flipY ? v1 : 1 - v0;
    SDL_Rect src{static_cast<int>(std::lround(tu0 * tw)), static_cast<int>(std::lround(tv0 * th)), 0, 0};
    // At least one texel, so that a very thin fill still has something to sample.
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
    if (count == 4 && uprightQuad(q) && axisAlignedUv(uv)) {
        drawUpright(texture, q, uv, color, flipX, flipY);
        return;
    }
    // Turned a quarter (or three): still a rectangle on the output, but SDL's software path
    // would copy it untransposed. Drawn as a copy turned by 90 or 270 degrees instead.
    const bool transposed = transposedQuad(q) && !nearPixel(q[0].y, q[1].y);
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
        clipExact_ = false;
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
    clipExact_ = false;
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
    clipExact_ = false;
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

// ---- commands ---------------------------------------------------------------------------------

bool Renderer::label(uint64_t key, const std::string& text, int pixelSize, int wrap, engine::TextAlign align,
                     Size& out) {
    const TextEntry* t = textTexture(key, text, pixelSize, wrap, align);
    if (!t || !t->texture) return false;
    out = Size{t->width, t->height};
    return true;
}

SDL_Texture* Renderer::labelTexture(uint64_t key) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? nullptr : it->second.texture;
}

void Renderer::draw(const DrawCommand& c) {
    switch (c.kind) {
        case DrawCommand::Kind::Fill:
            drawRect(SDL_FRect{c.x, c.y, c.w, c.h}, toSdl(c.color));
            return;
        case DrawCommand::Kind::Copy:
            if (SDL_Texture* t = labelTexture(c.label)) {
                const SDL_FRect dst{c.x, c.y, c.w, c.h};
                SDL_SetTextureColorMod(t, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(t, c.color.a);
                SDL_RenderCopyF(renderer_, t, nullptr, &dst);
            }
            return;
        case DrawCommand::Kind::Polygon:
            break;
    }
    SDL_Texture* tex = nullptr;
    if (!c.item) {
        tex = labelTexture(c.label);
        if (!tex) return;
    } else if (const engine::DrawItem& item = *c.item; item.mask && item.maskAllErased) {
        // A layer erased everywhere is transparent everywhere: it needs no texture. Coverage
        // needs only the alpha; the colour is decoded again when the layer shows.
        if (item.sprite) const_cast<engine::Sprite*>(item.sprite)->keepAlphaOnly();
        return;
    } else if (item.mask && item.maskWidth > 0 && item.maskHeight > 0) {
        tex = maskedTexture(item);
    } else if (item.sprite && item.sprite->hasPixels()) {
        if (drawParked(c)) return;
        tex = spriteTexture(*item.sprite);
        drawPolygon(tex, c.quad, c.uv, c.count, toSdl(c.color), c.flipX, c.flipY);
        if (auto it = textures_.find(item.sprite); it != textures_.end()) parkIfScaledOnly(it->second);
        return;
    }
    drawPolygon(tex, c.quad, c.uv, c.count, toSdl(c.color), c.flipX, c.flipY);
}

// ---- frame ------------------------------------------------------------------------------------

uint64_t Renderer::frameSignature(engine::World& world, const engine::DrawList& list) const {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    return frameDigest(world, list, ow, oh);
}

void Renderer::drawFrame(engine::World& world) { drawFrame(world, engine::buildDrawList(world)); }

void Renderer::setClip(const SDL_Rect* clip) {
    clipOn_ = clip != nullptr;
    if (clip) clip_ = *clip;
    SDL_RenderSetClipRect(renderer_, clipOn_ ? &clip_ : nullptr);
}

void Renderer::backTo(SDL_Texture* target) {
    // Switching between textures forgets the clip (only the output's own is kept by SDL).
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, clipOn_ ? &clip_ : nullptr);
}

uint64_t Renderer::pictureSignature(const DrawCommand& c) const {
    uint64_t h = commandSignature(c);
    if (c.item) {
        const engine::DrawItem& it = *c.item;
        h = mixSignature(h, reinterpret_cast<uintptr_t>(it.source));
        h = mixSignature(h, reinterpret_cast<uintptr_t>(it.sprite));
        if (it.sprite)
            h = mixSignature(h, (uint64_t{it.sprite->revision} << 33) | (it.sprite->hasPixels() ? 1ull << 32 : 0) |
                                    static_cast<uint32_t>(it.sprite->width * 65536 + it.sprite->height));
        // The mask's revision is not in it: a rub redraws only the cells it changed (maskDamage).
        h = mixSignature(h, reinterpret_cast<uintptr_t>(it.mask));
        h = mixSignature(h, static_cast<uint32_t>(it.maskWidth * 65536 + it.maskHeight));
    } else if (c.kind != DrawCommand::Kind::Fill) {
        if (auto t = texts_.find(c.label); t != texts_.end()) {
            const TextEntry& e = t->second;
            h = mixSignature(h, std::hash<std::string>()(e.text));
            h = mixSignature(h, (uint64_t(e.pixelSize) << 40) ^ (uint64_t(e.wrap) << 8) ^ uint64_t(e.align));
            h = mixSignature(h, reinterpret_cast<uintptr_t>(e.texture));
        }
    }
    return h;
}

void Renderer::paint(const SDL_Rect* area) {
    const DrawData& d = data_;
    const SDL_Color bg = toSdl(d.background);
    const SDL_Rect clip{d.clipX, d.clipY, d.clipW, d.clipH};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (d.bars)
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    else
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    // Bars black, the view in the camera's background colour; then every command that reaches
    // the area, cut at it (and at the view's box where the command is).
    SDL_Rect inBox = clip;
    if (area) {
        setClip(area);
        SDL_RenderFillRect(renderer_, area);
        if (!SDL_IntersectRect(area, &clip, &inBox)) inBox = SDL_Rect{area->x, area->y, 0, 0};
    } else {
        setClip(nullptr);
        SDL_RenderClear(renderer_);
    }
    if (d.bars) drawRect(SDL_FRect{d.box.x, d.box.y, d.box.w, d.box.h}, bg);
    const PixelRect want =
        area ? PixelRect{area->x, area->y, area->x + area->w, area->y + area->h} : PixelRect{0, 0, d.outW, d.outH};
    setClip(&inBox);
    bool clipped = true;
    for (size_t i = 0; i < d.commands.size(); ++i) {
        const DrawCommand& c = d.commands[i];
        if (area && !now_[i].box.overlaps(want)) {
            touch(c);
            continue;
        }
        clipExact_ = true;
        if (c.clipped != clipped) {
            clipped = c.clipped;
            if (clipped)
                setClip(&inBox);
            else
                setClip(area);
        }
        draw(c);
        if (!clipExact_) exactNow_[i] = 0;
    }
    setClip(nullptr);
}

void Renderer::drawFrame(engine::World& world, const engine::DrawList& list) {
    if (world_ != &world) {
        dropCaches();
        world_ = &world;
    }
    ++frame_;
    // The first frame after a scene switch lets go of every picture of the scene before that it
    // does not draw: the new scene's pictures arrive at once, and the old ones would otherwise
    // wait out the eviction's age beside them.
    const int loads = world.scenes().loadCount();
    releaseUndrawnPictures(list, loads != sceneLoads_);
    sceneLoads_ = loads;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    buildDrawData(world, list, ow, oh, *this, data_);
    SDL_Texture* canvas = software_ ? canvasTexture(ow, oh) : nullptr;
    if (!canvas) {
        // Drawn whole, straight onto the output: accelerated renderers redraw every frame anyway.
        now_.clear();
        for (const DrawCommand& c : data_.commands) now_.push_back({commandBox(data_, c), 0});
        exactNow_.assign(now_.size(), 1);
        paint(nullptr);
        wholeNext_ = true;
        if (frame_ % 30 == 0) evictUnused();
        return;
    }
    // The software renderer keeps the picture in a texture of its own and draws again only
    // where the frame differs from the last one; the output gets a plain copy of it.
    now_.clear();
    masksNow_.clear();
    for (const DrawCommand& c : data_.commands) {
        now_.push_back({commandBox(data_, c), pictureSignature(c)});
        masksNow_.push_back(c.item && c.item->mask ? c.item->maskRevision : 0);
    }
    uint64_t header = mixSignature(0, (uint64_t(ow) << 32) | uint32_t(oh));
    header = mixSignature(header, (uint64_t(data_.clipX) << 32) | uint32_t(data_.clipY));
    header = mixSignature(header, (uint64_t(data_.clipW) << 32) | uint32_t(data_.clipH));
    header = mixSignature(header, (uint64_t(data_.bars) << 32) | (uint64_t(data_.background.r) << 16) |
                                      (uint64_t(data_.background.g) << 8) | data_.background.b);
    bool whole = wholeNext_ || header != shownHeader_;
    // Whether each command draws the same pixels when cut at any rectangle: unknown (taken as
    // yes) until it is drawn; a command unchanged since the last frame keeps what was found.
    exactNow_.assign(now_.size(), 1);
    if (!whole) {
        dirty_.clear();
        diffFrames(shown_, now_, dirty_);
        for (size_t i = 0; i < now_.size() && i < shown_.size(); ++i) {
            if (now_[i].signature != shown_[i].signature || !(now_[i].box == shown_[i].box)) continue;
            exactNow_[i] = exactShown_[i];
            if (masksNow_[i] != masksShown_[i]) maskDamage(data_.commands[i], masksShown_[i], now_[i].box);
        }
        growOverInexact();
        // Past half the output one pass over everything is cheaper than several partial ones.
        whole = dirty_.area() * 2 > int64_t{ow} * oh;
    }
    SDL_SetRenderTarget(renderer_, canvas);
    if (whole) {
        paint(nullptr);
        ++stats_.wholeFrames;
        stats_.redrawnPixels += uint64_t(ow) * oh;
    } else {
        for (const PixelRect& r : dirty_.rects()) {
            const SDL_Rect area{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
            paint(&area);
            stats_.redrawnPixels += uint64_t(r.area());
        }
        ++stats_.partialFrames;
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderCopy(renderer_, canvas, nullptr, nullptr);
    shown_.swap(now_);
    exactShown_.swap(exactNow_);
    masksShown_.swap(masksNow_);
    shownHeader_ = header;
    wholeNext_ = false;
    if (frame_ % 30 == 0) evictUnused();
}

void Renderer::redrawAll() { wholeNext_ = true; }

void Renderer::maskDamage(const DrawCommand& c, uint32_t shownRevision, const PixelRect& box) {
    const engine::DrawItem& it = *c.item;
    int cells[4] = {0, 0, 0, 0};
    const MaskRefresh refresh = maskRefresh(it, true, shownRevision, cells);
    if (refresh == MaskRefresh::None) return;
    if (refresh == MaskRefresh::All || it.maskWidth <= 0 || it.maskHeight <= 0) {
        dirty_.add(box);
        return;
    }
    // The changed cells and two around them (the mask's bilinear read and the picture's filter
    // reach that far), through the quad (u across, v up; mask rows run top-down) to the output.
    const float mw = static_cast<float>(it.maskWidth), mh = static_cast<float>(it.maskHeight);
    const float u0 = (cells[0] - 2) / mw, u1 = (cells[2] + 2) / mw;
    const float v0 = 1 - (cells[3] + 2) / mh, v1 = 1 - (cells[1] - 2) / mh;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
        float u = k & 1 ? u1 : u0, v = k & 2 ? v1 : v0;
        if (c.flipX) u = 1 - u;
        if (c.flipY) v = 1 - v;
        const Vec2 p = c.quad[0] + (c.quad[1] - c.quad[0]) * u + (c.quad[3] - c.quad[0]) * v;
        minX = k ? std::min(minX, p.x) : p.x;
        maxX = k ? std::max(maxX, p.x) : p.x;
        minY = k ? std::min(minY, p.y) : p.y;
        maxY = k ? std::max(maxY, p.y) : p.y;
    }
    const PixelRect r{static_cast<int>(std::floor(minX)) - 2, static_cast<int>(std::floor(minY)) - 2,
                      static_cast<int>(std::ceil(maxX)) + 2, static_cast<int>(std::ceil(maxY)) + 2};
    dirty_.add(r & box);
}

void Renderer::growOverInexact() {
    // A command SDL scales, mirrors or rasterises as triangles is drawn whole whenever any of it
    // is drawn again, so the clip never cuts through it.
    for (bool grown = true; grown;) {
        grown = false;
        for (size_t i = 0; i < now_.size(); ++i) {
            if (exactNow_[i]) continue;
            const PixelRect& box = now_[i].box;
            bool touched = false, inside = false;
            for (const PixelRect& r : dirty_.rects()) {
                if (!r.overlaps(box)) continue;
                touched = true;
                inside = inside || (r & box) == box;
            }
            if (touched && !inside) {
                dirty_.add(box);
                grown = true;
            }
        }
    }
}

void Renderer::touch(const DrawCommand& c) {
    // Still on screen, so its texture is not released as unused.
    if (!c.item || (c.item->mask && c.item->maskAllErased)) return;
    if (c.item->mask) {
        if (auto it = masked_.find(c.item->source); it != masked_.end()) it->second.lastFrame = frame_;
    } else if (c.item->sprite) {
        if (auto it = textures_.find(c.item->sprite); it != textures_.end()) it->second.lastFrame = frame_;
    }
}

}  // namespace backends::sdl
