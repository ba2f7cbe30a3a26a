#pragma once
// The rendering model: what is drawn, without a drawing backend. World sprites are drawn in
// sorting order; the user interface is laid out on a 1080x1920 canvas (see ui.hpp).
// (Sprite asset loading and the draw list are completed by the rendering module.)
#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/reflection.hpp"

namespace engine {

// A sprite asset: a picture with its pixel size, pixels-per-unit and pivot (0..1 from the
// bottom-left). `alpha` holds one byte per pixel, row 0 at the top, when the picture was loaded
// (erase surfaces read it); `rgba` likewise for backends.
class Sprite : public Asset {
public:
    int width = 0;
    int height = 0;
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};
    std::string path;                // source file, if any
    std::vector<uint8_t> rgba;       // width*height*4, may be empty
    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
    // Alpha at pixel (x, y), y = 0 at the top; 255 when no pixels are loaded.
    uint8_t alphaAt(int x, int y) const;
};

class SpriteRenderer : public Component {
public:
    Sprite* sprite = nullptr;
    Color color{};
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    // World-space rectangle of the drawn sprite before rotation (centre offset by the pivot).
    Vec2 size() const { return sprite ? sprite->worldSize() : Vec2{1, 1}; }
};

}  // namespace engine
