#pragma once
// Drag to scroll: on its object's rectangle (the viewport), a finger moving up or down moves
// `content` vertically, kept between the top and the point where the content's bottom meets the
// viewport's bottom. A press that turns into a drag does not click the button it started on, and
// a drag stops any scroll animation of the content.
#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/input/ui.hpp"

class DragScroll : public engine::Component {
public:
    engine::RectTransform* content = nullptr;
    // Canvas units the finger must travel before a press counts as a drag.
    float dragThreshold = 24;

    void update() override;
    void onDisable() override;

    // The content's scroll range: 0 (top) to this.
    float maxScroll() const;
    bool dragging() const { return pressed_ && dragging_; }

private:
    void endPress();
    engine::Vec2 pointerCanvas() const;

    bool pressed_ = false;
    bool dragging_ = false;
    float startPointerY_ = 0;
    float startContentY_ = 0;
    engine::ObjectRef button_;  // the button under the press, held back while dragging
    bool buttonWasInteractable_ = false;
};
