#pragma once
// The carpet level's script: a chain of tool steps indexed by `stepNo`. Step k shows dirts[k] and
// tool[k]; the scene wires the completion of each step's layer to Cleaning, which moves to the
// next step, and after the last one ends the level through the session a second later. One step
// rinses with a shower whose water rubs an erase layer (`cardManager`); its input stays off until
// the scene invokes StartShower as that step begins.
//
// The scene starts in step 0: dirts[0] and tool[0] shown, every later entry hidden.
#include <vector>

#include "engine/core/component.hpp"

namespace engine {
class EraseSurface;
}

class SceneControl;

class CarpetManager : public engine::Component {
public:
    static constexpr float kCompleteDelay = 1;  // last step -> SceneControl.LevelComplete

    std::vector<engine::GameObject*> dirts;  // one dirt layer per step: its length is the step count
    std::vector<engine::GameObject*> tool;   // one tool per step, same order
    SceneControl* sceneControl = nullptr;
    engine::EraseSurface* cardManager = nullptr;  // the shower step's layer
    int stepNo = 0;

    // Reports scene data the chain cannot run on (one line each); the level plays as far as it can.
    void start() override;

    // Lets the player rub the shower's layer: the surface's and its card's input flags on.
    void StartShower();
    // The running step is done.
    void Cleaning();

    bool finished() const { return finished_; }

private:
    // The dryer has reached the last layer: the player's last task is done.
    void LastLayerDone();

    // The last step ends the level once: a second report of it (two layers wired to the same
    // step, a late event) would schedule a second completion.
    bool finished_ = false;
};
