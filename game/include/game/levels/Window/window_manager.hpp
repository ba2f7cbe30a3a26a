#pragma once
// The window level's script, one per window. A window is cleaned in a chain of steps indexed by
// `stepNo`: step k shows windDust[k] and tool[k] and enables cleanSp[k]. The scene wires the
// OnComplete of step k's TriggerAction (the clean layer the tool fades in) to Cleaning, which moves
// to the next step; after the last one the first window's script brings in the second window
// (`secWindow`) and the second window's script finishes the picture and ends the level.
//
// The scene starts in step 0 of the first window: windDust[0], tool[0] shown and cleanSp[0]
// enabled, every other entry hidden and disabled, `window2` hidden.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class Sprite;
class SpriteRenderer;
}  // namespace engine

class SceneControl;

class WindowManager : public engine::Component {
public:
    static constexpr float kWindowChangeSeconds = 1;  // last layer of the first window -> the second
    static constexpr float kFinishSeconds = 0.5f;     // last layer of the second window -> the picture
    static constexpr float kCompleteDelay = 1;        // the picture -> SceneControl.LevelComplete
    // The tool put away at the finish is this entry, whatever the number of steps: the second
    // window's chain is laid out with four tools.
    static constexpr size_t kFinishTool = 3;

    std::vector<engine::GameObject*> windDust;     // one dirt layer per step: its length is the step count
    std::vector<engine::GameObject*> tool;         // one tool per step, same order
    std::vector<engine::SpriteRenderer*> cleanSp;  // enabled while its step runs
    SceneControl* sceneControl = nullptr;          // ends the level (second window)
    engine::GameObject* window1 = nullptr;
    engine::GameObject* window2 = nullptr;
    // The scene's background. A world sprite behind everything rather than a canvas image: the
    // canvases draw above the world and would hide the windows.
    engine::SpriteRenderer* bg = nullptr;
    engine::Sprite* compSce = nullptr;  // the finished picture
    bool secWindow = false;             // true on the first window: its last step brings in the second
    int stepNo = 0;

    // Reports scene data the chain cannot run on (one line each); the level still plays as far as
    // it can.
    void start() override;

    // The running step is done (the step's TriggerAction.OnComplete).
    void Cleaning();

private:
    // The second window's last layer has its tool's touch: the player's part is over.
    void LastLayerTouched();
    engine::Routine WindowChange();
    engine::Routine WindowChange1();
};
