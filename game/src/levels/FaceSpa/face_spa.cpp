/*
 * Treats one spot on the face: the tag of the tool entering its trigger picks the action, and most
 * actions report their result to the shared FaceSpaManager. Wiping, eye cleaning and rinsing go
 * through fadeThen, where fading_ admits one fade at a time. Acne has its own squeeze tween, while
 * cream and mask take effect at once. Tween callbacks find the spot again through onSpot and do
 * not hold a pointer to it.
 */
#include "game/levels/FaceSpa/face_spa.hpp"

#include "engine/audio/audio.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/flow/vibration.hpp"
#include "game/levels/FaceSpa/face_spa_manager.hpp"
#include "game/levels/level_kit.hpp"

namespace {

// Runs `f` on the spot behind `self` if it still exists when a tween ends (the scene may be
// unloaded before).
template <class F>
std::function<void()> onSpot(engine::World* w, engine::ObjectRef self, F f) {
    // The object is held as a reference and resolved when the tween ends, but the world is a plain
    // pointer and has to outlive the callback.
    return [w, self, f] {
        engine::GameObject* o = w->resolve(self);
        if (!o || o->isDestroyed()) return;
        if (auto* spot = o->getComponent<FaceSpa>()) f(*spot);
    };
}

}  // namespace

void FaceSpa::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& tool = other.gameObject();
    if (tool.compareTag("Wipe")) RemoveDirt();
    if (tool.compareTag("Acne")) RemoveAcne();
    if (tool.compareTag("Eye")) RemoveEyeDirt();
    if (tool.compareTag("Cream")) ApplyCream();
    if (tool.compareTag("Roll")) ApplyMask();
    if (tool.compareTag("Water")) RemoveMask();
}

void FaceSpa::fadeThen(float seconds, void (FaceSpaManager::*done)()) {
    // Contacts during a running fade are dropped, so one fade gives one report.
    if (fading_ || !objSp) return;
    fading_ = true;
    world().tweens().fade(objSp, 0, seconds).onComplete(onSpot(&world(), gameObject().ref(), [done](FaceSpa& s) {
        s.fading_ = false;
        // The collider goes off before the manager is told, so the finished spot no longer takes
        // contacts when the level reacts.
        if (s.objCol) s.objCol->setEnabled(false);
        if (FaceSpaManager* level = FaceSpaManager::instance) (level->*done)();
    }));
}

void FaceSpa::RemoveDirt() {
    FaceSpaManager* level = FaceSpaManager::instance;
    // Checked before fadeThen, which sets fading_ itself; this way a repeated contact does not
    // restart the sound.
    if (level && !fading_) kit::play(level->dirtAud);
    fadeThen(kWipeSeconds, &FaceSpaManager::DirtComplete);
}

void FaceSpa::RemoveAcne() {
    if (FaceSpaManager* level = FaceSpaManager::instance) kit::play(level->acneAud);
    // Switched off on contact and not at the end of the tween, because no fading_ check protects
    // this path from a second squeeze.
    if (objCol) objCol->setEnabled(false);
    Vibration::Vibrate(kSqueezeBuzzMs);
    auto squeezed = onSpot(&world(), gameObject().ref(), [](FaceSpa& s) {
        kit::setSprite(s.objSp, s.acne);
        kit::hide(s.pimple);
        if (FaceSpaManager* level = FaceSpaManager::instance) level->AcneComplete();
    });
    // A spot without a pimple object has nothing to animate, so its result is applied straight
    // away and still counts.
    if (pimple)
        world().tweens().scaleY(pimple->transform(), 1, kSqueezeSeconds).onComplete(squeezed);
    else
        squeezed();
}

void FaceSpa::RemoveEyeDirt() {
    FaceSpaManager* level = FaceSpaManager::instance;
    if (level && !fading_) kit::play(level->dirtAud);
    fadeThen(kEyeSeconds, &FaceSpaManager::EyeDirtComplete);
}

void FaceSpa::ApplyCream() {
    // An enabled renderer means the cream is already on, so each spot reports it once.
    if (!objSp || objSp->enabled()) return;
    if (FaceSpaManager* level = FaceSpaManager::instance) kit::play(level->creamAud);
    objSp->setEnabled(true);
    if (FaceSpaManager* level = FaceSpaManager::instance) level->CreamComplete();
}

// Hides the spot's sprite and stops further contacts; unlike the other treatments, it reports
// nothing to the manager.
void FaceSpa::ApplyMask() {
    kit::setRendererOn(objSp, false);
    if (objCol) objCol->setEnabled(false);
}

void FaceSpa::RemoveMask() {
    // Only the contact that starts the fade counts: the level ends when that fade does.
    if (fading_ || !objSp) return;
    // Told before the fade begins. The same conditions stand above because fadeThen's own check
    // would come too late to hold back a repeated RinseStarted.
    if (FaceSpaManager* level = FaceSpaManager::instance) level->RinseStarted();
    fadeThen(kRinseSeconds, &FaceSpaManager::RemoveMask);
}
