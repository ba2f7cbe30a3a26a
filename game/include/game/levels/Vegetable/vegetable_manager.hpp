#pragma once
// The vegetable level's script: open the tap, wash the vegetables, chop them one after the other
// on the board. Three hint hands lead the player (tap, vegetables, knife) and three scene
// animations play the work (the tap opening, the washing, the knife cutting). The script reads no
// input and switches no colliders: the scene's presses call OpenTape, Washing and ChopVege, and
// the scene lets each through only while its hint hand is shown (HintPress), once for the tap and
// the washing and once per vegetable for the knife.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class Animator;
class Sprite;
}  // namespace engine

class SceneControl;

class VegetableManager : public engine::Component {
public:
    static constexpr float kTapHintDelay = 1;   // scene start -> the tap hint
    static constexpr float kTapSeconds = 2.5f;  // the tap animation -> the vegetable hint
    static constexpr float kCompleteDelay = 1;  // the last chop -> SceneControl.LevelComplete

    SceneControl* sceneControl = nullptr;
    std::vector<engine::GameObject*> vegetable;  // whole, in chopping order
    std::vector<engine::GameObject*> chopedVeg;  // the chopped form of each, same order
    std::vector<engine::Sprite*> cleanVeg;       // the washed look of each, same order
    engine::GameObject* tapehand = nullptr;
    engine::GameObject* vegHand = nullptr;
    engine::GameObject* knifeHand = nullptr;
    engine::Animator* tapeAnim = nullptr;
    engine::Animator* vegAnim = nullptr;
    engine::Animator* knifeAnim = nullptr;  // on the knife, hidden until the vegetables are washed
    int vegeNo = 0;

    // Shows the tap hint a second after the scene starts.
    void start() override;

    void OpenTape();
    void Washing();
    void ChopVege();

private:
    friend void registerVegetableTypes();

    // Each run once by a delayed call by name.
    void TapeComp();
    void LevelComplete();

    engine::Routine StartHint();
    engine::Routine WashComp();
    engine::Routine Cutting();
    engine::GameObject* knife() const;
};
