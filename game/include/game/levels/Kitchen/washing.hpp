#pragma once
// A spot on a dish. A tool entering its trigger is recognised by its collider's tag: the liquid
// ("Liquid") and the sponge ("Brush") fade the spot's picture in over 1 s and count when that fade
// completes, however briefly the tool stayed; the shower ("Water") fades it out and counts
// nothing. A spot counts again for every new contact.
#include "engine/core/component.hpp"

namespace engine {
class SpriteRenderer;
}

class Washing : public engine::Component {
public:
    static constexpr float kFadeSeconds = 1;

    engine::SpriteRenderer* objSp = nullptr;  // the spot's picture, transparent in the scene

    void onTriggerEnter(engine::Collider& other) override;

private:
    enum class Counted { Liquid, Brush };
    void fadeInThenCount(Counted what);
};
