/*
 * Holds the state of one sorting item that Draggable and BoxManager share, and keeps the item
 * within its limits each frame.
 */
#include "game/components/items.hpp"

#include "engine/render/render.hpp"

float Items::ClampValue(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

engine::SpriteRenderer* Items::sprite() const { return gameObject().getComponent<engine::SpriteRenderer>(); }

void Items::start() {
    originalRotation = transform().eulerAngles();
    // BoxManager puts this order back when a counted item leaves its box.
    if (auto* sp = sprite()) spLayer = sp->sortingOrder;
}

void Items::update() {
    const engine::Vec3 p = transform().position();
    const engine::Vec3 clamped{ClampValue(p.x, minX, maxX), ClampValue(p.y, minY, maxY), p.z};
    if (!(clamped == p)) transform().setPosition(clamped);
}

void Items::PlacesObj() { _placed = true; }
