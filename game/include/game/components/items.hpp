#pragma once
// A loose item of the sorting board: its flags (held, released inside a box, lying in its own
// box) and the values it returns to. It keeps itself inside its bounds every frame.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "game/components/i_draggable.hpp"

namespace engine {
class SpriteRenderer;
}

class Items : public engine::Component, public IDraggable {
public:
    bool _placed = false;             // released inside a box and may be snapped
    bool _inBox = false;              // lies inside its assigned box
    bool _drag = false;               // being dragged
    engine::Vec3 originalRotation{};  // Euler degrees, taken on start
    float setScale = 1;               // uniform scale while dragged
    int spLayer = 0;                  // the sprite's own sorting order, taken on start
    int sortLy = 0;                   // sorting order once placed, for boxes that use it
    float minX = -3.3f, maxX = 3.3f;
    float minY = -5.0f, maxY = 6.0f;

    void start() override;
    void update() override;

    void PlacesObj();

    static float ClampValue(float value, float min, float max);

    engine::SpriteRenderer* sprite() const;
};
