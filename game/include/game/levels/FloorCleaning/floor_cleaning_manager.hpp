#pragma once
// The floor level's script. A first phase (the scene's sorting board) puts the items in their
// places and then invokes StartCleaning; the floor is then cleaned with four tools in turn: the
// mop sweeps the garbage ("Garbage" contacts), the spray wets each stain ("Spray"), the floor
// cleaner soaks a spot ("Liquid", 3 s), and the wiper dries the floor ("Wipe"), which completes
// the level. Spots (ChemiclManager) reach it through `instance`; each step shows its tool and
// hides the previous one.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/process.hpp"

namespace engine {
class AudioSource;
class BoxCollider;
class Image;
class Sprite;
}  // namespace engine

class SceneControl;

class FloorCleaningManager : public engine::Component {
public:
    // The level script of the running scene, set when it starts.
    static inline engine::ProcessStatic<FloorCleaningManager*> instance{"FloorCleaningManager.instance", nullptr};

    SceneControl* sceneControl = nullptr;
    std::vector<engine::BoxCollider*> placedItems;  // the first phase's items; off once cleaning starts
    engine::GameObject* garbCollect = nullptr;      // shown when cleaning starts
    engine::GameObject* liquid = nullptr;           // the spray spots: shown with the spray
    engine::GameObject* wetFloor = nullptr;         // after spraying, with the cleaner spots
    engine::GameObject* wipeFloor = nullptr;        // after the soak, with the wiper's spot
    engine::GameObject* mop = nullptr;
    engine::GameObject* sprayLiq = nullptr;
    engine::GameObject* cleaner = nullptr;
    engine::GameObject* wiper = nullptr;
    engine::AudioSource* mopAud = nullptr;  // every piece of garbage swept
    engine::Image* panel = nullptr;         // the hint picture
    engine::Sprite* hint = nullptr;         // the cleaning phase's hint picture
    // Garbage spots still to sweep and spray spots still to wet; the scene sets them to the
    // number of spots of each kind. Only the step to 0 acts.
    int garbNo = 0;
    int liqNo = 0;

    void start() override;
    void onDestroy() override;

    // The first phase is over (the scene's board invokes it).
    void StartCleaning();
    void MopeComplete();
    void SprayComplete();
    // A spot's cleaner soak has finished.
    void LiquidComplete();
    void WipeComplete();

    bool cleaningStarted() const { return cleaningStarted_; }

private:
    void Placed();

    // Each of these steps ends once: a second board completion, a soak that finishes after the
    // first (the wiper may already have completed the level) or a second wipe contact in the same
    // physics step would otherwise bring back a tool that is done or end the level again.
    bool cleaningStarted_ = false;
    bool soaked_ = false;
    bool wiped_ = false;
};
