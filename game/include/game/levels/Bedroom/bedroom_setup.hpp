#pragma once
// The room set-up level's script: each tap on the moving box (RoomSetup) sends the next item to
// its place in the room; 0.3 s later (Placed) the item can be tapped and the hand points at the
// box again. A tap once everything is out puts the box away (its own object is deactivated) and
// raises OnAllSet, which the scene wires to the session's completion.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/math.hpp"

namespace engine {
class GameObject;
}

class BedroomSetup : public engine::Component {
public:
    static constexpr float kFlySeconds = 0.3f;

    std::vector<engine::GameObject*> gameObjects;  // the room items, in unpacking order
    std::vector<engine::Vec3> positions;           // each item's place, in its parent's coordinates
    std::vector<float> scales;                     // each item's uniform scale in place
    engine::GameObject* boxHand = nullptr;
    int itemNo = 0;
    // Raised once, when the emptied box is tapped away.
    engine::Event OnAllSet;

    void start() override;

    void RoomSetup();
    void Placed();

    // True while an item is on its way to its place.
    bool flying() const { return flying_; }

private:
    bool flying_ = false;
};
