#pragma once
// A press on the object that counts only while its hint hand is shown, and at most `uses` times
// (0: every time the hand is up). The vegetable level's script has no guard of its own against an
// operation called out of turn or twice, so its presses go through this.
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"

class HintPress : public engine::Component {
public:
    engine::GameObject* hand = nullptr;  // the hint that must be shown for a press to count
    int uses = 0;                        // presses that may count; 0 for no limit
    int used = 0;                        // presses that counted so far
    engine::Event OnPress;

    void onPointerDown() override;
};
