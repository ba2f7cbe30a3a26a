#pragma once
// The rendering model: what is drawn, without a drawing backend. World sprites are drawn in
// sorting order, then farther z first, then creation order; the user interface is laid out on a
// 1080x1920 canvas above the world (ui.hpp). Backends and screenshots consume the draw list
// (draw_list.hpp).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/core/component.hpp"
#include "engine/core/fwd.hpp"
#include "engine/core/math.hpp"

namespace engine {

class Sprite;

// Decodes a file sprite's pixels when they are first needed (the asset library).
class PixelSource {
public:
    virtual ~PixelSource() = default;
    // Fills `sprite.rgba` (or, with `alphaOnly`, just `sprite.alpha`) from sprite.path; false
    // when the file cannot be decoded (logged).
    virtual bool decode(Sprite& sprite, bool alphaOnly) const = 0;
    // Whether sprites that nobody draws keep only their alpha (a run without a picture).
    virtual bool coverageOnly() const = 0;
};

// A sprite asset: a picture with its pixel size, pixels-per-unit and pivot (0..1 from the
// bottom-left). `rgba` holds four bytes per pixel, row 0 at the top, when the picture was loaded;
// erase surfaces read its alpha, backends upload it.
//
// A sprite from a file knows its size at once but decodes its pixels only when they are read
// (pixels(), alphaAt()), so a picture never shown costs nothing. Its pixels may be released
// again (releasePixels(), keepAlphaOnly()); the next read decodes them anew, so pointers to the
// sprite stay valid and nothing ever sees a picture go missing.
class Sprite : public Asset {
public:
    int width = 0;
    int height = 0;
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};
    std::string path;           // source file, if any
    std::vector<uint8_t> rgba;  // width*height*4, may be empty (not decoded yet, or released)
    // Bumped whenever the pixels change so backends know to re-upload.
    uint32_t revision = 0;
    // Decodes `path` on demand (null: the pixels are only what `rgba` holds).
    const PixelSource* source = nullptr;

    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
    // True when the sprite has a picture: pixels in memory, or a file to decode them from.
    bool hasPixels() const { return fullPixels() || (source && !decodeFailed_ && width > 0 && height > 0); }
    // The RGBA bytes, decoded now if need be; null when there is no picture.
    const uint8_t* pixels() const;
    // Alpha at pixel (x, y), y = 0 at the top; 255 when no pixels are loaded, 0 outside.
    uint8_t alphaAt(int x, int y) const;
    // Every pixel's alpha at once, decoded now if need be: pixel (x, y) at
    // [(y * width + x) * stride]. Null when no pixels are loaded (every alpha reads 255).
    const uint8_t* alphaPlane(size_t& stride) const;
    // Colour at pixel (x, y), components 0..1; white when no pixels are loaded.
    Color pixelAt(int x, int y) const;

    // Bytes of pixels held in memory now.
    size_t pixelBytes() const { return rgba.capacity() + alpha_.capacity(); }
    bool pixelsResident() const { return !rgba.empty() || !alpha_.empty(); }
    // Frees the decoded pixels of a file sprite (no-op for others).
    void releasePixels();
    // Keeps only the alpha of a file sprite (hit tests and coverage), freeing the colour.
    void keepAlphaOnly();
    // Used by a PixelSource: the alpha-only form.
    std::vector<uint8_t>& alphaStore() { return alpha_; }

    // A solid sprite of the given size (pixels), every pixel `fill`.
    static Sprite solid(std::string name, int width, int height, Color fill = {});

private:
    bool fullPixels() const { return !rgba.empty() && rgba.size() == static_cast<size_t>(width) * height * 4; }
    // Decodes what is missing: the colour too when `colour`, else at least the alpha.
    void ensureDecoded(bool colour) const;

    std::vector<uint8_t> alpha_;  // width*height, when only the alpha is kept
    mutable bool decodeFailed_ = false;
};

class SpriteRenderer : public Component {
public:
    Sprite* sprite = nullptr;
    Color color{};
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    // World-space size of the drawn sprite before rotation and scale (1x1 without a sprite).
    Vec2 size() const { return sprite ? sprite->worldSize() : Vec2{1, 1}; }
    // The pivot the sprite is drawn around (centre without a sprite).
    Vec2 pivot() const { return sprite ? sprite->pivot : Vec2{0.5f, 0.5f}; }
    // World-space corners (bottom-left, bottom-right, top-right, top-left of the unflipped
    // picture) after the transform's position, rotation and scale.
    void worldCorners(Vec2 out[4]) const;
    // True when a world point lies on the drawn rectangle.
    bool containsWorldPoint(Vec2 p) const;
};

// Sprite renderers for scenes and prefabs (the world registers every room's types).
void registerRenderTypes(TypeRegistry& r);

}  // namespace engine
