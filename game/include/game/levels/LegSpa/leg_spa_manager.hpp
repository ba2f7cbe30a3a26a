#pragma once
// The leg spa level's script: the socks come off, then a row of steps, each with its own tool,
// dirt object and erase surface, all indexed by `stepNo`. Most steps are rubbed clean (the
// scene's erase task invokes Cleaning); the oil step is dabbed on oil spots (LegOil calls
// OilApply). Index 0 is the socks; the last index is a rub step that ends the level.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/process.hpp"

namespace engine {
class AudioSource;
class EraseSurface;
class SpriteRenderer;
}  // namespace engine

class SceneControl;

class LegSpaManager : public engine::Component {
public:
    static constexpr float kSocksOffY = -20;  // world y the socks slide to
    static constexpr float kSocksSeconds = 0.5f;
    static constexpr float kOiledSeconds = 2;  // the oiled sheen fading in
    static constexpr float kCompleteDelay = 1;

    // The level script of the running scene, set when it starts.
    static inline engine::ProcessStatic<LegSpaManager*> instance{"LegSpaManager.instance", nullptr};

    std::vector<engine::GameObject*> tools;
    std::vector<engine::GameObject*> dirts;  // its length is the number of steps
    std::vector<engine::EraseSurface*> cardManager;
    engine::GameObject* socks = nullptr;
    engine::SpriteRenderer* legSp = nullptr;  // the oiled legs
    SceneControl* sceneControl = nullptr;
    engine::AudioSource* oilAud = nullptr;
    engine::AudioSource* sockAud = nullptr;
    int oilNo = 0;  // oil spots still to oil
    int stepNo = 0;

    void start() override;
    void onDestroy() override;

    // The socks are pulled off: acts once, at the first step.
    void RemoveSock();
    // The current step's surface is clean.
    void Cleaning();
    // One oil spot done.
    void OilApply();

    bool finished() const { return finished_; }

private:
    // The last layer is rolled in far enough: the player's last task is done.
    void LastLayerDone();
    void Oiled();
    void allowErasing(int step, bool on);

    bool socksOff_ = false;
    bool finished_ = false;
};
