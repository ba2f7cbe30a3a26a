#pragma once
// A dirty spot of the toilet. A tool entering its trigger is recognised by its collider's tag
// ("Liquid", "Brush", "Water", "Harpic", "Shine") and the spot calls the level script through
// ToiletCleaningManager::instance. Which spots serve which tool is the scene's arrangement:
// `toolTag` names the one tool a spot serves (a gel spot that the long brush passes over is not
// a bowl spot); a spot without one reacts to every tag.
#include <string>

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
    std::string toolTag;                    // the tool this spot serves; empty: every tool

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    bool serves(const engine::GameObject& tool) const;
    void GelFull();
    void showGel();
    void disableCollider();

    bool filling_ = false;  // the gel fill has started: one fill per spot
};
