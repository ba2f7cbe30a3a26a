#include "game/flow/drag_scroll.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/motion/tween.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"

engine::Vec2 DragScroll::pointerCanvas() const {
    auto& w = world();
    return w.ui().screenToCanvas(w.input().pointerPosition(), w.camera().screenSize());
}

float DragScroll::maxScroll() const {
    auto* viewport = gameObject().getComponent<engine::RectTransform>();
    if (!content || !viewport) return 0;
    return std::max(0.0f, content->rectSize().y - viewport->rectSize().y);
}

void DragScroll::update() {
    auto& input = world().input();
    if (input.pointerDown()) {
        endPress();
        // Only a press the interface took inside this viewport scrolls (not one on a header
        // drawn above it, nor one on the world behind).
        if (!content || !input.pressConsumedByUi()) return;
        const engine::Vec2 at = pointerCanvas();
        engine::Component* hit = world().ui().raycast(at);
        if (!hit || !hit->transform().isChildOf(transform())) return;
        pressed_ = true;
        startPointerY_ = at.y;
        startContentY_ = content->anchoredPosition.y;
        if (engine::Button* b = engine::UiSystem::buttonFor(hit)) button_ = b->gameObject().ref();
        return;
    }
    if (!pressed_) return;
    if (input.pointerHeld()) {
        const float dy = pointerCanvas().y - startPointerY_;
        if (!dragging_ && std::fabs(dy) >= dragThreshold) {
            dragging_ = true;
            world().tweens().kill(content);  // the finger wins over a running scroll animation
            // The press became a drag: releasing it over the same button must not click it.
            if (engine::GameObject* o = world().resolve(button_))
                if (auto* b = o->getComponent<engine::Button>()) {
                    buttonWasInteractable_ = b->interactable;
                    b->interactable = false;
                }
        }
        if (dragging_) content->anchoredPosition.y = std::clamp(startContentY_ + dy, 0.0f, maxScroll());
        return;
    }
    // Released: routing already ignored the held-back button this frame, so it can take taps again.
    endPress();
}

void DragScroll::onDisable() { endPress(); }

void DragScroll::endPress() {
    if (dragging_)
        if (engine::GameObject* o = world().resolve(button_))
            if (auto* b = o->getComponent<engine::Button>()) b->interactable = buttonWasInteractable_;
    pressed_ = false;
    dragging_ = false;
    button_ = {};
}
