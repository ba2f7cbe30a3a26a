#include "game/levels/Carpet/carpet_manager.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "game/levels/level_kit.hpp"

using kit::at;
using kit::setShown;

void CarpetManager::start() {
    const std::string who = "CarpetManager on '" + gameObject().name() + "': ";
    if (dirts.empty()) engine::logError(who + "no dirt layers: the chain has no steps");
    kit::requireChainLength(who, "tool", tool.size(), dirts.size());
    kit::requireRefs("CarpetManager", {{"sceneControl", sceneControl}, {"cardManager", cardManager}});
    if (!dirts.empty()) kit::onGoalMet(dirts.back(), *this, &CarpetManager::LastLayerDone, "CarpetManager");
}

void CarpetManager::LastLayerDone() {
    if (!finished_ && stepNo == static_cast<int>(dirts.size()) - 1) kit::finishPlay();
}

void CarpetManager::StartShower() {
    if (!cardManager) return;
    cardManager->inputEnabled = true;
    // The surface finds its card when it wakes; a surface still asleep (its step not shown yet)
    // has not, so the card is looked up the same way here.
    engine::EraseLayer* card = cardManager->layer;
    if (!card) card = cardManager->gameObject().getComponentInChildren<engine::EraseLayer>(true);
    if (card) card->inputEnabled = true;
}

void CarpetManager::Cleaning() {
    if (finished_) return;
    if (kit::advanceChain(dirts, tool, stepNo)) return;
    finished_ = true;
    setShown(at(tool, stepNo), false);
    engine::logInfo("Carpet has been cleaned");
    kit::finishPlay();
    kit::completeLevel(sceneControl, kCompleteDelay, "CarpetManager");
}
