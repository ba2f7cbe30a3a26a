#pragma once
// One hair strand. It carries a solid 2D box collider and no rigid body; a collision with the tool
// whose tag is `tagName` cuts it: it is counted once, drops under gravity with its collider off
// and is removed 1.5 s later. It has no per-frame work, so a head full of strands costs nothing
// while it waits.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

class Hair : public engine::Component {
public:
    static constexpr float kRemoveSeconds = 1.5f;
    static constexpr int kCutVibrationMs = 25;

    std::string tagName;  // the tag of the tool that cuts this strand

    void onCollisionEnter(engine::Collider& other) override;

    bool cut() const { return cut_; }

private:
    engine::Routine Dead();
    // A strand is counted once even if two colliders of its tool reach it in the same step.
    bool cut_ = false;
};
