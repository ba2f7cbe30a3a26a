/*
 * Runs the bed level in stages: bedding flies off piece by piece, the grid is tapped and the wood
 * jumps to the bucket, the dirt layers are cleaned in turn, and the bedding returns clean. bedNo
 * counts the removed pieces and stepNo points at the current dirt layer, its tool and its erase
 * surface. Outside events call the public steps, while enabled colliders limit which tap can come
 * next. The coroutines WoodDrop and MakeBed time the stretches between stages, and MakeBed ends
 * the level.
 */
#include "game/levels/Bedroom/bed_setup.hpp"

#include <algorithm>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

using kit::at;
using kit::setShown;

namespace {

void setCollider(engine::GameObject* o, bool on) { kit::enableCollider(o, on); }

}  // namespace

void BedSetup::start() {
    const std::string who = "BedSetup on '" + gameObject().name() + "': ";
    if (bedSet.size() < static_cast<size_t>(kBeddingPieces))
        engine::logError(who + "bedSet has " + std::to_string(bedSet.size()) + " pieces; " +
                         std::to_string(kBeddingPieces) + " uncover the grid");
    // The three lists share one index and are reversed together later. With pieces 0, 1, 2 but
    // positions 0, 1, the reversed lists would pair piece 2 with position 1.
    if (bedSetPos.size() != bedSet.size() || bedSetSP.size() != bedSet.size())
        engine::logError(who + "bedSet, bedSetPos and bedSetSP differ in length");
    if (tool.size() < dirts.size() || cardManager.size() < dirts.size())
        engine::logError(who + "tool and cardManager need an entry for each of the " + std::to_string(dirts.size()) +
                         " dirt layers");
    kit::requireRefs("BedSetup", {{"gridCol", gridCol}, {"sceneControl", sceneControl}});
    if (!dirts.empty()) kit::onGoalMet(dirts.back(), *this, &BedSetup::LastLayerClean, "BedSetup");
}

void BedSetup::LastLayerClean() {
    // Counts only while the last layer is the current step: with three layers, stepNo must be 2.
    // The cast to int makes an empty list give -1 and not a huge unsigned number.
    if (stepNo == static_cast<int>(dirts.size()) - 1) kit::finishPlay();
}

void BedSetup::RemoveSet(int objNo) {
    engine::GameObject* piece = at(bedSet, objNo);
    engine::logInfo(std::to_string(objNo) + "___" + (piece ? piece->name() : std::string("?")));
    if (!piece) return;
    // The wiring taps only the piece whose collider is on; a tap on any other (a scene that left
    // one on, a second call while it flies off) must not count it again.
    if (objNo != bedNo) return;
    setCollider(piece, false);
    world().tweens().move(piece->transform(), kOffScreen, kRemoveSeconds);
    ++bedNo;
    kit::play(clickAud);
    // The last counted piece hands over to the grid; before that, each removal enables the
    // collider of the next piece, which keeps the order fixed.
    if (bedNo >= kBeddingPieces) {
        engine::logInfo("Bed Clean");
        if (gridCol) gridCol->setEnabled(true);
    } else {
        setCollider(at(bedSet, bedNo), true);
    }
}

void BedSetup::RemoveGrid() {
    kit::play(clickAud);
    // Switched off at once so that a second tap on the grid cannot start another WoodDrop.
    if (gridCol) gridCol->setEnabled(false);
    if (bucket) world().tweens().localMoveX(bucket->transform(), 0, kBucketSeconds);
    startRoutine(WoodDrop());
}

engine::Routine BedSetup::WoodDrop() {
    co_await engine::WaitForSeconds(kWoodStartWait);
    for (engine::GameObject* piece : woodPiece) {
        // The wait comes before each jump, so with three pieces the last one leaves kWoodStartWait
        // plus three times kWoodEach after the start. A null entry still uses up its wait.
        co_await engine::WaitForSeconds(kWoodEach);
        if (piece) world().tweens().jump(piece->transform(), kBucketDrop, kJumpHeight, 1, kJumpSeconds);
        kit::playIfIdle(woodAud);
    }
    co_await engine::WaitForSeconds(kWoodEndWait);
    kit::stop(woodAud);
    engine::logInfo("This bed is ready");
    if (gridCol) world().tweens().moveX(gridCol->gameObject().transform(), kGridOffX, kRemoveSeconds);
    co_await engine::WaitForSeconds(kFirstStepWait);
    // The first layer and its tool appear only after the grid has been sent off screen; until then
    // there is nothing to clean.
    setShown(at(dirts, stepNo), true);
    setShown(at(tool, stepNo), true);
}

// Lets the current step's surface take input, together with its layer if it has one. Once the bed
// making has begun the call is ignored.
void BedSetup::Tool() {
    if (making_) return;
    engine::EraseSurface* surface = at(cardManager, stepNo);
    if (!surface) return;
    surface->SetInputEnabled(true);
    if (surface->layer) surface->layer->SetInputEnabled(true);
}

void BedSetup::Cleaning() {
    // The last step's end starts the bed making once: a second report would reverse the bedding
    // back and finish the level twice.
    if (making_) return;
    // A true result means the chain moved on and ends the call; the finish below runs only on
    // false.
    if (kit::advanceChain(dirts, tool, stepNo)) return;
    making_ = true;
    kit::finishPlay();
    setShown(at(tool, stepNo), false);
    engine::logInfo("Bed has been cleaned");
    // Pieces came off as 0, 1, 2 and go back as 2, 1, 0. Reversing all three lists keeps each
    // piece beside its own position and sprite.
    std::reverse(bedSet.begin(), bedSet.end());
    std::reverse(bedSetPos.begin(), bedSetPos.end());
    std::reverse(bedSetSP.begin(), bedSetSP.end());
    startRoutine(MakeBed());
}

// Changes each piece to its clean sprite, waits kMakeEach and then sends it to its place, so the
// piece at index 1 jumps after two waits. Missing entries skip their own action but keep the
// rhythm.
engine::Routine BedSetup::MakeBed() {
    for (size_t i = 0; i < bedSet.size(); ++i) {
        engine::GameObject* piece = bedSet[i];
        if (piece) {
            if (engine::Sprite* clean = at(bedSetSP, static_cast<int>(i)))
                kit::setSprite(piece->getComponent<engine::SpriteRenderer>(), clean);
        }
        co_await engine::WaitForSeconds(kMakeEach);
        if (piece && i < bedSetPos.size())
            world().tweens().jump(piece->transform(), bedSetPos[i], kJumpHeight, 1, kJumpSeconds);
        kit::play(swipAud);
    }
    co_await engine::WaitForSeconds(kEndAnimWait);
    setShown(endAnim, true);
    co_await engine::WaitForSeconds(kCompleteWait);
    LevelComplete();
}

void BedSetup::LevelComplete() {
    if (sceneControl)
        sceneControl->LevelComplete();
    else
        engine::logError("BedSetup: no sceneControl set; the level cannot report its completion");
}
