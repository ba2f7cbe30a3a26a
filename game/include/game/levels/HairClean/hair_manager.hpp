#pragma once
// The hair level's script: it counts the strands still uncut, swaps the two tools and ends the
// level. Every strand (Hair) is its own object; the right tool bumping into it cuts it and calls
// HairCut. When 35 strands are left the first tool is put away and the second one comes; when
// none is left the level completes 1.5 s later. The scene starts with both tools hidden and
// `hairCount` set to the number of strands, of which the last 35 belong to the second tool.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/process.hpp"
#include "engine/core/routine.hpp"

class SceneControl;
void registerHairCleanTypes();

class HairManager : public engine::Component {
public:
    static constexpr int kSecondToolAt = 35;      // strands left when the second tool comes
    static constexpr float kCompleteWait = 1.5f;  // last cut -> SceneControl.LevelComplete

    // The level script of the running scene, set when it starts.
    static inline engine::ProcessStatic<HairManager*> instance{"HairManager.instance", nullptr};

    int hairCount = 0;                      // strands still uncut
    std::vector<engine::GameObject*> tool;  // index 0 first, index 1 for the last 35 strands
    SceneControl* sceneControl = nullptr;

    void start() override;
    void onDestroy() override;

    // One strand has been cut.
    void HairCut();

    int toolInUse() const { return razerNo; }

private:
    friend void registerHairCleanTypes();
    engine::Routine WaitForComplete();
    int razerNo = 0;
};
