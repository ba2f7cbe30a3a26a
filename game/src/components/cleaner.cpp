/*
 * Watches an erase surface's progress and turns enough cleaning into two events: OnGoalMet at
 * once, and OnTaskComp after the surface has been filled in. StartFill subscribes, CheckProgress
 * judges each report, and Finish waits, fills and unsubscribes.
 */
#include "game/components/cleaner.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "game/components/erase_task_types.hpp"

void Cleaner::start() { StartFill(); }

void Cleaner::onDestroy() { StopListening(); }

void Cleaner::StartFill() {
    if (!scratchCardManager) {
        engine::logWarning("Cleaner on '" + gameObject().name() + "' has no scratchCardManager");
        return;
    }
    // A second StartFill keeps the existing listener, so progress is not reported twice.
    if (listener_) return;
    // The listener holds only a weak handle, so a report that comes after this component is gone
    // finds nothing to call.
    std::weak_ptr<Cleaner*> weak = self_;
    listenedOn_ = scratchCardManager->gameObject().ref();
    listener_ = scratchCardManager->addProgressListener([weak](float progress) {
        if (auto self = weak.lock()) (*self)->CheckProgress(progress);
    });
}

void Cleaner::StopListening() {
    // The surface may be destroyed before this component, so its pointer is used only after the
    // stored ref confirms it.
    if (listener_ && surfaceAlive(scratchCardManager, listenedOn_))
        scratchCardManager->removeProgressListener(listener_);
    listener_ = 0;
}

void Cleaner::CheckProgress(float progress) {
    // The comparison with the threshold is strict: at `taskPerform` 0.9, a progress of 0.9 does
    // not pass but 0.91 does. The test for exactly 1 lets a threshold of 1 be met.
    if (progress == 1.0f || progress > taskPerform) {
        if (scratchCardManager) scratchCardManager->inputEnabled = false;
        startRoutine(Finish(scratchCardManager ? scratchCardManager->gameObject().ref() : engine::ObjectRef{}));
        if (!goalMet_) {
            goalMet_ = true;
            OnGoalMet.invoke();
        }
    }
}

// Takes about a second in two halves, with the fill between them. More than one report can start
// this routine; `_isDone` keeps OnTaskComp to a single call.
engine::Routine Cleaner::Finish(engine::ObjectRef surface) {
    co_await engine::WaitForSeconds(0.5);
    if (surfaceAlive(scratchCardManager, surface)) scratchCardManager->FillInstantly();
    StopListening();
    co_await engine::WaitForSeconds(0.5);
    if (!_isDone) {
        _isDone = true;
        OnTaskComp.invoke();
    }
}

void Cleaner::Restart() {
    auto& scenes = engine::world().scenes();
    scenes.loadScene(scenes.activeSceneName());
}

void Cleaner::BackToSelection() { engine::world().scenes().loadSceneAsync("MainMenu"); }
