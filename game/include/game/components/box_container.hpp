#pragma once
// The sorting board's shared parts: its sounds and camera, the count of full boxes, and the end
// of the sorting task (the level completes, or the scene's next phase starts through OnComp).
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/process.hpp"

namespace engine {
class AudioSource;
struct Camera;
}  // namespace engine

class SceneControl;

class BoxContainer : public engine::Component {
public:
    // The container whose object became active last; every box and the dragger report to it.
    static inline engine::ProcessStatic<BoxContainer*> instance{"BoxContainer.instance", nullptr};

    SceneControl* sceneControl = nullptr;
    engine::Camera* mainCamera = nullptr;  // the world's camera unless code sets another
    engine::AudioSource* right = nullptr;  // an item was counted
    engine::AudioSource* wrong = nullptr;  // an item was dropped outside its box
    engine::AudioSource* swip = nullptr;   // an item was picked up
    bool _finish = false;                  // false: the last full box completes the level; true: it raises OnComp
    int boxCount = 0;
    int fixedBox = 0;
    engine::Event OnComp;

    void awake() override;
    void onDestroy() override;

    // Called by a box that became full.
    void FinalStatus();
    // The level completes 10 s later.
    void WaterComplete();
    // Halts the level; it completes 2 s later.
    void LevelComplete();

private:
    void completeLevelAfter(float seconds);
};
