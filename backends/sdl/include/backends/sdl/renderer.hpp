#pragma once
// Draws a world's frame with an SDL_Renderer: the window's (accelerated or software) or a
// software renderer on a surface (screenshots, tests, benchmarks). What the picture holds and
// where everything lands comes from the shared draw data (backends/common/draw_data.hpp): the
// draw list letterboxed into the output, then the immediate-mode controls and the toasts. This
// renderer keeps a texture for each picture the commands name and draws them with SDL.
//
// Sprite pixels are uploaded once per sprite revision; text labels are rasterised (SDL_ttf) when
// their string or size changes. Drawing a frame allocates nothing once the caches are warm.
//
// With SDL's software renderer the picture is kept in a texture of the output's size and drawn
// again only where the frame's commands differ from the last frame's (dirty_region.hpp; an erase
// layer's rub counts only its changed cells); the output gets a plain copy of it each frame, so
// whatever else is drawn on the output (an overlay) is gone on the next frame. Commands that SDL
// scales, mirrors or rasterises as triangles are drawn whole whenever any of them is, so the
// picture is the one a whole redraw makes, pixel for pixel.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/common/dirty_region.hpp"
#include "backends/common/draw_data.hpp"
#include "backends/common/letterbox.hpp"
#include "engine/input/ui.hpp"
#include "engine/world/draw_list.hpp"

namespace engine {
class World;
class Sprite;
}  // namespace engine

namespace backends::sdl {

// Upload counters, so a test can tell a full re-upload from a partial one.
struct RenderStats {
    uint64_t textureUploads = 0;  // writes of pixels into a texture
    uint64_t uploadedPixels = 0;  // pixels sent by them
    uint64_t textRasterised = 0;  // labels rendered by SDL_ttf
    // Frames of the software renderer drawn whole or only where they differ from the last one,
    // and the pixels drawn again by them.
    uint64_t wholeFrames = 0;
    uint64_t partialFrames = 0;
    uint64_t redrawnPixels = 0;
};

class Renderer : private LabelSource {
public:
    // `renderer` is borrowed and must outlive this object.
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears the output and draws the world's current frame (does not present).
    void drawFrame(engine::World& world);
    // The same from a draw list already built for that world.
    void drawFrame(engine::World& world, const engine::DrawList& list);

    // A digest of everything drawFrame would put on the output for this list (items, their
    // pixels' revisions, masks, texts, controls, toasts, camera, output size): equal digests
    // draw equal pictures, so a window can skip drawing and presenting an unchanged frame.
    uint64_t frameSignature(engine::World& world, const engine::DrawList& list) const;

    // The next frame is drawn whole, not only where it differs from the last.
    void redrawAll();

    // The letterbox of the current output size.
    Letterbox letterbox() const;
    const RenderStats& stats() const { return stats_; }
    // Bytes of picture held in textures now (sprites, erase layers, scaled and turned copies,
    // labels), four a pixel.
    size_t textureBytes() const;
    // True when a font was found (texts are skipped otherwise, with one warning).
    bool hasFont() const { return !fontPath_.empty(); }
    SDL_Renderer* sdl() const { return renderer_; }

    // The font file used for labels: $SPOTLESS_FONT, else DejaVu Sans from fonts-dejavu-core.
    static std::string findFont();

private:
    struct TextureEntry {
        SDL_Texture* texture = nullptr;  // null while parked
        uint32_t revision = 0;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
        // Parked: the only copy drawn of the picture, at its drawn size, kept in place of the
        // full-size texture (see parkIfScaledOnly).
        SDL_Texture* parked = nullptr;
        uint64_t unparkedAt = 0;
    };
    struct TextEntry {
        std::string text;
        int pixelSize = 0;
        int wrap = 0;
        int align = 0;
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };

    struct MaskedEntry {
        SDL_Texture* texture = nullptr;
        const engine::Sprite* sprite = nullptr;
        uint32_t spriteRevision = 0;
        uint32_t maskRevision = 0;
        int width = 0, height = 0, maskWidth = 0, maskHeight = 0;
        uint64_t lastFrame = 0;
    };

    // SDL's software renderer makes (and clears) temporary surfaces for every scaled, blended
    // copy. There, a texture drawn at another size is scaled once into a copy of the drawn size,
    // which later frames blit 1:1.
    struct ScaledKey {
        SDL_Texture* source;
        int sx, sy, sw, sh, w, h;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledKeyHash {
        size_t operator()(const ScaledKey& k) const;
    };
    struct ScaledEntry {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        uint64_t lastFrame = 0;
    };
    SDL_Texture* scaledCopy(SDL_Texture* source, const SDL_Rect& src, int w, int h);
    // Drawing `source` into the cleared texture `cache` (false when it cannot be drawn into),
    // then back to `previous`.
    bool beginCopyInto(SDL_Texture* cache, SDL_Texture* source, SDL_Texture*& previous);
    void endCopyInto(SDL_Texture* source, SDL_Texture* previous);
    // The same for turned quads: the picture drawn once into a texture of its bounding box.
    // The key is the quad's shape (its edge vectors in 1/8 pixels) and flips.
    struct TurnedKey {
        SDL_Texture* source;
        int ex, ey, fx, fy;
        int flips;
        bool operator==(const TurnedKey&) const = default;
    };
    struct TurnedKeyHash {
        size_t operator()(const TurnedKey& k) const;
    };
    struct TurnedEntry {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        uint64_t lastFrame = 0;
        int w = 0, h = 0;
        float offX = 0, offY = 0;  // where the quad's first corner lies in the texture
    };
    bool drawTurned(SDL_Texture* texture, const engine::Vec2 q[4], SDL_Color color, bool flipX, bool flipY);
    // The one place textures are made and released.
    SDL_Texture* createTexture(int access, int w, int h);
    SDL_Texture* createTexture(SDL_Surface* surface);
    void destroyTexture(SDL_Texture* texture);
    void changed(SDL_Texture* texture) { versions_[texture] = ++lastVersion_; }
    // Copies a texture with the given modulation; pictures without any transparency drawn at
    // full alpha are copied without blending, which is several times cheaper in software.
    void copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color color);
    void forget(SDL_Texture* texture);

    SDL_Texture* spriteTexture(const engine::Sprite& sprite);
    // Software rendering draws a picture shown at another size through its scaled copy; a
    // sprite just drawn that way only, at one size, keeps just that copy (parks). drawParked
    // draws a parked sprite's command from the copy when it is drawn exactly so again (the same
    // pixels), else unparks it (the full texture is uploaded again) and answers false.
    void parkIfScaledOnly(TextureEntry& e);
    bool drawParked(const DrawCommand& command);
    void releaseTexture(TextureEntry& e);
    // The sprite of an erase layer with its mask applied, updated from the mask's changed cells.
    SDL_Texture* maskedTexture(const engine::DrawItem& item);
    // Composes `pixels` of the texture; with `colourInTexture` the texture already holds the
    // sprite's colour there (composed before from this revision) and only its alpha is read.
    void composeMasked(SDL_Texture* texture, const engine::DrawItem& item, int width, int height, SDL_Rect pixels,
                       bool colourInTexture);
    SDL_Texture* whiteTexture();
    void upload(SDL_Texture* texture, const engine::Sprite& sprite, const SDL_Rect& rect);
    // Locks `rect` of a streaming texture for writing: its first pixel and the row pitch in words.
    bool lockRect(SDL_Texture* texture, const SDL_Rect& rect, uint32_t*& pixels, int& pitchWords);
    const TextEntry* textTexture(uint64_t key, const std::string& text, int pixelSize, int wrap,
                                 engine::TextAlign align);
    bool label(uint64_t key, const std::string& text, int pixelSize, int wrap, engine::TextAlign align,
               Size& out) override;
    SDL_Texture* labelTexture(uint64_t key) const;

    void draw(const DrawCommand& command);
    // Draws the frame's data over `area` (null: everything, after clearing the output).
    void paint(const SDL_Rect* area);
    void setClip(const SDL_Rect* clip);
    // Back to drawing into `target` after drawing into a cache, with the clip as it was.
    void backTo(SDL_Texture* target);
    uint64_t pictureSignature(const DrawCommand& command) const;
    void touch(const DrawCommand& command);
    void growOverInexact();
    // Adds what an erase layer's rub changed since the revision shown (all of `box` when that is
    // more than one revision behind).
    void maskDamage(const DrawCommand& command, uint32_t shownRevision, const PixelRect& box);
    // The software renderer's own copy of the picture, made anew when the output's size changes.
    SDL_Texture* canvasTexture(int w, int h);
    // Draws the polygon `uv` (0..1 across the quad, v up) of the quad with output corners `q`
    // (bottom-left, bottom-right, top-right, top-left), textured or in plain colour.
    void drawPolygon(SDL_Texture* texture, const engine::Vec2 q[4], const engine::Vec2* uv, int count, SDL_Color color,
                     bool flipX, bool flipY);
    // The three ways drawPolygon draws: a blit of an upright rectangle, a copy turned by a quarter,
    // and triangles for everything else.
    void drawUpright(SDL_Texture* texture, const engine::Vec2 q[4], const engine::Vec2* uv, SDL_Color color, bool flipX,
                     bool flipY);
    void drawQuarterTurned(SDL_Texture* texture, const engine::Vec2 q[4], const engine::Vec2* uv, SDL_Color color,
                           bool flipX, bool flipY);
    void drawTriangles(SDL_Texture* texture, const engine::Vec2 q[4], const engine::Vec2* uv, int count,
                       SDL_Color color, bool flipX, bool flipY);
    void drawRect(SDL_FRect r, SDL_Color color);
    void evictUnused();
    // Releases the large sprite and erase-layer textures that `list` leaves out (of any size
    // with `anySize`: the first frame of a new scene).
    void releaseUndrawnPictures(const engine::DrawList& list, bool anySize);
    void dropCaches();

    SDL_Renderer* renderer_;
    RenderStats stats_;
    uint64_t frame_ = 0;
    const engine::World* world_ = nullptr;  // sprites are keyed by address: caches belong to one world
    int sceneLoads_ = 0;                    // the world's scene loads when the last frame was drawn
    bool software_ = false;

    std::unordered_map<const engine::Sprite*, TextureEntry> textures_;
    std::unordered_map<const engine::Component*, MaskedEntry> masked_;
    std::unordered_map<ScaledKey, ScaledEntry, ScaledKeyHash> scaled_;
    std::unordered_map<TurnedKey, TurnedEntry, TurnedKeyHash> turned_;
    std::unordered_map<SDL_Texture*, uint64_t> versions_;  // new on every upload, never reused
    uint64_t lastVersion_ = 0;
    std::unordered_map<SDL_Texture*, bool> opaque_;       // textures whose every pixel is opaque
    std::unordered_map<SDL_Texture*, uint64_t> drawnAt_;  // the last frame a scaled or turned copy was asked for
    SDL_Texture* white_ = nullptr;
    struct MaskTap {
        int i0 = 0, i1 = 0;  // the two mask columns a picture column reads
        uint32_t t = 0;      // weight of i1, 0..256
    };
    std::vector<MaskTap> columnTaps_;  // per picture column of the rectangle being composed

    // The font file and its sizes opened by SDL_ttf (kept out of this header).
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
    std::string fontPath_;
    std::unordered_map<uint64_t, TextEntry> texts_;
    DrawData data_;

    SDL_Texture* canvas_ = nullptr;
    int canvasW_ = 0, canvasH_ = 0;
    bool wholeNext_ = true;
    uint64_t shownHeader_ = 0;
    std::vector<ShownCommand> shown_, now_;  // the commands the canvas shows, and this frame's
    DirtyRegion dirty_;
    std::vector<uint8_t> exactShown_, exactNow_;   // per command: drawn the same when cut anywhere
    std::vector<uint32_t> masksShown_, masksNow_;  // per command: its erase mask's revision
    bool clipExact_ = true;                        // the command being drawn so far
    SDL_Rect clip_{};
    bool clipOn_ = false;

    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace backends::sdl
