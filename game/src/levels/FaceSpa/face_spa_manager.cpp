/*
 * Runs the face level as a chain of tools, with taskNo as the index of the current one. Most steps
 * count finished spots down, and the report that uses up the counter calls SwitchTask to bring out
 * the next tool. The lip and mask steps have no counter, so each report of theirs moves the chain
 * on. In the rinse step RemoveMask ends the level once and reports it to sceneControl.
 */
#include "game/levels/FaceSpa/face_spa_manager.hpp"

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

using kit::at;
using kit::hide;
using kit::show;
using kit::stop;

namespace {

void switchOn(const std::vector<engine::BoxCollider*>& cols) {
    for (engine::BoxCollider* c : cols)
        if (c) c->setEnabled(true);
}

}  // namespace

void FaceSpaManager::start() {
    instance = this;
    if (tools.size() <= static_cast<size_t>(kRinseStep))
        engine::logError("FaceSpaManager: tools has " + std::to_string(tools.size()) + " entries for " +
                         std::to_string(kRinseStep + 1) + " steps");
    kit::requireRefs("FaceSpaManager", {{"sceneControl", sceneControl}, {"creamMask", creamMask}});
    show(at(tools, taskNo));
}

void FaceSpaManager::onDestroy() {
    // A newer manager may already have put itself here, so the pointer is cleared only while it
    // still names this one.
    if (instance.get() == this) instance = nullptr;
}

void FaceSpaManager::SwitchTask() {
    hide(at(tools, taskNo));
    ++taskNo;
    show(at(tools, taskNo));
}

void FaceSpaManager::AcneOn() { switchOn(acneCol); }

void FaceSpaManager::EyeColOn() { switchOn(eyeCol); }

void FaceSpaManager::DirtComplete() {
    // Tests the value before the decrement: from 3 the calls see 3, 2 and 1, and just the third
    // goes on. Later calls see 0 and below and return.
    if (dirtNo-- != 1) return;
    hide(dirtPar);
    AcneOn();
    SwitchTask();
    stop(dirtAud);
}

void FaceSpaManager::AcneComplete() {
    if (acneNo-- != 1) return;
    EyeColOn();
    SwitchTask();
    stop(acneAud);
}

void FaceSpaManager::EyeDirtComplete() {
    if (eyeNo-- != 1) return;
    hide(eyeDirtPar);
    // The pimples answer again: a squeezed one now reacts to later tools like any spot.
    AcneOn();
    SwitchTask();
    stop(dirtAud);
}

void FaceSpaManager::LipComplete() {
    SwitchTask();
    show(creamPar);
}

void FaceSpaManager::CreamComplete() {
    if (creamNo-- != 1) return;
    show(maskPar);
    show(creamMask);
    SwitchTask();
    stop(creamAud);
    show(at(tools, kRinseStep));
}

void FaceSpaManager::MaskComplete() {
    SwitchTask();
    hide(at(tools, kRinseStep - 1));
    hide(creamPar);
    hide(acnePar);
    hide(maskPar);
    show(creamMask);
    switchOn(maskCol);
}

void FaceSpaManager::RinseStarted() {
    // Stops play when the rinse begins, ahead of RemoveMask; a rinse started in another step has
    // no effect.
    if (!finished_ && taskNo == kRinseStep) kit::finishPlay();
}

void FaceSpaManager::RemoveMask() {
    // Every finished rinse fade reports here; the level ends on the first one in the rinse step.
    if (finished_ || taskNo != kRinseStep) return;
    finished_ = true;
    show(at(tools, kRinseStep));
    hide(creamMask);
    if (sceneControl)
        sceneControl->LevelComplete();
    else
        engine::logError("FaceSpaManager: no sceneControl set; the level cannot report its completion");
}
