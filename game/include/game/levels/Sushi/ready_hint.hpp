#pragma once
// Points at what the player can act on next: the hint hand is shown exactly while the collider of
// this object is on. The first phase of the sushi level has no step variable of its own (its step
// is whichever collider is on), so the hand follows the colliders rather than the script.
#include "engine/core/component.hpp"

class ReadyHint : public engine::Component {
public:
    engine::GameObject* hand = nullptr;

    void update() override;
    void onDisable() override;
};
