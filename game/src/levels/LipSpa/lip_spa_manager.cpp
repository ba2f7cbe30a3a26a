#include "game/levels/LipSpa/lip_spa_manager.hpp"

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/components/tool_check.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

using kit::hide;
using kit::play;
using kit::show;

void LipSpaManager::start() {
    instance = this;
    if (engine::EraseSurface* gloss = kit::at(cardManager, kGlossLayer))
        kit::onGoalMet(&gloss->gameObject(), *this, &LipSpaManager::GlossMet, "LipSpaManager");
    else
        engine::logError("LipSpaManager: no gloss surface in cardManager");
}

void LipSpaManager::GlossMet() {
    if (!completed_) kit::finishPlay();
}

void LipSpaManager::onDestroy() {
    // Spots of a later scene must not reach a level script that is gone.
    if (instance.get() == this) instance = nullptr;
}

void LipSpaManager::SwitchTask() {
    // The last tool stays when there is no next one: a switch past the end would leave the level
    // with no tool and an index outside the array.
    if (!kit::inRange(tools, taskNo + 1, "LipSpaManager.SwitchTask", "tools")) return;
    hide(kit::at(tools, taskNo));
    ++taskNo;
    show(kit::at(tools, taskNo));
}

void LipSpaManager::AcneComplete() {
    play(acneAud);
    const int before = acneNo--;
    if (before != 1) return;
    SwitchTask();
    if (toolCh) toolCh->objChild = creamRev;
    StartPeeling();
}

void LipSpaManager::LipCream() {
    const int before = lipCreamNo--;
    if (before != 1) return;
    SwitchTask();
    // The same spots serve the wipe step, which always takes three wipes.
    lipCreamNo = kWipeCount;
    invoke("ActiveLip", kActiveLipDelay);
}

void LipSpaManager::WipeLip() {
    kit::playIfIdle(wipeAud);
    const int before = lipCreamNo--;
    if (before != 1) return;
    SwitchTask();
    ActiveFace();
}

void LipSpaManager::FaceCream() {
    const int before = faceCreamNo--;
    if (before != 1) return;
    hide(kit::at(tools, taskNo));
    if (!faceMask) {
        engine::logError("LipSpaManager: no faceMask set; the mask sets at once");
        MaskSet();
        return;
    }
    const engine::ObjectRef self = gameObject().ref();
    engine::World* w = &world();
    world().tweens().fade(faceMask, 1, kMaskSetSeconds).onComplete([self, w] {
        engine::GameObject* o = w->resolve(self);
        if (!o || o->isDestroyed()) return;
        if (auto* level = o->getComponent<LipSpaManager>()) level->MaskSet();
    });
}

void LipSpaManager::MaskSet() {
    if (cleanFace) world().tweens().fade(cleanFace, 1, kCleanFaceSeconds);
    hide(faceCream);
    SwitchTask();
    allowErasing(2);
}

void LipSpaManager::ActiveLip() {
    for (engine::BoxCollider* c : lipCreamCol)
        if (c) c->setEnabled(true);
}

void LipSpaManager::ActiveFace() {
    for (engine::BoxCollider* c : faceCreamCol)
        if (c) c->setEnabled(true);
}

void LipSpaManager::allowErasing(int index) {
    if (!kit::inRange(cardManager, index, "LipSpaManager: allow erasing", "cardManager")) return;
    engine::EraseSurface* surface = cardManager[static_cast<size_t>(index)];
    if (!surface) return;
    surface->inputEnabled = true;
    if (surface->layer) surface->layer->inputEnabled = true;
}

void LipSpaManager::StartPeeling() { allowErasing(0); }

void LipSpaManager::StartGloss() { allowErasing(kGlossLayer); }

void LipSpaManager::LevelComp() {
    // The level ends once: a second call would repeat the whole completion (keys, counters, event).
    if (completed_) return;
    completed_ = true;
    if (sceneControl)
        sceneControl->LevelComplete();
    else
        engine::logError("LipSpaManager: no sceneControl set; the level cannot report its completion");
}
