#pragma once
// The sushi level's first phase: wash and boil the rice, peel and cut a carrot and a cucumber,
// cut a fish. There is no step variable: the step is whichever collider is on, and every public
// operation switches its own collider off at once, so a second tap on the same object does
// nothing. `cutNo` picks the ingredient in hand (0 carrot, 1 cucumber, 2 fish). At its end the
// phase changes the background, shows `sushi` (the roll phase, which ends the level) and hides
// its own object; it never ends the level itself.
//
// The scene starts with only the rice bowl's collider on.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class Animator;
class AudioSource;
class BoxCollider;
class EraseLayer;
class EraseSurface;
class Sprite;
class SpriteRenderer;
}  // namespace engine

class SushiVegi : public engine::Component {
public:
    static constexpr int kIngredients = 3;  // carrot, cucumber, fish
    static constexpr int kFish = 2;         // the one ingredient that is not peeled

    engine::GameObject* riceBowl = nullptr;
    engine::GameObject* sink = nullptr;
    engine::GameObject* water = nullptr;        // running water, shown while washing
    engine::SpriteRenderer* waterSp = nullptr;  // water in the bowl, transparent in the scene
    engine::AudioSource* bowlAud = nullptr;
    engine::GameObject* boiler = nullptr;
    engine::GameObject* boilerCover = nullptr;
    engine::AudioSource* coverAud = nullptr;
    std::vector<engine::GameObject*> vegetable;      // carrot, cucumber, fish
    std::vector<engine::GameObject*> cutter;         // 0 the peeler set, 1 the knife set
    std::vector<engine::BoxCollider*> plates;        // where each ingredient is chosen from
    std::vector<engine::EraseSurface*> vegeScratch;  // the carrot's and the cucumber's peel
    std::vector<engine::EraseLayer*> vegeScratch1;   // their cards
    engine::BoxCollider* chopper = nullptr;
    engine::GameObject* peeler = nullptr;
    engine::Animator* knife = nullptr;
    engine::AudioSource* tabAud = nullptr;
    engine::AudioSource* swipAud = nullptr;
    int cutNo = 0;
    engine::GameObject* carrot = nullptr;
    engine::GameObject* cucumber = nullptr;
    engine::GameObject* fish = nullptr;
    engine::Sprite* carrotCut = nullptr;
    engine::Sprite* cucumberCut = nullptr;
    engine::Sprite* fishCut = nullptr;
    // The scene's background. A world sprite behind everything: the canvases draw above the
    // world and would hide the kitchen.
    engine::SpriteRenderer* bg = nullptr;
    engine::Sprite* newBg = nullptr;
    engine::GameObject* sushi = nullptr;  // the roll phase

    void start() override;

    void Rice();
    void Wash();
    void Boiler();
    void ChooseVege();
    void Peel();
    void PeelComp();
    void KnifeCarrot();
    void KnifeCucmb();
    void KnifeFish();

private:
    engine::Routine WashWait();
    engine::Routine BoilWait();
    engine::Routine CarrotWait();
    engine::Routine CucmbWait();
    engine::Routine FishWait();
    // The shared body of the three knife routines.
    engine::Routine cut(engine::GameObject* ingredient, engine::Sprite* cutSprite, float pieceX, bool last);
    void knifeOn(engine::GameObject* ingredient);
};
