#pragma once
// Moves the main menu's scroller to the stored "Scrol" position (the top, in practice).
#include "engine/core/component.hpp"
#include "engine/input/ui.hpp"

class MainScroll : public engine::Component {
public:
    static constexpr float kSeconds = 2;
    engine::RectTransform* container = nullptr;
    void SetTheScroll();
};
