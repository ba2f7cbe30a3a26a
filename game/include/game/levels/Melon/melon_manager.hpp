#pragma once
// The make-over level's script: ten tasks, each with its own tool (`tools[taskNo]`): put the hair
// band on, spray the dirt off, clean with the sponge, pump four foundation dots, spread the
// cream, draw the eyeliner, apply the eye shadow, put two lashes on, apply blush, apply gloss.
// `taskNo` is the step; every task ends with one SwitchTask, which hides its tool and shows the
// next. Spray, sponge and cream are rub-away layers (Cleaner), liner, shadow, blush and gloss
// paint-in layers (Restoring); their completions, the band, the pump spots and the lash case are
// wired to the public operations by the scene. Nothing here reads the pointer.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class AudioSource;
class EraseLayer;
class EraseSurface;
class SpriteRenderer;
}  // namespace engine

class SceneControl;

class MelonManager : public engine::Component {
public:
    static constexpr int kTasks = 10;
    static constexpr int kDots = 4;
    static constexpr int kLashes = 2;
    static constexpr float kFirstSwitch = 1;    // after the band
    static constexpr float kSwitch = 0.5f;      // after every other task
    static constexpr float kCompleteDelay = 1;  // last switch -> SceneControl.LevelComplete
    static constexpr float kBandSeconds = 0.7f;
    static constexpr float kMakeupFadeSeconds = 0.1f;
    static constexpr float kKitSeconds = 0.5f;
    static constexpr float kLashScaleSeconds = 0.5f;
    static constexpr float kLashMoveSeconds = 0.7f;

    engine::GameObject* band = nullptr;
    engine::GameObject* faceBand = nullptr;
    engine::GameObject* dirtSp = nullptr;
    engine::EraseSurface* dirtScratch = nullptr;
    engine::EraseLayer* dirtScratch1 = nullptr;
    engine::GameObject* spongeSp1 = nullptr;
    engine::EraseSurface* spongeScratch = nullptr;
    engine::EraseLayer* spongeScratch1 = nullptr;
    std::vector<engine::SpriteRenderer*> pumps;  // the foundation dots
    engine::GameObject* pumpHolder = nullptr;
    engine::AudioSource* creamAud = nullptr;
    int creamNo = 0;  // dots pumped so far
    engine::GameObject* spongeSp2 = nullptr;
    engine::EraseSurface* creamScratch = nullptr;
    engine::EraseLayer* creamScratch1 = nullptr;
    engine::GameObject* liner = nullptr;
    engine::GameObject* shade = nullptr;
    engine::GameObject* blush = nullptr;
    engine::GameObject* lips = nullptr;
    engine::EraseSurface* linerScratch = nullptr;
    engine::EraseLayer* linerScratch1 = nullptr;
    engine::EraseSurface* shadeScratch = nullptr;
    engine::EraseLayer* shadeScratch1 = nullptr;
    engine::EraseSurface* blushScratch = nullptr;
    engine::EraseLayer* blushScratch1 = nullptr;
    engine::EraseSurface* glossScratch = nullptr;
    engine::EraseLayer* glossScratch1 = nullptr;
    std::vector<engine::GameObject*> lashes;
    std::vector<engine::Vec3> lashPos;  // local resting place of each lash
    engine::AudioSource* lashAud = nullptr;
    int lashNo = 0;                               // lashes placed so far, and the index of the next
    std::vector<engine::SpriteRenderer*> makeup;  // the paint-in pictures, transparent in the scene
    std::vector<engine::EraseLayer*> makeupFill;  // their cards, same order
    std::vector<engine::GameObject*> toolKit;     // the first and the second tray
    std::vector<engine::GameObject*> tools;       // one per task, in task order
    SceneControl* sceneControl = nullptr;
    int taskNo = 0;

    void start() override;

    void BandFit();
    void SprayComplete();
    void CleanComplete();
    void Found(int foundNo);
    void CreamComp();
    void LinerComp();
    void ShadeComp();
    void Lash();
    void BlushComp();
    void GlossComp();

    // How many task switches have begun; ten end the level.
    int switches() const { return switches_; }

private:
    void Spray();
    void Sponge();
    void Cream();
    void Liner();
    void Shade();
    void Blush();
    void Lipstick();
    void SetMakeup();
    // The gloss is painted on far enough: the player's last task is done.
    void GlossMet();
    engine::Routine SwitchTask(float wait);
    engine::Routine KitShift();

    int switches_ = 0;
};
