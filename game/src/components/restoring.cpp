/*
 * Watches a scratch surface's progress and, once the reported value has fallen to cleanArea or
 * below, locks input and runs a timed routine that clears the rest and announces completion.
 * StartFill subscribes once, CheckProgress reacts to each report, and Finish unsubscribes between
 * its two half-second waits.
 */
#include "game/components/restoring.hpp"

#include "engine/core/log.hpp"
#include "game/components/erase_task_types.hpp"

void Restoring::onDestroy() { StopListening(); }

void Restoring::StartFill() {
    if (_isStart) return;
    if (!scratchCardManager) {
        engine::logWarning("Restoring on '" + gameObject().name() + "' has no scratchCardManager");
        return;
    }
    std::weak_ptr<Restoring*> weak = self_;
    listenedOn_ = scratchCardManager->gameObject().ref();
    listener_ = scratchCardManager->addProgressListener([weak](float progress) {
        if (auto self = weak.lock()) (*self)->CheckProgress(progress);
    });
    _isStart = true;
}

void Restoring::StopListening() {
    // The manager is touched only if the surface it was registered on is still alive; the id is
    // zeroed either way, so a second call does nothing.
    if (listener_ && surfaceAlive(scratchCardManager, listenedOn_))
        scratchCardManager->removeProgressListener(listener_);
    listener_ = 0;
}

void Restoring::CheckProgress(float progress) {
    if (progress <= cleanArea) {
        if (scratchCardManager) scratchCardManager->inputEnabled = false;
        engine::logInfo("This art piece is Fill");
        startRoutine(Finish(scratchCardManager ? scratchCardManager->gameObject().ref() : engine::ObjectRef{}));
        if (!goalMet_) {
            goalMet_ = true;
            OnGoalMet.invoke();
        }
    }
}

engine::Routine Restoring::Finish(engine::ObjectRef surface) {
    co_await engine::WaitForSeconds(0.5);
    if (surfaceAlive(scratchCardManager, surface)) scratchCardManager->ClearInstantly();
    StopListening();
    co_await engine::WaitForSeconds(0.5);
    // Reports that arrive before listening stops each start a Finish of their own, so this flag
    // keeps later runs from invoking OnTaskComp again.
    if (!_isDone) {
        OnTaskComp.invoke();
        engine::logInfo("Cleaned");
        _isDone = true;
    }
}
