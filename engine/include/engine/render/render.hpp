#pragma once
// The rendering model: what is drawn, without a drawing backend. World sprites are drawn in
// sorting order, then farther z first, then creation order; the user interface is laid out on a
// 1080x1920 canvas above the world (ui.hpp). Backends and screenshots consume the draw list
// (draw_list.hpp).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/component.hpp"
#include "engine/core/asset.hpp"

namespace engine {

// A sprite asset: a picture with its pixel size, pixels-per-unit and pivot (0..1 from the
// bottom-left). `rgba` holds four bytes per pixel, row 0 at the top, when the picture was loaded;
// erase surfaces read its alpha, backends upload it.
class Sprite : public Asset {
public:
    int width = 0;
    int height = 0;
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};
    std::string path;           // source file, if any
    std::vector<uint8_t> rgba;  // width*height*4, may be empty
    // Bumped whenever the pixels change so backends know to re-upload.
    uint32_t revision = 0;

    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
    bool hasPixels() const { return !rgba.empty() && rgba.size() == static_cast<size_t>(width) * height * 4; }
    // Alpha at pixel (x, y), y = 0 at the top; 255 when no pixels are loaded, 0 outside.
    uint8_t alphaAt(int x, int y) const;
    // Colour at pixel (x, y), components 0..1; white when no pixels are loaded.
    Color pixelAt(int x, int y) const;

    // A solid sprite of the given size (pixels), every pixel `fill`.
    static Sprite solid(std::string name, int width, int height, Color fill = {});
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

}  // namespace engine
