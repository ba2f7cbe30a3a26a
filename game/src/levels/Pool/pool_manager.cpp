/*
 * Runs a level as a chain of steps: net, trash, spray, mop, lid, water and toys. Methods such as
 * Fungus, CleanTrash and PlaceToy count finished items and start the next step at the last one,
 * while the setup routines retire one tool, wait and unlock the next. The routines wait fixed
 * times instead of listening for a tween's end, so a changed tween length needs its wait changed
 * too.
 */
#include "game/levels/Pool/pool_manager.hpp"

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/motion/particles.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/components/drag_control.hpp"
#include "game/flow/scene_control.hpp"
#include "game/flow/vibration.hpp"
#include "game/levels/level_kit.hpp"

namespace {

// Where the tools go away to (world y).
constexpr float kNetOutY = -20;
constexpr float kSprayOutY = -15;
constexpr float kMopOutY = -20;
// The trash leaves sideways, so this target is an x value, unlike the tool targets above.
constexpr float kTrashOutX = -15;
constexpr float kTrashGrow = 1.7f;
constexpr float kTrashGrowSeconds = 0.4f, kTrashFlySeconds = 0.4f;
constexpr int64_t kTrashVibrationMs = 20;
constexpr float kLidSeconds = 0.5f;
constexpr float kToySeconds = 0.7f;
constexpr float kCompleteDelay = 1;

using kit::enableCollider;
using kit::enableDrag;
using kit::hide;
using kit::play;
using kit::show;

// Indexes come from the wiring and the counters. One outside its array (a call made twice, a
// hand array shorter than its items) is refused with one line instead of reading past the end.
template <class T>
bool inRange(const std::vector<T>& v, int i, const char* op, const char* array) {
    // The sign test comes first, so the cast sees only indexes of 0 or more. A valid index returns
    // here, and the name string is built only for a refusal.
    if (i >= 0 && static_cast<size_t>(i) < v.size()) return true;
    std::string who = "PoolManager.";
    who += op;
    return kit::inRange(v, i, who, array);
}

}  // namespace

void PoolManager::start() { startRoutine(NetSetUp()); }

void PoolManager::playStar() {
    if (star) star->play();
    play(particleAud);
}

// ---- step 1: the net ---------------------------------------------------------------------------

engine::Routine PoolManager::NetSetUp() {
    co_await engine::WaitForSeconds(1);
    if (net) world().tweens().moveY(net->transform(), kNetInY, 1);
    // This wait matches the one-second move, so the net unlocks about when it arrives.
    co_await engine::WaitForSeconds(1);
    enableDrag(net, true);
}

void PoolManager::Fungus(int fungId) {
    if (!inRange(fungus, fungId, "Fungus", "fungus")) return;
    if (engine::GameObject* piece = fungus[static_cast<size_t>(fungId)]) {
        enableCollider(piece, false);
        if (netCaught) {
            // As a child at the local origin, the caught piece sits on netCaught and follows it
            // from then on.
            piece->transform().setParent(&netCaught->transform(), true);
            piece->transform().setLocalPosition({0, 0, 0});
        }
    }
    // An empty slot counts too, so it cannot block the step: with five entries, the fifth accepted
    // call starts GarbageSetup.
    ++fungusNo;
    // Pieces caught in quick succession let the running sound finish instead of restarting it.
    if (fungPickAud && !fungPickAud->isPlaying()) fungPickAud->play();
    if (fungusNo >= static_cast<int>(fungus.size())) {
        engine::logInfo("Fungus Finish");
        startRoutine(GarbageSetup());
    }
}

engine::Routine PoolManager::GarbageSetup() {
    // Dragging ends before the net is moved out, so the finger and the tween do not both steer it.
    enableDrag(net, false);
    co_await engine::WaitForSeconds(0.5);
    playStar();
    if (net) world().tweens().moveY(net->transform(), kNetOutY, 1);
    co_await engine::WaitForSeconds(1);
    offerTrash(trashNo);
}

// ---- step 2: the trash -------------------------------------------------------------------------

void PoolManager::offerTrash(int index) {
    // Both arrays are checked before either is used, so an item is not activated without its hand,
    // or the other way round.
    if (!inRange(grabageHand, index, "offer trash", "grabageHand") ||
        !inRange(grabage, index, "offer trash", "grabage"))
        return;
    show(grabageHand[static_cast<size_t>(index)]);
    enableCollider(grabage[static_cast<size_t>(index)], true);
}

void PoolManager::CleanTrash(int trashId) {
    // Two indexes are at work: trashNo names the hand on show, trashId the item that goes. With
    // trashNo 0 and trashId 2, hand 0 is hidden, item 2 flies off and item 1 is offered next.
    if (!inRange(grabageHand, trashNo, "CleanTrash", "grabageHand") ||
        !inRange(grabage, trashId, "CleanTrash", "grabage"))
        return;
    hide(grabageHand[static_cast<size_t>(trashNo)]);
    ++trashNo;
    play(trashSwip1);

    // The item named by the argument goes, whatever the counter says: it swells, then flies off
    // to the left, keeping its collider on the way.
    if (engine::GameObject* item = grabage[static_cast<size_t>(trashId)]) {
        auto& tweens = world().tweens();
        // The swell ends later, when a raw pointer to the item could be stale, so the callback
        // looks it up again through the handle.
        const engine::ObjectRef ref = item->ref();
        engine::World* w = &world();
        tweens.scale(item->transform(), kTrashGrow, kTrashGrowSeconds).onComplete([w, ref] {
            if (engine::GameObject* o = w->resolve(ref))
                w->tweens().moveX(o->transform(), kTrashOutX, kTrashFlySeconds);
        });
    }
    Vibration::Vibrate(kTrashVibrationMs);

    // With three items, counts 1 and 2 offer the item at that index, and count 3 falls through to
    // bring in the spray.
    if (trashNo < static_cast<int>(grabage.size())) {
        offerTrash(trashNo);
        return;
    }
    playStar();
    engine::logInfo("Clean Trash Finish");
    if (spray) {
        // The spray becomes draggable only once it has arrived.
        const engine::ObjectRef ref = spray->ref();
        engine::World* w = &world();
        world().tweens().moveY(spray->transform(), kSprayInY, 1).onComplete([w, ref] {
            enableDrag(w->resolve(ref), true);
        });
    }
}

// Only hides the insect: nothing is counted, so no step waits for it.
void PoolManager::KillInsect(int insectNo) {
    if (!inRange(insect, insectNo, "KillInsect", "insect")) return;
    hide(insect[static_cast<size_t>(insectNo)]);
}

// ---- steps 3 and 4: the stains and the mud -----------------------------------------------------

void PoolManager::Spray() {
    if (shineScratch) shineScratch->inputEnabled = true;
    if (shineScratch1) shineScratch1->inputEnabled = true;
}

void PoolManager::RustClean() {
    enableDrag(spray, false);
    startRoutine(MopSetUp());
}

engine::Routine PoolManager::MopSetUp() {
    // Counted from RustClean, the mop starts moving after 1 s and unlocks after 2 s (0.5 + 0.5 +
    // 1). The spray leaves from 0.5 s to 1.2 s, so the two movements overlap briefly.
    co_await engine::WaitForSeconds(0.5);
    playStar();
    if (spray) world().tweens().moveY(spray->transform(), kSprayOutY, 0.7f);
    hide(DirtBody);
    co_await engine::WaitForSeconds(0.5);
    if (mop) world().tweens().moveY(mop->transform(), kMopInY, 1);
    co_await engine::WaitForSeconds(1);
    enableDrag(mop, true);
}

void PoolManager::Mop() {
    if (dirtScratch) dirtScratch->inputEnabled = true;
    if (dirtScratch1) dirtScratch1->inputEnabled = true;
}

void PoolManager::MudClean() {
    enableDrag(mop, false);
    if (mop) {
        // The move away runs while the mop is already hidden: it vanishes at once.
        world().tweens().moveY(mop->transform(), kMopOutY, 0.5f);
        hide(mop);
    }
    startRoutine(LidSetup());
    engine::logInfo("Mud has been clean");
}

// ---- steps 5 and 6: the cover and the water ----------------------------------------------------

engine::Routine PoolManager::LidSetup() {
    // The lid unlocks 1.5 s after MudClean, which leaves the star effect a second of its own.
    co_await engine::WaitForSeconds(0.5);
    playStar();
    co_await engine::WaitForSeconds(1);
    enableCollider(lid, true);
    show(lidHand);
}

void PoolManager::FixLid() {
    // The collider goes off first, because another contact during the move would start a second
    // WaterSetUp.
    enableCollider(lid, false);
    hide(lidHand);
    if (lid) world().tweens().move(lid->transform(), engine::Vec3{lidPosition.x, lidPosition.y, 0}, kLidSeconds);
    startRoutine(WaterSetUp());
}

engine::Routine PoolManager::WaterSetUp() {
    // This wait equals kLidSeconds, so the star plays as the lid settles into place.
    co_await engine::WaitForSeconds(0.5);
    playStar();
    co_await engine::WaitForSeconds(1);
    enableCollider(tape, true);
    show(tapeHand);
}

void PoolManager::FillWater() {
    enableCollider(tape, false);
    hide(tapeHand);
    if (waterFlow) world().tweens().scale(waterFlow->transform(), 1, 0.5f);
    startRoutine(Filling());
}

engine::Routine PoolManager::Filling() {
    co_await engine::WaitForSeconds(0.2);
    play(waterFlowAud);
    co_await engine::WaitForSeconds(1);
    if (waterSp) world().tweens().fade(waterSp, 1, 3);
    // The fade takes 3 s, so the water is fully visible half a second before the flow disappears.
    // From FillWater to the first toy it takes 0.2 + 1 + 3.5 + 1 = 5.7 s.
    co_await engine::WaitForSeconds(3.5);
    hide(waterFlow);
    playStar();
    co_await engine::WaitForSeconds(1);
    offerToy(toyNo);
}

// ---- step 7: the toys --------------------------------------------------------------------------

void PoolManager::offerToy(int index) {
    if (!inRange(toyHand, index, "offer toy", "toyHand") || !inRange(toy, index, "offer toy", "toy")) return;
    show(toyHand[static_cast<size_t>(index)]);
    enableCollider(toy[static_cast<size_t>(index)], true);
}

void PoolManager::PlaceToy(int toyId) {
    // toyId indexes all three arrays below. A refusal here comes before anything changes, so toyNo
    // does not count the failed call.
    if (!inRange(toy, toyId, "PlaceToy", "toy") || !inRange(toyPos, toyId, "PlaceToy", "toyPos") ||
        !inRange(toyHand, toyId, "PlaceToy", "toyHand"))
        return;
    const auto i = static_cast<size_t>(toyId);
    play(toyAud);
    if (engine::GameObject* item = toy[i]) {
        enableCollider(item, false);
        world().tweens().move(item->transform(), engine::Vec3{toyPos[i].x, toyPos[i].y, 0}, kToySeconds);
    }
    hide(toyHand[i]);

    // toyId says which toy was placed, while toyNo counts placements and picks the next offer.
    // With three toys and a start at 0, the third placement makes it 3 and ends the level.
    ++toyNo;
    if (toyNo < static_cast<int>(toy.size())) {
        offerToy(toyNo);
        return;
    }
    playStar();
    engine::logInfo("Level Finish");
    // The session is over from here: dragging stops and the countdown halts during the wait.
    kit::finishPlay();
    // LevelComplete is found by name, so it has to be registered under exactly this string.
    invoke("LevelComplete", kCompleteDelay);
}

void PoolManager::LevelComplete() {
    if (sceneControl)
        sceneControl->LevelComplete();
    else
        engine::logError("PoolManager: no sceneControl set; the level cannot complete");
}
