/*
 * Runs the preparation half of the sushi level: the rice bowl is washed and emptied into the
 * boiler, then the ingredients are cut one after another. Colliders keep the order: a step
 * switches off the collider it was started from, and its routine switches on the next one when the
 * animation is over. The index cutNo picks the current entry in the plates, vegetables and scratch
 * layers, and moves on only when a cut piece has been sent away. After the fish, the script shows
 * the sushi object and deactivates its own.
 */
#include "game/levels/Sushi/sushi_vegi.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/levels/level_kit.hpp"

namespace {

using engine::Vec3;
using kit::at;
using kit::enableCollider;
using kit::hide;
using kit::play;
using kit::show;

constexpr Vec3 kSinkSpot{1.5f, -0.75f, 0};    // where the bowl is washed
constexpr Vec3 kBoilerSpot{-2.25f, 5.5f, 0};  // above the boiler, where the bowl tips
constexpr Vec3 kCoverAside{1.7f, 0.2f, 0};    // the lid lifted off (local)
constexpr Vec3 kCoverOn{-0.1f, 0.7f, 0};      // the lid back on (local)
constexpr Vec3 kBoardSpot{-2, -0.7f, 0};      // the chopping board
constexpr float kPieceY = -6;                 // the row of bowls the cut pieces go to, below the hint and skip buttons

// For collider pointers held directly, whereas kit::enableCollider is given the object. A null
// pointer is ignored, so an empty slot in plates needs no check by the caller.
void setColliderOn(engine::BoxCollider* c, bool on) {
    if (c) c->setEnabled(on);
}

}  // namespace

// Only reports incomplete wiring; it neither stops the level nor changes any state.
void SushiVegi::start() {
    kit::requireRefs("SushiVegi", {{"riceBowl", riceBowl},
                                   {"sink", sink},
                                   {"boiler", boiler},
                                   {"boilerCover", boilerCover},
                                   {"peeler", peeler},
                                   {"knife", knife},
                                   {"sushi", sushi}});
    // cutNo indexes this list, so its order must be the cutting order, with the fish at kFish.
    if (vegetable.size() < kIngredients)
        engine::logError("SushiVegi: vegetable has " + std::to_string(vegetable.size()) + " entries for " +
                         std::to_string(kIngredients) + " ingredients");
    if (plates.size() < kIngredients)
        engine::logError("SushiVegi: plates has " + std::to_string(plates.size()) + " entries for " +
                         std::to_string(kIngredients) + " ingredients");
    if (cutter.size() < 2) engine::logError("SushiVegi: cutter needs the peeler set and the knife set");
}

// The collider goes off before the flight so that a second tap cannot start another jump. The sink
// is opened only on landing, 0.7 s later.
void SushiVegi::Rice() {
    if (!riceBowl) return;
    enableCollider(riceBowl, false);
    auto& tweens = world().tweens();
    tweens.scale(riceBowl->transform(), 1.3f, 0.5f);
    play(bowlAud);
    engine::World* w = &world();
    // The callback runs later, when the sink may be gone, so it keeps a handle and resolves it
    // then instead of holding a raw pointer.
    const engine::ObjectRef sinkRef = sink ? sink->ref() : engine::ObjectRef{};
    tweens.jump(riceBowl->transform(), kSinkSpot, 3, 1, 0.7f).onComplete([w, sinkRef] {
        enableCollider(w->resolve(sinkRef), true);
    });
}

void SushiVegi::Wash() {
    play(tabAud);
    enableCollider(sink, false);
    show(water);
    startRoutine(WashWait());
}

// The 1.5 s wait matches the fade, so the water disappears just as the fade ends, 0.5 + 1.5 = 2 s
// after the tap. Only then does the boiler accept a tap.
engine::Routine SushiVegi::WashWait() {
    co_await engine::WaitForSeconds(0.5);
    if (waterSp) world().tweens().fade(waterSp, 1, 1.5f);
    co_await engine::WaitForSeconds(1.5);
    hide(water);
    enableCollider(boiler, true);
}

void SushiVegi::Boiler() {
    enableCollider(boiler, false);
    if (boilerCover) world().tweens().localMove(boilerCover->transform(), kCoverAside, 0.5f);
    play(coverAud);
    startRoutine(BoilWait());
}

engine::Routine SushiVegi::BoilWait() {
    auto& tweens = world().tweens();
    if (boilerCover) tweens.rotate(boilerCover->transform(), Vec3{0, 0, -70}, 0.3f);
    co_await engine::WaitForSeconds(0.5);

    play(bowlAud);
    if (riceBowl) {
        tweens.jump(riceBowl->transform(), kBoilerSpot, 2.5f, 1, 0.7f);
        tweens.scale(riceBowl->transform(), 0.7f, 0.5f);
    }
    co_await engine::WaitForSeconds(1);

    if (riceBowl) tweens.rotate(riceBowl->transform(), Vec3{55, 0, 0}, 0.5f);
    co_await engine::WaitForSeconds(0.7);

    if (boilerCover) {
        tweens.localMove(boilerCover->transform(), kCoverOn, 0.5f);
        tweens.rotate(boilerCover->transform(), Vec3{0, 0, 0}, 0.3f);
    }
    play(coverAud);
    co_await engine::WaitForSeconds(0.7);

    setColliderOn(at(plates, cutNo), true);
}

// Ingredients before kFish are peeled first and get the peeler set; the fish goes straight to the
// knife. The scratch lists are therefore read only for indices below kFish.
void SushiVegi::ChooseVege() {
    // Past the fish there is no ingredient left to choose; a stray call must not index past the
    // arrays.
    if (!kit::inRange(vegetable, cutNo, "SushiVegi.ChooseVege", "vegetable")) return;
    setColliderOn(chopper, false);
    setColliderOn(at(plates, cutNo), false);
    if (engine::GameObject* v = at(vegetable, cutNo)) world().tweens().jump(v->transform(), kBoardSpot, 0.5f, 1, 0.5f);
    play(tabAud);

    if (cutNo < kFish) {
        show(at(cutter, 0));
        if (engine::EraseSurface* s = at(vegeScratch, cutNo)) s->SetInputEnabled(true);
        if (engine::EraseLayer* l = at(vegeScratch1, cutNo)) l->SetInputEnabled(true);
        enableCollider(peeler, true);
    } else {
        show(at(cutter, 1));
        enableCollider(at(vegetable, cutNo), true);
    }
}

void SushiVegi::Peel() { enableCollider(peeler, false); }

// Joins the path the fish takes directly: knife set shown and the ingredient itself tappable.
void SushiVegi::PeelComp() {
    hide(at(cutter, 0));
    show(at(cutter, 1));
    enableCollider(at(vegetable, cutNo), true);
}

// Switching the collider off keeps a second tap from starting a second cut, which would advance
// cutNo twice.
void SushiVegi::knifeOn(engine::GameObject* ingredient) {
    if (knife) knife->play();
    enableCollider(ingredient, false);
}

void SushiVegi::KnifeCarrot() {
    knifeOn(carrot);
    startRoutine(CarrotWait());
}

void SushiVegi::KnifeCucmb() {
    knifeOn(cucumber);
    startRoutine(CucmbWait());
}

void SushiVegi::KnifeFish() {
    knifeOn(fish);
    startRoutine(FishWait());
}

// The x values spread the pieces along one row, from -2.5 through 0 to 2.7. Only the fish passes
// true and so ends the stage.
engine::Routine SushiVegi::CarrotWait() { return cut(carrot, carrotCut, -2.5f, false); }
engine::Routine SushiVegi::CucmbWait() { return cut(cucumber, cucumberCut, 0, false); }
engine::Routine SushiVegi::FishWait() { return cut(fish, fishCut, 2.7f, true); }

// The sprite changes at 2 s and the piece jumps at 2.5 s. The jump looks its object up through
// cutNo, so the index must not change before that.
engine::Routine SushiVegi::cut(engine::GameObject* ingredient, engine::Sprite* cutSprite, float pieceX, bool last) {
    co_await engine::WaitForSeconds(2);
    if (ingredient) kit::setSprite(ingredient->getComponent<engine::SpriteRenderer>(), cutSprite);
    hide(at(cutter, 1));

    co_await engine::WaitForSeconds(0.5);
    play(swipAud);
    if (engine::GameObject* v = at(vegetable, cutNo))
        world().tweens().jump(v->transform(), Vec3{pieceX, kPieceY, 0}, 0.5f, 1, 0.5f);

    // The next plate opens at 3 s, once the 0.5 s jump is over; after the fish, the handover comes
    // at 4 s instead.
    if (!last) {
        co_await engine::WaitForSeconds(0.5);
        ++cutNo;
        setColliderOn(at(plates, cutNo), true);
        co_return;
    }
    co_await engine::WaitForSeconds(1.5);
    if (bg) bg->sprite = newBg;
    show(sushi);
    gameObject().setActive(false);
}
