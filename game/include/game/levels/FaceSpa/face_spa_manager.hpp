#pragma once
// The face spa level's script: seven steps, one tool each, in the order of `tools`: wipe the dirt
// off, squeeze the pimples, clean round the eyes, the lip mask with its countdown, dab the cream,
// roll it into a mask, rinse the mask off. `taskNo` is the step; SwitchTask hides the running
// tool and shows the next. The spots (FaceSpa) and the lips (LipSpa) reach it through `instance`;
// the end of the rolling (MaskComplete) is invoked by the scene's wiring.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/process.hpp"

namespace engine {
class AudioSource;
class BoxCollider;
}  // namespace engine

class SceneControl;

class FaceSpaManager : public engine::Component {
public:
    static constexpr int kRinseStep = 6;

    static inline engine::ProcessStatic<FaceSpaManager*> instance{"FaceSpaManager.instance", nullptr};

    std::vector<engine::GameObject*> tools;     // in step order, at least 7
    std::vector<engine::BoxCollider*> acneCol;  // off in the scene; on when the wiping ends
    std::vector<engine::BoxCollider*> eyeCol;   // off in the scene; on when the pimples are done
    // Off in the scene; on once the mask has been rolled. The rinse tool is out from the end of
    // the cream step, and water on the mask before it is rolled would wash it off half made.
    std::vector<engine::BoxCollider*> maskCol;
    engine::GameObject* creamPar = nullptr;
    engine::GameObject* eyeDirtPar = nullptr;
    engine::GameObject* acnePar = nullptr;
    engine::GameObject* dirtPar = nullptr;
    engine::GameObject* maskPar = nullptr;
    engine::GameObject* creamMask = nullptr;
    SceneControl* sceneControl = nullptr;
    engine::AudioSource* dirtAud = nullptr;   // wiping: dirt and eye steps
    engine::AudioSource* acneAud = nullptr;   // squeezing
    engine::AudioSource* creamAud = nullptr;  // cream dabs
    // Spots still to do; the scene sets each to the number of its spots. Only the step from 1 to
    // 0 acts.
    int creamNo = 0;
    int acneNo = 0;
    int dirtNo = 0;
    int eyeNo = 0;
    int taskNo = 0;

    void start() override;
    void onDestroy() override;

    void DirtComplete();
    void AcneComplete();
    void EyeDirtComplete();
    void LipComplete();
    void CreamComplete();
    void MaskComplete();
    // The water has reached the mask: in the rinse step that is the player's last action, and the
    // clock stops while the mask fades off.
    void RinseStarted();
    // The rinsed mask ends the level, once, and only in the rinse step.
    void RemoveMask();

    bool finished() const { return finished_; }

private:
    void SwitchTask();
    void AcneOn();
    void EyeColOn();

    bool finished_ = false;
};
