/*
 * Runs the fan level along two tracks that may finish in either order: blades dropped through
 * WingDrop and dirt layers worked off through Cleaning. Each track sets its own flag at its end,
 * and partDone finishes play once both are set. The drop that completes the blade count also
 * brings in the clean wings after its fall, while the end of the cleaning chain shows the frame.
 */
#include "game/levels/FanManager/fan_manager.hpp"

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/motion/tween.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/levels/level_kit.hpp"

using kit::at;
using kit::setShown;

void FanManager::start() {
    const std::string who = "FanManager on '" + gameObject().name() + "': ";
    if (dirts.empty()) engine::logError(who + "no dirt layers: the cleaning chain has no steps");
    kit::requireChainLength(who, "tool", tool.size(), dirts.size());
    // The swap comes on the drop that finds wingNo equal to kSwapAfter. Counted from 0 that is
    // drop number kSwapAfter + 1, so at least that many blades are needed.
    if (fanWing.size() < static_cast<size_t>(kSwapAfter + 1))
        engine::logError(who + "fanWing has " + std::to_string(fanWing.size()) + " blades; the swap needs " +
                         std::to_string(kSwapAfter + 1));
    kit::requireRefs("FanManager", {{"fan", fan}, {"wings", wings}, {"frame", frame}});
    // Must be sized before pointAtNextBlade runs, which shows no hand for an index beyond this
    // list.
    dropped_.assign(fanWing.size(), false);
    if (!wingHand.empty() && wingHand.size() < fanWing.size())
        engine::logError(who + "wingHand has " + std::to_string(wingHand.size()) + " hands for " +
                         std::to_string(fanWing.size()) + " blades; the last ones get none");
    pointAtNextBlade();
    if (!dirts.empty()) kit::onGoalMet(dirts.back(), *this, &FanManager::LastLayerTouched, "FanManager");
}

void FanManager::LastLayerTouched() {
    // Counts only while the chain stands on its last step: with four layers, stepNo must be 3.
    if (stepNo != static_cast<int>(dirts.size()) - 1) return;
    layersDone_ = true;
    partDone();
}

// Shows the hand of the first blade still in place and hides the others. With dropped_ at true,
// false, false, hand 1 shows and hands 0 and 2 are hidden.
void FanManager::pointAtNextBlade() {
    bool pointed = false;
    for (size_t i = 0; i < wingHand.size(); ++i) {
        const bool next = !pointed && !bladesOff_ && i < dropped_.size() && !dropped_[i];
        setShown(wingHand[i], next);
        pointed = pointed || next;
    }
}

void FanManager::partDone() {
    if (bladesOff_ && layersDone_) kit::finishPlay();
}

void FanManager::WingDrop(int wing) {
    if (!kit::inRange(fanWing, wing, "FanManager.WingDrop", "fanWing")) return;
    if (dropped_.size() < fanWing.size()) dropped_.resize(fanWing.size(), false);
    // A second press on a fallen blade must not count, or wingNo would reach the swap with blades
    // still hanging.
    if (dropped_[static_cast<size_t>(wing)]) return;
    dropped_[static_cast<size_t>(wing)] = true;

    kit::play(wingAud);
    // Set before pointAtNextBlade, which then hides every hand.
    if (wingNo == kSwapAfter) bladesOff_ = true;
    pointAtNextBlade();
    engine::GameObject* blade = fanWing[static_cast<size_t>(wing)];
    if (wingNo == kSwapAfter) {
        partDone();
        // The clean blades come in once the third blade has fallen; the level script may be gone
        // by then (the scene left), so it is looked up again.
        const engine::ObjectRef self = gameObject().ref();
        engine::World* w = &world();
        auto swap = [self, w] {
            engine::GameObject* o = w->resolve(self);
            if (!o || o->isDestroyed()) return;
            if (auto* m = o->getComponent<FanManager>()) m->SwapWings();
        };
        // Without a blade object there is no fall whose end could start the swap, so it runs at
        // once.
        if (blade)
            world().tweens().moveY(blade->transform(), kDropY, kDropSeconds).onComplete(swap);
        else
            swap();
        return;
    }
    if (blade) world().tweens().moveY(blade->transform(), kDropY, kDropSeconds);
    ++wingNo;
}

void FanManager::SwapWings() {
    swapped_ = true;
    setShown(wings, true);
    if (wings) world().tweens().moveX(wings->transform(), 0, kWingsInSeconds);
    if (fan) world().tweens().moveX(fan->transform(), kFanOutX, kFanOutSeconds);
    kit::setSprite(wingSp, cleanSp);
}

void FanManager::Cleaning() {
    // A true result ends the call; otherwise the chain is over, the current tool is hidden and the
    // frame appears.
    if (kit::advanceChain(dirts, tool, stepNo)) return;
    setShown(at(tool, stepNo), false);
    WingFix();
}

void FanManager::WingFix() { setShown(frame, true); }
