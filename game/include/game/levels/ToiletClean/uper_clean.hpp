#pragma once
// A dirty spot of the toilet. A tool entering its trigger is recognised by its collider's tag
// ("Liquid", "Brush", "Water", "Harpic", "Shine") and the spot calls the level script through
// ToiletCleaningManager::instance. Which spots serve which tool is the scene's arrangement: a spot
// reacts to every tag, so the scene keeps a spot active only while its tool is the one in play.
#include "engine/core/component.hpp"

namespace engine {
class BoxCollider;
class SpriteRenderer;
}  // namespace engine

class UperClean : public engine::Component {
public:
    static constexpr float kShowerFadeSeconds = 2;
    static constexpr float kGelFillSeconds = 5;

    engine::SpriteRenderer* gel = nullptr;  // the spot's overlay: liquid mark, scrub foam, gel, shine
    engine::BoxCollider* spCol = nullptr;   // switched off once the spot has counted

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    void GelFull();
    void showGel();
    void disableCollider();
};
