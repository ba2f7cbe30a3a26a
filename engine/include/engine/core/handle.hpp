#pragma once
#include <cstdint>

namespace engine {

// A weak reference to a scene object: a slot in the world's object table plus the generation the
// slot had when the object was created. Once the object is destroyed the slot's generation moves
// on and the handle resolves to nothing, so tweens, routines and delayed calls never dangle.
struct ObjectRef {
    uint32_t slot = UINT32_MAX;
    uint32_t generation = 0;
    bool valid() const { return slot != UINT32_MAX; }
    bool operator==(const ObjectRef&) const = default;
};

}  // namespace engine
