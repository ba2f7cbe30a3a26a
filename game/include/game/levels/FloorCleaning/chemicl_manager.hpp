#pragma once
// A spot of the floor. A tool entering its trigger is recognised by its collider's tag and the
// spot calls the level script through FloorCleaningManager::instance:
//   "Garbage" (mop)     sweeps the spot's garbage piece away (its object hides, and the spot
//                       with it when `liquid` is the spot's own picture);
//   "Spray"   (spray)   shows the spot's liquid mark and switches the spot off;
//   "Liquid"  (cleaner) fades the mark in over 3 s, then reports the soak;
//   "Wipe"    (wiper)   reports the wipe.
// A spot reacts to every tag, so the scene keeps each group of spots shown only while its tool
// is in play.
#include "engine/core/component.hpp"

namespace engine {
class BoxCollider;
class SpriteRenderer;
}  // namespace engine

class ChemiclManager : public engine::Component {
public:
    static constexpr float kSoakSeconds = 3;

    engine::SpriteRenderer* liquid = nullptr;  // the garbage piece, or the liquid mark
    engine::BoxCollider* liqCol = nullptr;     // switched off once the spot has been sprayed

    void onTriggerEnter(engine::Collider& other) override;
};
