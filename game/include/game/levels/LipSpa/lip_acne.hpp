#pragma once
// A spot on the lips or the face: a pimple ("Acne" removes it), a lip-cream spot ("Cream" fades
// its cream in, "Wipe" fades it out again) or a face-cream spot ("Mask" fades the clay in). Each
// counted change reports to LipSpaManager::instance when its fade ends.
#include "engine/core/component.hpp"

namespace engine {
class BoxCollider;
class SpriteRenderer;
}  // namespace engine

class LipAcne : public engine::Component {
public:
    static constexpr float kCreamSeconds = 0.5f;
    static constexpr float kWipeSeconds = 1;

    engine::BoxCollider* objCol = nullptr;    // the spot's trigger
    engine::SpriteRenderer* lipSp = nullptr;  // the spot's picture, faded in or out

    void onTriggerEnter(engine::Collider& other) override;

private:
    enum class Fade { Cream, Wipe, Mask };
    void fadeThen(float alpha, float seconds, Fade kind);
    void Faded(Fade kind);
    void colliderOff();

    // A cream or clay fill runs once per pass: a second contact while it fades (or after) would
    // otherwise count the same spot twice and end the step with a spot still bare.
    bool filling_ = false;
};
