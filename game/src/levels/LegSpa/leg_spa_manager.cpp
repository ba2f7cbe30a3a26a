#include "game/levels/LegSpa/leg_spa_manager.hpp"

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/motion/tween.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

using kit::hide;
using kit::play;
using kit::show;

void LegSpaManager::start() {
    instance = this;
    if (!dirts.empty()) kit::onGoalMet(dirts.back(), *this, &LegSpaManager::LastLayerDone, "LegSpaManager");
}

void LegSpaManager::LastLayerDone() {
    if (!finished_ && stepNo == static_cast<int>(dirts.size()) - 1) kit::finishPlay();
}

void LegSpaManager::onDestroy() {
    // Oil spots of a later scene must not reach a level script that is gone.
    if (instance.get() == this) instance = nullptr;
}

void LegSpaManager::allowErasing(int step, bool on) {
    engine::EraseSurface* surface = kit::at(cardManager, step);
    if (!surface) return;  // a step without a surface (the socks, the oil)
    surface->inputEnabled = on;
    if (surface->layer) surface->layer->inputEnabled = on;
}

void LegSpaManager::RemoveSock() {
    // The socks come off once: a second tap while they slide away would run the first rub step's
    // Cleaning as well and skip it.
    if (socksOff_ || stepNo != 0) return;
    socksOff_ = true;
    if (socks) world().tweens().moveY(socks->transform(), kSocksOffY, kSocksSeconds);
    show(kit::at(tools, 0));
    play(sockAud);
    Cleaning();
}

void LegSpaManager::Cleaning() {
    if (finished_) return;
    if (stepNo < static_cast<int>(dirts.size()) - 1) {
        hide(kit::at(dirts, stepNo));
        hide(kit::at(tools, stepNo));
        allowErasing(stepNo, false);
        ++stepNo;
        // Shown first: a surface that starts hidden finds its layer only once it is active.
        show(kit::at(dirts, stepNo));
        show(kit::at(tools, stepNo));
        allowErasing(stepNo, true);
        return;
    }
    // The last step: a second report of it must not end the level twice.
    finished_ = true;
    kit::finishPlay();
    hide(kit::at(tools, stepNo));
    allowErasing(stepNo, false);
    engine::logInfo("Carpet has been cleaned");
    kit::completeLevel(sceneControl, kCompleteDelay, "LegSpaManager");
}

void LegSpaManager::OilApply() {
    --oilNo;
    kit::playIfIdle(oilAud);
    if (oilNo != 0) return;
    if (!legSp) {
        engine::logError("LegSpaManager: no legSp set; the legs count as oiled at once");
        Oiled();
        return;
    }
    const engine::ObjectRef self = gameObject().ref();
    engine::World* w = &world();
    world().tweens().fade(legSp, 1, kOiledSeconds).onComplete([self, w] {
        engine::GameObject* o = w->resolve(self);
        if (!o || o->isDestroyed()) return;
        if (auto* level = o->getComponent<LegSpaManager>()) level->Oiled();
    });
}

void LegSpaManager::Oiled() {
    // The oil step's dirt (its spots) stays: the oil stays on the legs.
    if (stepNo + 1 >= static_cast<int>(dirts.size())) {
        engine::logError("LegSpaManager: the oil step is the last one; nothing follows it");
        return;
    }
    hide(kit::at(tools, stepNo));
    ++stepNo;
    // The next rub step becomes rubbable here, as after any other step, so its surface need not
    // be left open (and rubbable out of turn) from the start.
    show(kit::at(dirts, stepNo));
    show(kit::at(tools, stepNo));
    allowErasing(stepNo, true);
}
