#pragma once
// The lip spa level's script: pimples off the lips, dry skin rubbed off, lip cream dabbed on and
// wiped off, a clay mask spread over the face and rubbed off, then gloss painted on. Counted
// contact steps (LipAcne spots) alternate with rub-to-clean steps on erase surfaces; the scene
// wires the end of each rub step (its erase task) to SwitchTask and the next step's start.
// `taskNo` indexes `tools`: SwitchTask hides the current tool and shows the next one.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/process.hpp"

namespace engine {
class AudioSource;
class BoxCollider;
class EraseSurface;
class SpriteRenderer;
}  // namespace engine

class SceneControl;
class ToolCheck;

class LipSpaManager : public engine::Component {
public:
    static constexpr float kActiveLipDelay = 0.5f;  // lip cream done -> its spots serve the wipe
    static constexpr float kMaskSetSeconds = 1;     // face cream done -> the mask has set
    static constexpr float kCleanFaceSeconds = 2;   // the fresh skin under the mask
    static constexpr int kWipeCount = 3;            // counted wipes that end the wipe step
    static constexpr int kGlossLayer = 1;           // the last step's entry of cardManager

    // The level script of the running scene, set when it starts.
    static inline engine::ProcessStatic<LipSpaManager*> instance{"LipSpaManager.instance", nullptr};

    std::vector<engine::GameObject*> tools;  // in step order, one more than the switches
    std::vector<engine::BoxCollider*> lipCreamCol;
    std::vector<engine::BoxCollider*> faceCreamCol;
    // 0: the dry skin on the lips, 1 (kGlossLayer): the gloss, 2: the set face mask.
    std::vector<engine::EraseSurface*> cardManager;
    engine::GameObject* faceCream = nullptr;  // the dabs of mask cream
    engine::GameObject* creamRev = nullptr;   // makes toolCh the right tool once the pimples are gone
    engine::SpriteRenderer* cleanFace = nullptr;
    engine::SpriteRenderer* faceMask = nullptr;
    SceneControl* sceneControl = nullptr;
    ToolCheck* toolCh = nullptr;
    engine::AudioSource* acneAud = nullptr;
    engine::AudioSource* lipCreAud = nullptr;  // lip cream and face cream
    engine::AudioSource* wipeAud = nullptr;
    int taskNo = 0;
    int acneNo = 0;       // pimples still to remove
    int lipCreamNo = 0;   // lip-cream spots still to cover, then wipes still to make
    int faceCreamNo = 0;  // face-cream spots still to cover

    void start() override;
    void onDestroy() override;

    void AcneComplete();
    void LipCream();
    void WipeLip();
    void FaceCream();
    void SwitchTask();
    void ActiveLip();
    void StartPeeling();
    void StartGloss();
    // Completes the level once; the gloss task's wiring calls it.
    void LevelComp();

    bool levelCompleted() const { return completed_; }

private:
    // The gloss is painted on far enough: the player's last task is done.
    void GlossMet();
    void ActiveFace();
    void MaskSet();
    void allowErasing(int index);

    bool completed_ = false;
};
