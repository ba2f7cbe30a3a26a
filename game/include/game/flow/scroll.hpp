#pragma once
// Brings the level map back to where the player last unlocked a level (the stored "Rect").
#include "engine/core/component.hpp"
#include "engine/input/ui.hpp"

class Scroll : public engine::Component {
public:
    static constexpr float kSeconds = 1;
    engine::RectTransform* container = nullptr;
    void ScrollAnim();
};
