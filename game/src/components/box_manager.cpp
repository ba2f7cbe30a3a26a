/*
 * Fills one box: trigger contacts snap each item onto the slot it is assigned to, and the box
 * counts the distinct items put down. A contact runs onTriggerStay, then ListCheck, then
 * CheckStatus, which reports a full box to BoxContainer; onTriggerExit takes that back. The item's
 * `_drag` and `_inBox` flags are shared with Draggable, so physics and dragging agree on when an
 * item is down. The codec at the end reads and writes the slots as JSON.
 */
#include "game/components/box_manager.hpp"

#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/components/box_container.hpp"
#include "game/components/items.hpp"

void BoxManager::start() {
    boxCol = gameObject().getComponent<engine::BoxCollider>();
    if (boxCol) boxCol->setEnabled(true);
    SetDisplacedPosition();
}

void BoxManager::SetDisplacedPosition() {
    for (const Slot& slot : slots)
        if (slot.displacePosition && slot.assignedObject)
            slot.displacePosition->transform().setEulerAngles(slot.assignedObject->transform().eulerAngles());
}

void BoxManager::onTriggerStay(engine::Collider& other) {
    engine::GameObject& obj = other.gameObject();
    auto* item = obj.getComponent<Items>();
    if (!item) return;  // only sorting items are snapped and counted
    for (const Slot& slot : slots) {
        item->_placed = true;
        // Slots match by object identity, so an item assigned to another box is never snapped or
        // counted here.
        if (&obj != slot.assignedObject) continue;
        if (slot.placePosition) {
            const engine::Transform& place = slot.placePosition->transform();
            obj.transform().setPosition(place.position());
            obj.transform().setEulerAngles(place.eulerAngles());
        }
        // Contacts repeat while the item stays, so this is tried again each time; the attempts
        // made during a drag are turned away inside.
        ListCheck(&obj);
        item->_placed = false;
        // Draggable::EndDrag reads this: an item in its box is left where it was snapped, while
        // one outside is turned back and slid clear of the interface.
        item->_inBox = true;
        break;
    }
}

void BoxManager::ListCheck(engine::GameObject* obj) {
    if (!obj) return;
    auto* item = obj->getComponent<Items>();
    // A held item may already sit on its slot but does not count yet. EndDrag clears `_drag`, and
    // the next contact gets past this line.
    if (!item || item->_drag) return;
    if (auto* sp = item->sprite()) sp->sortingOrder = layerCh ? item->sortLy : 1;
    // Keeps `placedObj` free of duplicates. Without it, repeated contacts from one item would
    // replay the sound and push the size up to the slot count.
    if (std::find(placedObj.begin(), placedObj.end(), obj) != placedObj.end()) return;
    placedObj.push_back(obj);
    CheckStatus();
}

void BoxManager::CheckStatus() {
    BoxContainer* box = BoxContainer::instance;
    if (box && box->right) box->right->play();
    if (placedObj.size() == slots.size()) {
        // Remembers that this box is included in `fixedBox`, so that an exit takes back exactly
        // one. With two slots, the first item gives size 1 and nothing happens; the second gives 2
        // and reports the box.
        _sot = true;
        if (box) box->FinalStatus();
    }
}

void BoxManager::onTriggerExit(engine::Collider& other) {
    engine::GameObject& obj = other.gameObject();
    auto* item = obj.getComponent<Items>();
    if (!item) return;
    // Only an item that was counted gets its own sorting order back and can reopen the box; one
    // that merely passed through just loses `_inBox`.
    if (auto it = std::find(placedObj.begin(), placedObj.end(), &obj); it != placedObj.end()) {
        if (auto* sp = item->sprite()) sp->sortingOrder = item->spLayer;
        placedObj.erase(it);
        if (_sot) {
            if (BoxContainer* box = BoxContainer::instance) box->fixedBox -= 1;
            _sot = false;
        }
        item->_placed = false;
    }
    item->_inBox = false;
}

namespace engine {

void FieldCodec<BoxManager::Slot>::read(BoxManager::Slot& v, const json& j, const FieldContext& ctx) {
    if (!j.is_object())
        throw FieldError("expected a slot {placePosition, displacePosition, assignedObject}, got " + j.dump());
    // Built in a local and copied at the end, so a bad key or reference throws with `v` unchanged.
    // Keys left out keep the slot's defaults.
    BoxManager::Slot slot;
    for (const auto& [key, value] : j.items()) {
        GameObject** target = key == "placePosition"      ? &slot.placePosition
                              : key == "displacePosition" ? &slot.displacePosition
                              : key == "assignedObject"   ? &slot.assignedObject
                                                          : nullptr;
        if (!target)
            throw FieldError("unknown slot field \"" + key +
                             "\" (known: assignedObject, displacePosition, placePosition)");
        try {
            *target = readObjectRef(value, ctx);
        } catch (const FieldError& e) {
            // Puts the key in front of the message, so the error says which of the three
            // references failed.
            throw FieldError(key + ": " + e.what());
        }
    }
    v = slot;
}

json FieldCodec<BoxManager::Slot>::write(const BoxManager::Slot& v) {
    return json{{"placePosition", writeObjectRef(v.placePosition)},
                {"displacePosition", writeObjectRef(v.displacePosition)},
                {"assignedObject", writeObjectRef(v.assignedObject)}};
}

}  // namespace engine
