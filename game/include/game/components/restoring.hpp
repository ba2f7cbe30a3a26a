#pragma once
// Finishes a paint-in task: once the erased fraction of the surface has dropped to `cleanArea`
// or below, the player is stopped, the rest is painted in at once and OnTaskComp is raised, once.
// OnGoalMet is raised, once, the moment the goal is met: the player's part of the task ends there,
// a second before OnTaskComp.
#include <memory>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/erase/erase_mask.hpp"

class Restoring : public engine::Component {
public:
    engine::EraseSurface* scratchCardManager = nullptr;
    // Erased fraction (0..1) at or below which the task is done.
    float cleanArea = 0;
    bool _isStart = false;
    bool _isDone = false;
    engine::Event OnTaskComp;
    engine::Event OnGoalMet;

    void onDestroy() override;

    // Starts listening to the surface's progress (the scene calls it when the step begins);
    // a second call changes nothing.
    void StartFill();
    void CheckProgress(float progress);

private:
    engine::Routine Finish(engine::ObjectRef surface);
    void StopListening();

    int listener_ = 0;
    bool goalMet_ = false;
    engine::ObjectRef listenedOn_;  // the surface's object, checked before removing
    std::shared_ptr<Restoring*> self_ = std::make_shared<Restoring*>(this);
};
