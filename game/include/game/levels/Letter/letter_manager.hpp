#pragma once
// The letter level's ending: once the scene's earlier work is done it invokes StampSetup, the stamp
// jumps to the middle of the screen and, when it has landed, a hint hand shows where to tap; the
// tap (Stamp) plays the stamping animation, halts the level and completes it 2 s later. What comes
// before the stamp is built in the scene from the shared components.
#include "engine/core/component.hpp"

namespace engine {
class Animator;
}

class SceneControl;
void registerLetterTypes();

class LetterManager : public engine::Component {
public:
    static constexpr float kJumpHeight = 2;
    static constexpr float kJumpSeconds = 0.5f;
    static constexpr float kCompleteDelay = 2;  // the stamping animation fits inside it

    engine::GameObject* stampHolder = nullptr;  // brought to the world origin
    engine::GameObject* stampHand = nullptr;    // shown once the stamp has landed
    engine::Animator* stampAnim = nullptr;      // plays its default clip
    SceneControl* sceneControl = nullptr;

    void start() override;

    void StampSetup();
    // Acts once, and only after the stamp has landed: a tap before that, or a second tap, would
    // finish the level early or twice.
    void Stamp();

    bool landed() const { return landed_; }
    bool stamped() const { return stamped_; }

private:
    friend void registerLetterTypes();

    void LevelComplete();
    void Landed();
    bool landed_ = false;
    bool stamped_ = false;
};
