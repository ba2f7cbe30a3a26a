#pragma once
// A spot on the face: dirt, a pimple, dirt round an eye, a cream dab or the rolled mask. The tool
// touching it is recognised by its collider's tag ("Wipe", "Acne", "Eye", "Cream", "Roll",
// "Water") and the spot reports to FaceSpaManager::instance. Which spot answers in which step is
// the scene's arrangement: which colliders are on and which tool is out.
#include "engine/core/component.hpp"

namespace engine {
class BoxCollider;
class Sprite;
class SpriteRenderer;
}  // namespace engine

class FaceSpaManager;

class FaceSpa : public engine::Component {
public:
    static constexpr float kWipeSeconds = 1;
    static constexpr float kSqueezeSeconds = 0.5f;
    static constexpr float kEyeSeconds = 0.5f;
    static constexpr float kRinseSeconds = 3;
    static constexpr int64_t kSqueezeBuzzMs = 25;

    engine::SpriteRenderer* objSp = nullptr;  // the spot's picture
    engine::BoxCollider* objCol = nullptr;    // off once the spot has done its work
    engine::GameObject* pimple = nullptr;     // pimples only: the head that is squeezed out
    engine::Sprite* acne = nullptr;           // pimples only: the skin after squeezing

    void onTriggerEnter(engine::Collider& other) override;

private:
    void RemoveDirt();
    void RemoveAcne();
    void RemoveEyeDirt();
    void ApplyCream();
    void ApplyMask();
    void RemoveMask();

    // Fades objSp out, then switches the collider off and reports `done` to the level script. A
    // spot already fading ignores the tool, so each spot counts once.
    void fadeThen(float seconds, void (FaceSpaManager::*done)());
    bool fading_ = false;
};
