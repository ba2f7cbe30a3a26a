#pragma once
// The lips: the lip-mask tool (tag "Mask") touching them puts the mask on, hides the tool and runs
// a short countdown, after which the lips are healed and the level script moves on.
#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class AudioSource;
class BoxCollider;
class Sprite;
class SpriteRenderer;
class Text;
}  // namespace engine

class LipSpa : public engine::Component {
public:
    engine::SpriteRenderer* lipSp = nullptr;
    engine::GameObject* crack = nullptr;  // hidden when the treatment starts
    engine::GameObject* mask = nullptr;   // on the lips during the treatment
    engine::GameObject* timer = nullptr;  // the countdown display
    engine::BoxCollider* lipCol = nullptr;
    engine::Sprite* finalLip = nullptr;
    engine::Text* timerTxt = nullptr;
    engine::AudioSource* lipAud = nullptr;  // the mask going on; optional

    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine Treatement();
};
