#include "backends/web/renderer.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "backends/common/atlas_packer.hpp"
#include "backends/common/fill_shape.hpp"
#include "backends/common/frame_digest.hpp"
#include "backends/common/label_layout.hpp"
#include "engine/core/log.hpp"
#include "engine/input/gui.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"

// Implemented in page/spotless_gl.js. Texture 0 is a white pixel, always there.
extern "C" {
int spotless_gl_generation();
int spotless_gl_texture_new();
void spotless_gl_texture_delete(int id);
// format 0: RGBA bytes, 1: one byte per texel (the mask); null pixels: cleared.
void spotless_gl_texture_image(int id, int format, int width, int height, const void* pixels);
void spotless_gl_texture_sub(int id, int format, int x, int y, int width, int height, const void* pixels);
int spotless_gl_max_texture_size();
// Lays a label out and rasterises it with a clear border of one pixel; writes its size without
// the border to size[0..1]; 0 when nothing could be drawn.
int spotless_gl_text_layout(const char* text, int pixelSize, int wrap, int align, int* size);
// Puts the last label (with its border) into texture `id` at (x, y), or as all of it for x < 0.
void spotless_gl_text_upload(int id, int x, int y);
// `startedMs` (performance.now()) is when building the frame began: the page keeps the time
// frames take from there to their submission (Module.spotlessDrawStats).
void spotless_gl_frame(int width, int height, int clearRgb, int clipX, int clipY, int clipW, int clipH,
                       const void* vertices, int vertexCount, const void* batches, int batchCount, double startedMs);
}

namespace backends::web {

using engine::Vec2;

namespace {

constexpr uint64_t kToastKey = 1ull << 62;
constexpr uint64_t kGuiKey = 1ull << 61;
// Labels and textures not drawn for this many frames are released.
constexpr uint64_t kEvictAfterFrames = 180;
constexpr int kWhite = 0;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

uint8_t unit(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

Rgba toRgba(engine::Color c) { return {unit(c.r), unit(c.g), unit(c.b), unit(c.a)}; }

bool nearly(float a, float b) { return std::fabs(a - b) < 0.01f; }

// The uv box of a quad drawn whole: corners 0..3 with u constant on the sides and v on the edges.
bool axisAlignedUv(const Vec2* uv) {
    return uv[0].x == uv[3].x && uv[1].x == uv[2].x && uv[0].y == uv[1].y && uv[2].y == uv[3].y;
}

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

// Where a picture lies in a texture: its own (0..1), or its place on an atlas page.
struct TexRef {
    int id = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    int w = 0, h = 0;  // the picture's texels (0: a plain colour)
    float u(float t) const { return u0 + (u1 - u0) * t; }
    float v(float t) const { return v0 + (v1 - v0) * t; }
};

struct Renderer::State {
    // What the page's batches read: 20 bytes a vertex, output pixels, texture uv, colour.
    struct Vertex {
        float x, y, u, v;
        Rgba color;
    };
    static_assert(sizeof(Vertex) == 20);
    // Triangles [first, first + count) drawn with one texture (and the erase mask, 0: none).
    struct Batch {
        int32_t texture, mask, first, count;
        int32_t whole;  // 1: drawn over the whole output, bars included; 0: cut at the box
    };
    // A picture on an atlas page (slot placed) or in a texture of its own (id > 0).
    struct Placed {
        int id = -1;
        AtlasPacker::Slot slot;
        TexRef ref;
    };
    struct TextureEntry {
        Placed at;
        uint32_t revision = 0;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };
    struct MaskEntry {
        int id = -1;
        const uint8_t* cells = nullptr;
        uint32_t revision = 0;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };
    struct TextEntry {
        std::string text;
        int pixelSize = 0, wrap = 0, align = 0;
        bool tried = false;
        Placed at;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };

    // Small pictures and labels share atlas pages (with a one-pixel border, so filtering never
    // reads a neighbour), so a frame is drawn in a few batches; large ones, and the pictures of
    // erase layers (whose masks share their texture coordinates), have textures of their own.
    static constexpr int kAtlasPages = 3;
    static constexpr int kAtlasLargest = 512;

    Letterbox box;
    uint64_t frame = 0;
    int generation = -1;                   // the page's GL context the ids belong to
    const engine::World* world = nullptr;  // sprites are keyed by address: caches belong to one world
    AtlasPacker atlas{2048, kAtlasPages};
    std::vector<int> pages;  // texture ids of the atlas pages
    TexRef white;            // a white patch: plain rectangles batch with the pictures around them
    std::unordered_map<const engine::Sprite*, TextureEntry> textures;  // on the atlas when small
    std::unordered_map<const engine::Sprite*, TextureEntry> own;       // always their own texture
    std::unordered_map<const engine::Component*, MaskEntry> masks;
    std::unordered_map<uint64_t, TextEntry> texts;
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    bool whole = false;            // what the next batches are: over the whole output or cut at the box
    std::vector<uint8_t> scratch;  // upload staging: a bordered picture, a mask's changed cells

    void release(int& id) {
        if (id > 0) spotless_gl_texture_delete(id);
        id = -1;
    }
    void release(Placed& p) {
        release(p.id);
        atlas.release(p.slot);
        p.slot = AtlasPacker::Slot{};
    }
    // Makes the first atlas page, with the white patch, unless there is one.
    void startAtlas() {
        if (!pages.empty()) return;
        atlas = AtlasPacker(std::min(2048, spotless_gl_max_texture_size()), kAtlasPages);
        white = TexRef{};
        AtlasPacker::Slot s;
        if (placeOnAtlas(4, 4, s)) {
            const std::vector<uint8_t> px(4 * 4 * 4, 255);
            spotless_gl_texture_sub(pages[static_cast<size_t>(s.page)], 0, s.x, s.y, 4, 4, px.data());
            const float size = static_cast<float>(atlas.pageSize());
            const float cu = (s.x + 2) / size, cv = (s.y + 2) / size;
            white = TexRef{pages[static_cast<size_t>(s.page)], cu, cv, cu, cv};
        }
    }
    // Forgets every texture, deleting them too unless they went with a lost context.
    void dropCaches(bool deleteTextures) {
        if (deleteTextures) {
            for (auto& [_, e] : textures) release(e.at.id);
            for (auto& [_, e] : own) release(e.at.id);
            for (auto& [_, e] : masks) release(e.id);
            for (auto& [_, e] : texts) release(e.at.id);
            for (int& id : pages) release(id);
        }
        textures.clear();
        own.clear();
        masks.clear();
        texts.clear();
        pages.clear();
        atlas.clear();
        white = TexRef{};
    }
    void evictUnused() {
        evictOlderThan(textures, frame, kEvictAfterFrames, [this](auto& e) { release(e.at); });
        evictOlderThan(own, frame, kEvictAfterFrames, [this](auto& e) { release(e.at); });
        evictOlderThan(masks, frame, kEvictAfterFrames, [this](auto& e) { release(e.id); });
        evictOlderThan(texts, frame, kEvictAfterFrames, [this](auto& e) { release(e.at); });
    }

    bool placeOnAtlas(int w, int h, AtlasPacker::Slot& slot);
    // Puts a w x h picture (with its border) somewhere: the atlas when `shared` and it fits, else a
    // texture of its own. The caller uploads it.
    bool place(Placed& p, int w, int h, bool shared);
    TexRef spriteTexture(const engine::Sprite& sprite, bool shared);
    int maskTexture(const engine::DrawItem& item);
    const TextEntry* textTexture(uint64_t key, const std::string& text, int pixelSize, int wrap,
                                 engine::TextAlign align);

    void emit(int texture, int mask, const Vertex* v, int count);
    void drawPolygon(const TexRef& texture, int mask, const Vec2 q[4], const Vec2* uv, int count, Rgba color,
                     bool flipX, bool flipY);
    void drawRect(float x, float y, float w, float h, Rgba color);
    void drawItem(const engine::World& world, const engine::DrawItem& item);
    void drawText(const engine::DrawItem& item);
    void drawLabel(uint64_t key, const std::string& text, float pixelSize, float x, float y, float w, float h,
                   Rgba color);
    void drawGui(engine::World& world);
    void drawToasts(engine::World& world);
};

// ---- textures ---------------------------------------------------------------------------------

bool Renderer::State::placeOnAtlas(int w, int h, AtlasPacker::Slot& slot) {
    if (!atlas.place(w, h, slot)) return false;
    while (static_cast<int>(pages.size()) <= slot.page) {
        const int id = spotless_gl_texture_new();
        if (id <= 0) {
            atlas.release(slot);
            slot = AtlasPacker::Slot{};
            return false;
        }
        spotless_gl_texture_image(id, 0, atlas.pageSize(), atlas.pageSize(), nullptr);
        pages.push_back(id);
    }
    return true;
}

bool Renderer::State::place(Placed& p, int w, int h, bool shared) {
    const bool fits = shared && w + 2 <= kAtlasLargest && h + 2 <= kAtlasLargest;
    // Kept where it is when it is the same size and kind of place.
    if (p.slot.page >= 0 && fits && p.slot.w == w + 2 && p.slot.h == h + 2) return true;
    if (p.id > 0 && !fits) return true;
    release(p);
    if (fits && placeOnAtlas(w + 2, h + 2, p.slot)) {
        const float size = static_cast<float>(atlas.pageSize());
        p.ref = TexRef{pages[static_cast<size_t>(p.slot.page)],
                       (p.slot.x + 1) / size,
                       (p.slot.y + 1) / size,
                       (p.slot.x + 1 + w) / size,
                       (p.slot.y + 1 + h) / size,
                       w,
                       h};
        return true;
    }
    p.id = spotless_gl_texture_new();
    if (p.id <= 0) return false;
    p.ref = TexRef{p.id, 0, 0, 1, 1, w, h};
    return true;
}

TexRef Renderer::State::spriteTexture(const engine::Sprite& sprite, bool shared) {
    if (!sprite.hasPixels()) return white;
    auto& cache = shared ? textures : own;
    TextureEntry& e = cache[&sprite];
    e.lastFrame = frame;
    const bool placed = e.at.id > 0 || e.at.slot.page >= 0;
    if (placed && e.width == sprite.width && e.height == sprite.height && e.revision == sprite.revision)
        return e.at.ref;
    const uint8_t* pixels = sprite.pixels();
    if (!pixels || !place(e.at, sprite.width, sprite.height, shared)) {
        if (pixels) engine::logError("Renderer: cannot make a texture for sprite '" + sprite.name + "'");
        release(e.at);
        cache.erase(&sprite);
        return white;
    }
    const int w = sprite.width, h = sprite.height;
    if (e.at.slot.page >= 0) {
        // The picture with a border of its own edge pixels, as clamping to the edge would read.
        const int bw = w + 2, bh = h + 2;
        scratch.resize(static_cast<size_t>(bw) * bh * 4);
        for (int y = 0; y < bh; ++y) {
            const int sy = std::clamp(y - 1, 0, h - 1);
            const uint8_t* row = pixels + static_cast<size_t>(sy) * w * 4;
            uint8_t* out = scratch.data() + static_cast<size_t>(y) * bw * 4;
            std::copy_n(row, 4, out);
            std::copy_n(row, static_cast<size_t>(w) * 4, out + 4);
            std::copy_n(row + static_cast<size_t>(w - 1) * 4, 4, out + static_cast<size_t>(w + 1) * 4);
        }
        spotless_gl_texture_sub(e.at.ref.id, 0, e.at.slot.x, e.at.slot.y, bw, bh, scratch.data());
    } else {
        spotless_gl_texture_image(e.at.id, 0, w, h, pixels);
    }
    e.width = w;
    e.height = h;
    e.revision = sprite.revision;
    // The texture holds the picture now; hit tests and erase layers need only the alpha (the
    // mask is applied when drawing, not to the pixels).
    const_cast<engine::Sprite&>(sprite).keepAlphaOnly();
    return e.at.ref;
}

int Renderer::State::maskTexture(const engine::DrawItem& item) {
    const int w = item.maskWidth, h = item.maskHeight;
    MaskEntry& e = masks[item.source];
    e.lastFrame = frame;
    const bool same = e.id > 0 && e.cells == item.mask && e.width == w && e.height == h;
    if (same && e.revision == item.maskRevision) return e.id;
    const int* d = item.maskDirty;
    if (same && e.revision + 1 == item.maskRevision) {
        // Only the cells that changed since the revision on screen.
        const int x0 = std::clamp(d[0], 0, w), y0 = std::clamp(d[1], 0, h);
        const int x1 = std::clamp(d[2], x0, w), y1 = std::clamp(d[3], y0, h);
        if (x1 > x0 && y1 > y0) {
            const int rw = x1 - x0, rh = y1 - y0;
            const uint8_t* src = item.mask + static_cast<size_t>(y0) * w + x0;
            if (rw == w) {
                spotless_gl_texture_sub(e.id, 1, 0, y0, w, rh, src);
            } else {
                scratch.resize(static_cast<size_t>(rw) * rh);
                for (int y = 0; y < rh; ++y)
                    std::copy_n(src + static_cast<size_t>(y) * w, rw, scratch.data() + static_cast<size_t>(y) * rw);
                spotless_gl_texture_sub(e.id, 1, x0, y0, rw, rh, scratch.data());
            }
        }
        e.revision = item.maskRevision;
        return e.id;
    }
    if (e.id <= 0) e.id = spotless_gl_texture_new();
    if (e.id <= 0) {
        masks.erase(item.source);
        return 0;
    }
    spotless_gl_texture_image(e.id, 1, w, h, item.mask);
    e.cells = item.mask;
    e.width = w;
    e.height = h;
    e.revision = item.maskRevision;
    return e.id;
}

const Renderer::State::TextEntry* Renderer::State::textTexture(uint64_t key, const std::string& text, int pixelSize,
                                                               int wrap, engine::TextAlign align) {
    TextEntry& e = texts[key];
    e.lastFrame = frame;
    const int a = static_cast<int>(align);
    if (e.tried && e.text == text && e.pixelSize == pixelSize && e.wrap == wrap && e.align == a)
        return e.width > 0 ? &e : nullptr;
    e.tried = true;
    e.text = text;
    e.pixelSize = pixelSize;
    e.wrap = wrap;
    e.align = a;
    e.width = e.height = 0;
    if (text.empty()) return nullptr;
    // The page lays lines out as the desktop's font library does: greedy wrapping at spaces,
    // lines aligned in a box as wide as the wrap width when there are several. Its picture has
    // a clear border of one pixel.
    const int side = align == engine::TextAlign::Left ? 0 : align == engine::TextAlign::Right ? 2 : 1;
    int size[2] = {0, 0};
    if (!spotless_gl_text_layout(text.c_str(), std::clamp(pixelSize, 4, 512), std::max(wrap, 0), side, size))
        return nullptr;
    const int w = size[0], h = size[1];
    if (w <= 0 || h <= 0 || !place(e.at, w, h, true)) return nullptr;
    if (e.at.slot.page >= 0) {
        spotless_gl_text_upload(e.at.ref.id, e.at.slot.x, e.at.slot.y);
    } else {
        spotless_gl_text_upload(e.at.id, -1, -1);
        // The picture's own texture holds the border too.
        e.at.ref = TexRef{e.at.id, 1.0f / (w + 2), 1.0f / (h + 2), (w + 1.0f) / (w + 2), (h + 1.0f) / (h + 2), w, h};
    }
    e.width = w;
    e.height = h;
    return &e;
}

// ---- primitives -------------------------------------------------------------------------------

void Renderer::State::emit(int texture, int mask, const Vertex* v, int count) {
    const int first = static_cast<int>(vertices.size());
    // A fan around the first point (fill polygons are star-shaped around it).
    for (int i = 1; i + 1 < count; ++i) {
        vertices.push_back(v[0]);
        vertices.push_back(v[i]);
        vertices.push_back(v[i + 1]);
    }
    const int added = static_cast<int>(vertices.size()) - first;
    if (added == 0) return;
    const int32_t w = whole ? 1 : 0;
    if (!batches.empty() && batches.back().texture == texture && batches.back().mask == mask &&
        batches.back().whole == w)
        batches.back().count += added;
    else
        batches.push_back(Batch{texture, mask, first, added, w});
}

void Renderer::State::drawPolygon(const TexRef& texture, int mask, const Vec2 q[4], const Vec2* uv, int count,
                                  Rgba color, bool flipX, bool flipY) {
    if (count < 3 || color.a == 0) return;
    Vertex v[kMaxFillPoints];
    for (int i = 0; i < count; ++i) {
        const Vec2 p = q[0] + (q[1] - q[0]) * uv[i].x + (q[3] - q[0]) * uv[i].y;
        const float tu = flipX ? 1 - uv[i].x : uv[i].x;
        const float tv = flipY ? uv[i].y : 1 - uv[i].y;  // texture rows run top-down
        v[i] = Vertex{p.x, p.y, texture.u(tu), texture.v(tv), color};
    }
    // A rectangle standing upright on the output (or turned a quarter) lands on whole pixels,
    // as the desktop's copies do: a picture drawn at its own size is then copied texel for pixel,
    // not smeared across two.
    const bool upright =
        nearly(q[0].y, q[1].y) && nearly(q[0].x, q[3].x) && nearly(q[2].x, q[1].x) && nearly(q[2].y, q[3].y);
    const bool transposed =
        nearly(q[0].x, q[1].x) && nearly(q[0].y, q[3].y) && nearly(q[2].x, q[3].x) && nearly(q[2].y, q[1].y);
    if (count == 4 && axisAlignedUv(uv) && (upright || transposed)) {
        float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
        for (int i = 1; i < 4; ++i) {
            minX = std::min(minX, v[i].x);
            maxX = std::max(maxX, v[i].x);
            minY = std::min(minY, v[i].y);
            maxY = std::max(maxY, v[i].y);
        }
        if (!(maxX - minX > 0) || !(maxY - minY > 0)) return;
        // Where the desktop puts them: plain fills and pictures at their own size start on the
        // pixel their edge lies in, scaled pictures on the nearest one; at least one pixel, so a
        // thin line or a small particle does not vanish.
        const float dw = maxX - minX, dh = maxY - minY;
        const bool plain = texture.w == 0;
        const bool ownSize = upright && std::lround(dw) == texture.w && std::lround(dh) == texture.h;
        float x0 = 0, y0 = 0, w = 0, h = 0;
        if (plain || ownSize) {
            x0 = std::trunc(minX);
            y0 = std::trunc(minY);
            w = plain ? std::trunc(dw) : static_cast<float>(texture.w);
            h = plain ? std::trunc(dh) : static_cast<float>(texture.h);
        } else {
            x0 = std::round(minX);
            y0 = std::round(minY);
            w = std::round(dw);
            h = std::round(dh);
        }
        const float x1 = x0 + std::max(1.0f, w), y1 = y0 + std::max(1.0f, h);
        const float midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
        for (int i = 0; i < 4; ++i) {
            v[i].x = v[i].x < midX ? x0 : x1;
            v[i].y = v[i].y < midY ? y0 : y1;
        }
    }
    emit(texture.id, mask, v, count);
}

void Renderer::State::drawRect(float x, float y, float w, float h, Rgba color) {
    if (color.a == 0 || !(w > 0) || !(h > 0)) return;
    const Vec2 q[4] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
    static constexpr Vec2 full[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    drawPolygon(white, 0, q, full, 4, color, false, false);
}

// ---- items ------------------------------------------------------------------------------------

void Renderer::State::drawItem(const engine::World& w, const engine::DrawItem& item) {
    if (item.kind == engine::DrawKind::Text) {
        drawText(item);
        return;
    }
    const engine::Camera& cam = w.camera();
    Vec2 q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = item.space == engine::DrawSpace::World ? box.worldToOutput(cam, item.corners[i])
                                                      : box.canvasToOutput(item.corners[i]);
    Vec2 uv[kMaxFillPoints];
    const int n = item.kind == engine::DrawKind::Image ? fillPolygon(item.imageType, item.fillMethod, item.fillOrigin,
                                                                     item.fillAmount, item.fillClockwise, uv)
                                                       : fillPolygon(engine::ImageType::Simple, {}, 0, 1, true, uv);
    if (n == 0) return;
    // An erase layer: its picture (or, without one, white) through the coverage mask, which is
    // read with the picture's own texture coordinates.
    const int mask = item.mask && item.maskWidth > 0 && item.maskHeight > 0 ? maskTexture(item) : 0;
    TexRef texture = white;
    if (item.sprite && item.sprite->hasPixels())
        texture = spriteTexture(*item.sprite, mask == 0);
    else if (mask)
        texture = TexRef{kWhite, 0, 0, 1, 1};  // the white pixel across, so the mask is read across
    drawPolygon(texture, mask, q, uv, n, toRgba(item.color), item.flipX, item.flipY);
}

void Renderer::State::drawText(const engine::DrawItem& item) {
    LabelLayout layout;
    if (!layoutLabel(box, item, layout)) return;
    const TextEntry* t = textTexture(reinterpret_cast<uintptr_t>(item.source), *item.text, layout.pixelSize,
                                     static_cast<int>(layout.baseW), item.alignment);
    if (!t) return;
    Vec2 tq[4];
    placeLabel(layout, item.alignment, static_cast<float>(t->width), static_cast<float>(t->height), tq);
    static constexpr Vec2 full[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    drawPolygon(t->at.ref, 0, tq, full, 4, toRgba(item.color), false, false);
}

void Renderer::State::drawLabel(uint64_t key, const std::string& text, float pixelSize, float x, float y, float w,
                                float h, Rgba color) {
    const TextEntry* t = textTexture(key, text, std::max(1, static_cast<int>(std::lround(pixelSize))),
                                     static_cast<int>(w), engine::TextAlign::Center);
    if (!t) return;
    const float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
    const float left = x + (w - tw) / 2, top = y + (h - th) / 2;
    const Vec2 q[4] = {{left, top + th}, {left + tw, top + th}, {left + tw, top}, {left, top}};
    static constexpr Vec2 full[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    drawPolygon(t->at.ref, 0, q, full, 4, color, false, false);
}

void Renderer::State::drawGui(engine::World& w) {
    const auto& items = w.gui().items();
    const engine::Camera& cam = w.camera();
    uint64_t i = 0;
    for (const engine::GuiItem& g : items) {
        ++i;
        if (g.color.a <= 0) continue;
        const Vec2 a = box.logicalToOutput(cam, {g.rect.x, g.rect.y});
        const Vec2 b = box.logicalToOutput(cam, {g.rect.x + g.rect.w, g.rect.y + g.rect.h});
        // A dark, translucent box tinted by the control's colour, with a light label.
        const engine::Color c = g.color;
        drawRect(a.x, a.y, b.x - a.x, b.y - a.y, toRgba({0.25f * c.r, 0.25f * c.g, 0.25f * c.b, 0.8f * c.a}));
        drawLabel(kGuiKey | i, g.label, std::min((b.y - a.y) * 0.5f, 40.0f * box.pixelsPerCanvasUnit() * 1.2f), a.x,
                  a.y, b.x - a.x, b.y - a.y, toRgba({c.r, c.g, c.b, c.a}));
    }
}

void Renderer::State::drawToasts(engine::World& w) {
    const auto toasts = w.host().visibleToasts();
    if (toasts.empty()) return;
    const float k = box.pixelsPerCanvasUnit();
    const float textPx = 40 * k;
    float bottom = box.y + box.h * 0.88f;
    for (auto it = toasts.rbegin(); it != toasts.rend(); ++it) {
        // Fades out over its last third of a second, like the system's.
        const float alpha = static_cast<float>(std::clamp(it->remaining / 0.3, 0.0, 1.0));
        const TextEntry* t = textTexture(kToastKey | (it->id & (kToastKey - 1)), it->text,
                                         std::max(1, static_cast<int>(std::lround(textPx))),
                                         static_cast<int>(box.w * 0.8f), engine::TextAlign::Center);
        const float tw = t ? static_cast<float>(t->width) : box.w * 0.3f;
        const float th = t ? static_cast<float>(t->height) : textPx;
        const float padX = 36 * k, padY = 20 * k;
        const float bx = box.x + (box.w - tw) / 2 - padX, by = bottom - th - 2 * padY;
        drawRect(bx, by, tw + 2 * padX, th + 2 * padY, toRgba({0.2f, 0.2f, 0.2f, 0.85f * alpha}));
        if (t) {
            const float l = bx + padX, top = by + padY;
            const Vec2 q[4] = {{l, top + th}, {l + tw, top + th}, {l + tw, top}, {l, top}};
            static constexpr Vec2 full[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            drawPolygon(t->at.ref, 0, q, full, 4, Rgba{255, 255, 255, unit(alpha)}, false, false);
        }
        bottom = by - 16 * k;
    }
}

// ---- frame ------------------------------------------------------------------------------------

Renderer::Renderer() : state_(new State) {
    state_->vertices.reserve(1024);
    state_->batches.reserve(64);
}

Renderer::~Renderer() {
    state_->dropCaches(true);
    delete state_;
}

uint64_t Renderer::frameSignature(engine::World& world, const engine::DrawList& list, int outW, int outH) const {
    // A context that was lost and restored must be drawn again whatever the list says.
    return frameDigest(world, list, outW, outH, static_cast<uint64_t>(spotless_gl_generation()));
}

void Renderer::drawFrame(engine::World& world, const engine::DrawList& list, int outW, int outH) {
    State& s = *state_;
    const double startedMs = emscripten_get_now();
    // A lost and restored context has none of the textures: everything is uploaded again.
    const int generation = spotless_gl_generation();
    if (generation != s.generation) {
        s.dropCaches(false);
        s.generation = generation;
    }
    if (s.world != &world) {
        s.dropCaches(true);
        s.world = &world;
    }
    s.startAtlas();
    ++s.frame;
    s.box = letterbox(outW, outH);
    // The world lays its ads out on the screen it is drawn on.
    Letterbox::fitCamera(world.camera(), outW, outH);
    s.vertices.clear();
    s.batches.clear();
    // Bars black, the view in the camera's background colour.
    Rgba bg = toRgba(world.camera().backgroundColor);
    bg.a = 255;
    const Letterbox& box = s.box;
    const bool bars = box.x >= 0.5f || box.y >= 0.5f || box.w < outW - 0.5f || box.h < outH - 0.5f;
    const int clear = bars ? 0 : (bg.r << 16) | (bg.g << 8) | bg.b;
    if (bars) s.drawRect(box.x, box.y, box.w, box.h, bg);
    for (size_t i = 0; i < list.items.size(); ++i) {
        // Banners and the other ad windows may lie in the bars.
        s.whole = Letterbox::reachesBars(list, i);
        s.drawItem(world, list.items[i]);
    }
    s.whole = false;
    s.drawGui(world);
    s.drawToasts(world);
    // Nothing outside the box but the ad windows: items that stick out of the view are cut at its
    // edges.
    spotless_gl_frame(outW, outH, clear, static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)),
                      static_cast<int>(std::lround(box.w)), static_cast<int>(std::lround(box.h)), s.vertices.data(),
                      static_cast<int>(s.vertices.size()), s.batches.data(), static_cast<int>(s.batches.size()),
                      startedMs);
    if (s.frame % 30 == 0) s.evictUnused();
}

}  // namespace backends::web
