#include "game/levels/Sushi/sushi_roll.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/tween.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/components/restoring.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

namespace {

using engine::Vec3;
using kit::at;
using kit::hide;
using kit::play;
using kit::show;

constexpr float kSheetY = -1.2f;        // the mat's stop after laying the sheet
constexpr float kRollY = 2.4f;          // the mat's stop after rolling
constexpr Vec3 kRollRest{1, 0.5f, 0};   // the rolled sushi waits here for the last piece
constexpr Vec3 kTray{-1.0f, -6.0f, 0};  // the tray (local), below the hint and skip buttons
constexpr float kCompleteDelay = 1;     // session marked over -> LevelComplete

}  // namespace

void SushiRoll::start() {
    kit::requireRefs("SushiRoll", {{"roller", roller}, {"sushiComp", sushiComp}, {"sceneControl", sceneControl}});
    if (vegePos.size() < vege.size())
        engine::logError("SushiRoll: vegePos has " + std::to_string(vegePos.size()) + " entries for " +
                         std::to_string(vege.size()) + " pieces");
    if (bg) bg->sprite = newBg;
    show(at(ingredient, ingNo));
    if (hint) hint->sprite = hintBg;
    show(hintObj);
}

engine::Routine SushiRoll::SwitchTask(float wait) {
    hide(at(ingredient, ingNo));
    ++ingNo;
    co_await engine::WaitForSeconds(wait);
    // Past the last prompt there is nothing to show.
    show(at(ingredient, ingNo));
}

void SushiRoll::openLayer(engine::GameObject* layer, engine::EraseSurface* surface, engine::EraseLayer* card) {
    if (surface) surface->SetInputEnabled(true);
    if (card) card->SetInputEnabled(true);
    if (layer)
        if (auto* r = layer->getComponent<Restoring>()) r->StartFill();
}

void SushiRoll::Rice() { openLayer(rice, riceScratch, riceScratch1); }
void SushiRoll::Ketchup() { openLayer(ketchup, ketchupScratch, ketchupScratch1); }
void SushiRoll::Mayo() { openLayer(mayo, mayoScratch, mayoScratch1); }

void SushiRoll::AddBlack() {
    show(roller);
    play(rollAud);
    show(blackSheet);
    if (roller) {
        engine::World* w = &world();
        const engine::ObjectRef rollerRef = roller->ref();
        const engine::ObjectRef self = gameObject().ref();
        world().tweens().moveY(roller->transform(), kSheetY, 1).onComplete([w, rollerRef, self] {
            if (engine::GameObject* o = w->resolve(self))
                if (auto* me = o->getComponent<SushiRoll>()) kit::stop(me->rollAud);
            hide(w->resolve(rollerRef));
        });
    }
    startRoutine(SwitchTask(kSheetSwitch));
    Rice();
    SetRoll();
}

void SushiRoll::SetRoll() {
    for (engine::EraseLayer* card : sauses) {
        if (!card) continue;
        if (auto* r = card->gameObject().getComponent<engine::SpriteRenderer>()) world().tweens().fade(r, 1, 0.1f);
        card->FillInstantly();
    }
}

void SushiRoll::RiceComp() {
    startRoutine(SwitchTask(kLayerSwitch));
    Ketchup();
}

void SushiRoll::KetchupComp() {
    startRoutine(SwitchTask(kLayerSwitch));
    Mayo();
}

void SushiRoll::MayoComp() { startRoutine(SwitchTask(kLayerSwitch)); }

void SushiRoll::AddVege() {
    // Every piece is placed once: a call past the last one would address a piece that does not
    // exist, and would start the tray a second time.
    if (!kit::inRange(vege, vegNo, "SushiRoll.AddVege", "vege")) return;
    hide(at(ingredient, ingNo));
    engine::GameObject* piece = at(vege, vegNo);
    show(piece);
    play(swipAud);
    if (piece) {
        const Vec3 to = static_cast<size_t>(vegNo) < vegePos.size() ? vegePos[static_cast<size_t>(vegNo)]
                                                                    : piece->transform().localPosition();
        world().tweens().localMove(piece->transform(), to, 0.5f);
        world().tweens().scale(piece->transform(), 1.0f, 0.5f);
    }
    ++vegNo;
    if (vegNo < static_cast<int>(vege.size()))
        startRoutine(SwitchTask(kPieceSwitch));
    else
        startRoutine(SushiTray());
}

void SushiRoll::RollBack() {
    // The prompt stays up until the roll is done, so a second tap would switch prompts twice and
    // skip the last piece's prompt: the level could never finish.
    if (rolled_) return;
    rolled_ = true;
    show(roller);
    if (roller) world().tweens().moveY(roller->transform(), kRollY, 1);
    play(rollAud);
    startRoutine(SushiComplete());
}

engine::Routine SushiRoll::SushiComplete() {
    co_await engine::WaitForSeconds(1);
    kit::stop(rollAud);
    if (roller) kit::setSprite(roller->getComponent<engine::SpriteRenderer>(), sushi);
    hide(sushiComp);
    co_await engine::WaitForSeconds(0.3);
    if (roller) world().tweens().move(roller->transform(), kRollRest, 0.5f);
    play(swipAud);
    startRoutine(SwitchTask(kLayerSwitch));
}

engine::Routine SushiRoll::SushiTray() {
    // The player is done with the last piece: the session stops now rather than when the roll
    // starts for the tray, so a clock that runs out during the carry cannot raise the time-out
    // over a finished level (it would end on both the complete and the failed panel).
    kit::finishPlay();
    co_await engine::WaitForSeconds(0.7);
    if (roller) world().tweens().localMove(roller->transform(), kTray, 0.5f);
    co_await engine::WaitForSeconds(kCompleteDelay);
    if (sceneControl)
        sceneControl->LevelComplete();
    else
        engine::logError("SushiRoll: no sceneControl set; the level cannot report its completion");
}
