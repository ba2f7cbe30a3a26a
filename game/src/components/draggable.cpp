/*
 * Drags sorting items with the pointer, one at a time. A press picks the frontmost sprite under
 * it, StartDrag lifts it, update carries it along, and EndDrag puts it down: shrunk in place
 * inside its box, or turned back and slid into the open outside it. Two flags on the item link
 * this to BoxManager: `_drag`, set here, holds off counting, and `_inBox`, set there, chooses how
 * the drop ends.
 */
#include "game/components/draggable.hpp"

#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/components/box_container.hpp"
#include "game/components/i_draggable.hpp"
#include "game/components/items.hpp"
#include "game/components/keep_clear.hpp"
#include "game/flow/scene_control.hpp"

namespace {
constexpr float kGrabSeconds = 0.08f;
constexpr float kPlacedShrinkSeconds = 0.1f;
constexpr float kRestoreTurnSeconds = 0.1f;

// Looks for the interface on the object's components by cast, so whichever class implements it
// will do; destroyed components do not count.
bool carriesDraggable(const engine::GameObject& o) {
    for (const auto& c : o.components())
        if (dynamic_cast<const IDraggable*>(c.get()) && !c->isDestroyed()) return true;
    return false;
}
}  // namespace

float Draggable::ClampValue(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

engine::Camera& Draggable::camera() { return mainCamera ? *mainCamera : world().camera(); }

engine::Vec3 Draggable::pointerWorld() { return camera().screenToWorld(world().input().pointerPosition(), 0); }

void Draggable::start() {
    // Relies on BoxContainer::awake having run, since that sets both `instance` and the
    // container's default camera.
    if (BoxContainer* box = BoxContainer::instance) mainCamera = box->mainCamera;
    if (!mainCamera) mainCamera = &world().camera();
}

// Resolves the stored ref instead of trusting the raw pointer, because the object can be destroyed
// in the middle of a drag. When it is gone, or has no Items, the drag state is reset and null
// tells the caller to stop.
Items* Draggable::heldItem() {
    engine::GameObject* o = draggedObject ? world().resolve(draggedRef_) : nullptr;
    Items* item = o == draggedObject && o ? o->getComponent<Items>() : nullptr;
    if (!item) {
        isDragging = false;
        draggedObject = nullptr;
        objectRenderer = nullptr;
    }
    return item;
}

engine::GameObject* Draggable::GetTopmostObject(const std::vector<engine::Collider*>& hits) {
    engine::GameObject* best = nullptr;
    int bestOrder = 0;
    for (engine::Collider* hit : hits) {
        engine::GameObject& o = hit->gameObject();
        auto* sp = o.getComponent<engine::SpriteRenderer>();
        if (!sp) continue;
        // A strict comparison, so among equals the first hit wins: orders 3, 7, 7 give the first
        // 7. Hits without a SpriteRenderer are passed over, and the result is null if none has
        // one.
        if (!best || sp->sortingOrder > bestOrder) {
            best = &o;
            bestOrder = sp->sortingOrder;
        }
    }
    return best;
}

void Draggable::update() {
    auto& input = world().input();
    // A press that a button or an ad's screen took (routed before this update) is not a grab.
    if (input.pointerDown() && !SceneControl::gameStatus && !input.pressConsumedByUi()) {
        // A new press during a drag first puts the old item down, so it does not stay marked
        // `_drag` and uncounted.
        if (isDragging) EndDrag();
        const engine::Vec3 p = pointerWorld();
        world().physics().overlapPointAll({p.x, p.y}, hits_);
        if (!hits_.empty()) {
            draggedObject = GetTopmostObject(hits_);
            // Only the frontmost sprite is asked. If it is not draggable, it shields the items
            // behind it and nothing is grabbed.
            if (draggedObject && carriesDraggable(*draggedObject)) {
                draggedRef_ = draggedObject->ref();
                StartDrag();
            } else {
                draggedObject = nullptr;
            }
        }
        // The buffer is reused between presses; emptying it leaves no collider pointers behind
        // that could outlive their objects.
        hits_.clear();
    }
    if (!isDragging) return;
    if (!heldItem()) return;
    engine::Transform& t = draggedObject->transform();
    if (!SceneControl::gameStatus) {
        t.setPosition(pointerWorld() + offset);
        if (input.pointerUp()) {
            EndDrag();
            return;
        }
    }
    // Reached only while an item is held, since a release returns above. With `maxX` 5, a pointer
    // that would put the item at x 7 leaves it at 5.
    const engine::Vec3 p = t.position();
    const engine::Vec3 clamped{ClampValue(p.x, minX, maxX), ClampValue(p.y, minY, maxY), p.z};
    if (!(clamped == p)) t.setPosition(clamped);
}

void Draggable::StartDrag() {
    Items* item = draggedObject ? draggedObject->getComponent<Items>() : nullptr;
    if (!item) {
        draggedObject = nullptr;
        return;
    }
    // Set once the item is known to have Items, which heldItem and EndDrag both need.
    isDragging = true;
    item->_drag = true;
    if (BoxContainer* box = BoxContainer::instance)
        if (box->swip) box->swip->play();
    engine::Transform& t = draggedObject->transform();
    // Keeps the grabbed point under the pointer. An item at x 2 pressed at 2.5 gets an offset of
    // -0.5, so a pointer at 4 puts it at 3.5 instead of jumping to its centre.
    offset = t.position() - pointerWorld();
    objectRenderer = draggedObject->getComponent<engine::SpriteRenderer>();
    if (objectRenderer) {
        // The counter rises with each grab, so the item held now gets a higher order than the one
        // grabbed before it. Once the item is counted in a box, ListCheck replaces this order.
        objectRenderer->sortingOrder = ++currentSortingOrder.get();
    }
    originalRotation = item->originalRotation;
    scaleSiz = item->setScale;
    world().tweens().rotate(t, engine::Vec3{0, 0, 0}, kGrabSeconds);
    world().tweens().scale(t, scaleSiz, kGrabSeconds);
}

// The overlap of both areas: a `minX` of -5 here and -3 on the item gives -3, and a `maxX` of 6
// and 4 gives 4.
tools::PlayArea Draggable::restArea(const Items& item) const {
    // The item keeps itself inside its own bounds too; it rests where both hold.
    return {std::max(minX, item.minX), std::min(maxX, item.maxX), std::max(minY, item.minY), std::min(maxY, item.maxY)};
}

void Draggable::EndDrag() {
    Items* item = heldItem();
    if (item) {
        engine::Transform& t = draggedObject->transform();
        if (item->_inBox) {
            item->_placed = true;
            // Position and rotation stay as BoxManager snapped them; only the grab's enlargement
            // is undone.
            world().tweens().scale(t, 1, kPlacedShrinkSeconds);
        } else {
            // Where a press will take it once it has turned and shrunk back where it was let go:
            // under a button or where a banner can be, it slides back into the open.
            const float scaleNow = t.localScale().x;
            // The box is worked out for the resting pose, before the tweens reach it: an item
            // grown to 1.25 is measured at 1 / 1.25 = 0.8 of its present size. A scale of 0 falls
            // back to 1 to avoid dividing by zero.
            const tools::WorldBox grab = tools::restGrabBounds(*draggedObject, scaleNow != 0 ? 1 / scaleNow : 1,
                                                               originalRotation.z - t.eulerAngles().z);
            world().tweens().rotate(t, originalRotation, kRestoreTurnSeconds);
            world().tweens().scale(t, 1, kGrabSeconds);
            tools::slideClear(world(), *draggedObject, grab, restArea(*item));
            if (BoxContainer* box = BoxContainer::instance)
                if (box->wrong) box->wrong->play();
        }
        // Cleared for both endings; from here on BoxManager may count the item at its next
        // contact.
        item->_drag = false;
    }
    // Runs even when the item vanished during the drag, so the next press starts from a clean
    // state.
    isDragging = false;
    draggedObject = nullptr;
    objectRenderer = nullptr;
}
