#pragma once
// Finishes a rub-to-clean task: once more than `taskPerform` of the surface is erased (or all of
// it), the player is stopped, the rest is erased at once and OnTaskComp is raised, once.
// OnGoalMet is raised, once, the moment the goal is met: the player's part of the task ends there,
// a second before OnTaskComp.
#include <memory>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/erase/erase_mask.hpp"

class Cleaner : public engine::Component {
public:
    engine::EraseSurface* scratchCardManager = nullptr;
    // Erased fraction (0..1) above which the task is done.
    float taskPerform = 0;
    engine::Event OnTaskComp;
    engine::Event OnGoalMet;
    bool _isDone = false;

    void start() override;
    void onDestroy() override;

    // Listens to the surface's progress.
    void StartFill();
    void CheckProgress(float progress);
    // Reloads the active scene.
    void Restart();
    // Back to the main menu, loaded asynchronously.
    void BackToSelection();

private:
    engine::Routine Finish(engine::ObjectRef surface);
    void StopListening();

    int listener_ = 0;
    bool goalMet_ = false;
    engine::ObjectRef listenedOn_;  // the surface's object, checked before removing
    // Listeners hold a weak handle, so a surface that outlives this component never calls into
    // a destroyed one.
    std::shared_ptr<Cleaner*> self_ = std::make_shared<Cleaner*>(this);
};
