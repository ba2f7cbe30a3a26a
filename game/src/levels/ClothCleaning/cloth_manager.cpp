/*
 * Runs the laundry level as tap handlers whose order is kept by three flags and a set of
 * colliders. PlaceCloth sets doorCheck, so the next OpenDoor shuts the door and hands over to the
 * detergent box. There deteCheck separates opening the box from closing it, with AddPowder in
 * between. TurnOn starts the wash, and EndWash sets cleanCheck, after which OpenDoor shows the
 * clean bucket.
 */
#include "game/levels/ClothCleaning/cloth_manager.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/levels/level_kit.hpp"

using kit::hide;
using kit::play;
using kit::setSprite;
using kit::show;

namespace {
void setCollider(engine::BoxCollider* c, bool on) {
    if (c) c->setEnabled(on);
}
}  // namespace

void ClothManager::start() {
    kit::requireRefs("ClothManager", {{"machine", machine},
                                      {"bucket", bucket},
                                      {"door", door},
                                      {"doorCol", doorCol},
                                      {"statusCol", statusCol},
                                      {"detBoxCol", detBoxCol},
                                      {"powderCol", powderCol},
                                      {"washingCloth", washingCloth},
                                      {"sceneControl", sceneControl}});
}

void ClothManager::SeprationComp() {
    hide(bucket);
    show(machine);
}

void ClothManager::SwipBucket() {
    if (whiteBuc) world().tweens().moveX(whiteBuc->transform(), kWhiteBasketX, kBasketSeconds);
    if (colorBuc) world().tweens().moveX(colorBuc->transform(), kColourBasketX, kBasketSeconds);
    hide(mach1);
    show(mach2);
}

void ClothManager::OpenDoor() {
    setSprite(door, openDoor);
    // True only after PlaceCloth. Clearing it here makes the shutting happen once, and the
    // colliders swap so that the detergent box, not the door, takes the next tap.
    if (doorCheck) {
        // Shut again in the same tap: the player only sees the closed door.
        setSprite(door, closeDoor);
        doorCheck = false;
        if (door) door->sortingOrder = kDoorShutOrder;
        deteCheck = true;
        setCollider(detBoxCol, true);
        setCollider(doorCol, false);
    }
    // The shutting tap also comes before the wash, so it takes the else branch just as the first
    // opening did.
    if (cleanCheck) {
        show(bucketClean);
        if (door) door->sortingOrder = kDoorOpenAfterWashOrder;
    } else {
        show(bicketDirt);
    }
    play(doorAud);
}

void ClothManager::PlaceCloth() { doorCheck = true; }

void ClothManager::Detergent() {
    // First tap: the flag is true, so the box opens and the powder can be tapped. After AddPowder
    // has cleared it, the next tap closes the box, hides the powder and frees statusCol for
    // TurnOn.
    if (deteCheck) {
        setSprite(powderBox, openBox);
        setCollider(powderCol, true);
    } else {
        setSprite(powderBox, closeBox);
        setCollider(statusCol, true);
        hide(powder);
        setCollider(detBoxCol, false);
    }
    play(detergentAud);
}

void ClothManager::AddPowder() {
    if (detAnim) detAnim->play();
    // Only the sound and the growing powder wait in the routine; the collider and the flag below
    // change at once.
    startRoutine(Pouring());
    setCollider(powderCol, false);
    deteCheck = false;
}

engine::Routine ClothManager::Pouring() {
    co_await engine::WaitForSeconds(kPourWait);
    play(powderAud);
    if (powder) world().tweens().scale(powder->transform(), 1.0f, kPowderGrowSeconds);
}

void ClothManager::TurnOn() {
    show(washingCloth);
    // Off before the delay starts, so a second tap cannot schedule another EndWash.
    setCollider(statusCol, false);
    // Looked up by name, so it depends on the "EndWash" entry made in registerClothCleaningTypes.
    invoke("EndWash", kWashSeconds);
}

void ClothManager::EndWash() {
    // The door has been untappable since OpenDoor shut it; now it can be opened on the washed
    // load.
    setCollider(doorCol, true);
    hide(washingCloth);
    cleanCheck = true;
}

void ClothManager::LevelComp() {
    // A repeated call must not request a second completion while the first is still waiting out
    // kCompleteDelay.
    if (completing_) return;
    completing_ = true;
    // Halt the clock for the second before the session completes, so a tap in the last second
    // cannot run out into the time-out review with a completion still pending.
    kit::finishPlay();
    kit::completeLevel(sceneControl, kCompleteDelay, "ClothManager");
}
