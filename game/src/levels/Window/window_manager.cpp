/*
 * Takes a window through its dirt layers one at a time. start() checks the wiring, then each
 * Cleaning() call swaps the layer, tool and sprite renderer at stepNo for the next set. Once the
 * last layer is reached, Cleaning() starts a delayed routine instead: one brings in window2, the
 * other ends the level. secWindow picks between them.
 */
#include "game/levels/Window/window_manager.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

namespace {

// An entry the scene left out, or one past the end of a shorter array, is skipped: the chain
// goes on and start() has already named the gap.
using kit::at;
using kit::setRendererOn;
using kit::setShown;

}  // namespace

// Problems are only logged here; nothing is disabled, so a level with gaps still runs.
void WindowManager::start() {
    const std::string who = "WindowManager on '" + gameObject().name() + "': ";
    if (tool.size() < windDust.size())
        engine::logError(who + "tool has " + std::to_string(tool.size()) + " entries for " +
                         std::to_string(windDust.size()) + " steps");
    if (cleanSp.size() < windDust.size())
        engine::logError(who + "cleanSp has " + std::to_string(cleanSp.size()) + " entries for " +
                         std::to_string(windDust.size()) + " steps");
    if (secWindow) {
        if (!window2) engine::logError(who + "no window2 to bring in");
    } else {
        // The closing routine hides the tool at index kFinishTool whatever stepNo is, so the array
        // needs one entry more than that index.
        if (tool.size() <= kFinishTool)
            engine::logError(who + "the second window needs at least " + std::to_string(kFinishTool + 1) + " tools");
        if (!sceneControl) engine::logError(who + "no sceneControl set; the level cannot report its completion");
        if (!windDust.empty())
            kit::onGoalMet(windDust.back(), *this, &WindowManager::LastLayerTouched, "WindowManager");
    }
}

// Ends play only while stepNo is on the last index, for example 2 of three layers.
void WindowManager::LastLayerTouched() {
    if (stepNo == static_cast<int>(windDust.size()) - 1) kit::finishPlay();
}

// The size is cast to int before subtracting, so an empty windDust gives -1 and the first call
// goes straight to the routines instead of wrapping to a huge unsigned value.
void WindowManager::Cleaning() {
    if (stepNo < static_cast<int>(windDust.size()) - 1) {
        setShown(at(windDust, stepNo), false);
        setShown(at(tool, stepNo), false);
        setRendererOn(at(cleanSp, stepNo), false);
        // The index moves between hiding and showing: with three layers the first call turns set 0
        // off and set 1 on.
        ++stepNo;
        setShown(at(windDust, stepNo), true);
        setShown(at(tool, stepNo), true);
        setRendererOn(at(cleanSp, stepNo), true);
        return;
    }
    if (secWindow)
        startRoutine(WindowChange());
    else
        startRoutine(WindowChange1());
}

engine::Routine WindowManager::WindowChange() {
    co_await engine::WaitForSeconds(kWindowChangeSeconds);
    setShown(window2, true);
    setShown(window1, false);
}

engine::Routine WindowManager::WindowChange1() {
    co_await engine::WaitForSeconds(kFinishSeconds);
    setShown(at(tool, static_cast<int>(kFinishTool)), false);
    // Scaling to zero takes the window out of view while its object stays active.
    if (window2) window2->transform().setLocalScale({0, 0, 0});
    if (bg) bg->sprite = compSce;
    // The call is made by name after kCompleteDelay, which adds to the wait above.
    if (sceneControl) sceneControl->invoke("LevelComplete", kCompleteDelay);
}
