#pragma once
// The contact script of a dirt layer: the tool with the right tag fades the layer in over 2 s;
// then the layer's collider is switched off and OnComplete is raised. A layer acts only once.
// OnGoalMet is raised at that first contact: the player's part of the task ends there, before the
// fade.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/motion/tween.hpp"

namespace engine {
class SpriteRenderer;
}

class TriggerAction : public engine::Component {
public:
    static constexpr float kFadeSeconds = 2;

    engine::SpriteRenderer* layer = nullptr;  // faded in; its object has a 2D box collider
    std::string tagName;
    engine::Event OnComplete;
    engine::Event OnGoalMet;

    void onTriggerEnter(engine::Collider& other) override;
    void onDestroy() override;

    // True from the first matching contact on.
    bool started() const { return started_; }

private:
    void Completed();
    bool started_ = false;
    engine::Tween fade_;
};
