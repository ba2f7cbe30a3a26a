#pragma once
// The sorting board's one finger: on a press it picks the top-most item under the pointer, drags
// it, and drops it on release. Nothing is picked up while the level is halted or when the user
// interface took the press (a button over an item, an ad's screen), and a held item is not dropped
// while the level is halted either; it stays under the finger until the level goes on. An item let
// go outside its box under the level's buttons and labels, or where a banner can be, slides back
// into the open.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/process.hpp"
#include "game/components/keep_clear.hpp"

namespace engine {
class Collider;
class SpriteRenderer;
struct Camera;
}  // namespace engine

class Items;

class Draggable : public engine::Component {
public:
    // The last sorting order handed out, shared by every item of the app instance, so the item
    // picked last lies on top of all the others.
    static inline engine::ProcessStatic<int> currentSortingOrder{"Draggable.currentSortingOrder", 2};

    engine::Vec3 offset{};
    bool isDragging = false;
    engine::GameObject* draggedObject = nullptr;
    engine::Camera* mainCamera = nullptr;  // taken on start from the board's container
    engine::SpriteRenderer* objectRenderer = nullptr;
    engine::Vec3 originalRotation{};
    float scaleSiz = 1;
    float minX = -3.3f, maxX = 3.3f;
    float minY = -5.0f, maxY = 6.0f;

    void start() override;
    void update() override;

    // Among the hits whose object has a sprite renderer, the object with the highest sorting
    // order (the earlier hit on a tie); null when none has one.
    static engine::GameObject* GetTopmostObject(const std::vector<engine::Collider*>& hits);
    void StartDrag();
    void EndDrag();

    static float ClampValue(float value, float min, float max);

private:
    engine::Camera& camera();
    engine::Vec3 pointerWorld();
    // The held item's Items, or null (and the hold forgotten) when it has gone away.
    Items* heldItem();
    // Where an item may come to rest: inside the board's bounds and its own.
    tools::PlayArea restArea(const Items& item) const;

    std::vector<engine::Collider*> hits_;  // reused: a press queries every collider under it
    engine::ObjectRef draggedRef_;
};
