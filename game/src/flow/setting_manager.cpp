/*
 * Keeps the sound and vibration switches in the store and runs the pause panel. SettingToggles
 * holds the switch logic; SettingManager builds one from its own fields for each call, so the
 * stored values, not the toggle object, carry the state. Pausing goes through the static
 * SceneControl::gameStatus, which PauseOn raises and PauseOff works out again from the session.
 * The Back key picks between closing the panel, leaving a hint and pausing.
 */
#include "game/flow/setting_manager.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"
#include "game/flow/sound_manager.hpp"
#include "game/flow/vibration.hpp"
#include "services/monetization_services.hpp"

namespace {

void show(engine::Image* image, engine::Sprite* sprite) {
    if (image) image->sprite = sprite;
}

}  // namespace

// ---- the shared toggles ----------------------------------------------------------------------------

void SettingToggles::ApplySettings() const {
    auto& w = engine::world();
    auto& store = w.store();
    // Missing keys get 1, so a first run starts with both switches on, while a stored 0 survives.
    // This has to come before the reads below, and Vibration::Enabled also treats a missing "Vib"
    // as off.
    if (!store.hasKey("Sound")) store.setInt("Sound", 1);
    if (!store.hasKey("Vib")) store.setInt("Vib", 1);

    const int sound = store.getInt("Sound");
    if (sound == 0) {
        w.audio().setMasterVolume(0);
        show(soundbtn, AudDeactive);
    } else if (sound == 1) {
        w.audio().setMasterVolume(1);
        show(soundbtn, AudActive);
    }

    const int vib = store.getInt("Vib");
    if (vib == 0) {
        store.setInt("Vib", 0);
        show(vibrationBtn, VibDeactive);
    } else if (vib == 1) {
        store.setInt("Vib", 1);
        show(vibrationBtn, VibActive);
    }
}

// Flips the stored value and brings image and master volume along with it. A value other than 0 or
// 1 changes nothing here, but the button buzz is still requested.
void SettingToggles::Sound() const {
    auto& w = engine::world();
    auto& store = w.store();
    const int sound = store.getInt("Sound");
    if (sound == 1) {
        show(soundbtn, AudDeactive);
        w.audio().setMasterVolume(0);
        store.setInt("Sound", 0);
    } else if (sound == 0) {
        show(soundbtn, AudActive);
        w.audio().setMasterVolume(1);
        store.setInt("Sound", 1);
    }
    Vibration::Vibrate(Vibration::kButtonMs);
}

void SettingToggles::VibrationClick() const {
    auto& store = engine::world().store();
    const int vib = store.getInt("Vib");
    if (vib == 1) {
        show(vibrationBtn, VibDeactive);
        engine::logInfo("Vibrate off");
        store.setInt("Vib", 0);
    } else if (vib == 0) {
        show(vibrationBtn, VibActive);
        engine::logInfo("Vibrate");
        // Written before the buzz because Vibrate checks this key itself; in the other order the
        // switch-on buzz would be dropped.
        store.setInt("Vib", 1);
        Vibration::Vibrate(Vibration::kSwitchOnMs);
    }
    // After switching off, the key already reads 0 and this call does nothing.
    Vibration::Vibrate(Vibration::kButtonMs);
}

// ---- the pause panel --------------------------------------------------------------------------------

SettingToggles SettingManager::toggles() const {
    return SettingToggles{soundbtn, vibrationBtn, AudActive, AudDeactive, VibActive, VibDeactive};
}

void SettingManager::start() { ApplySettings(); }

void SettingManager::update() {
    if (!world().input().keyDown(engine::Key::Back)) return;
    SceneControl* session = gameObject().getComponent<SceneControl>();
    if (!session) session = world().findObjectOfType<SceneControl>();
    // The order decides what Back does: an open pause panel closes first, then a visible hint, and
    // a pause starts only while gameStatus is false. A halted level showing neither panel
    // therefore ignores the key.
    if (pausePanel && pausePanel->activeSelf()) {
        PauseOff();
    } else if (session && session->hintPanel && session->hintPanel->activeSelf()) {
        session->HintContinue();
    } else if (!SceneControl::gameStatus) {
        PauseOn();
    }
}
void SettingManager::ApplySettings() { toggles().ApplySettings(); }
void SettingManager::Sound() { toggles().Sound(); }
void SettingManager::VibrationClick() { toggles().VibrationClick(); }

void SettingManager::PauseOn() {
    Vibration::Vibrate(Vibration::kButtonMs);
    SceneControl::gameStatus = true;
    SoundManager::Click();
    if (pausePanel) pausePanel->setActive(true);
    MonetizationServices::Ads::ShowMREC();
}

void SettingManager::PauseOff() {
    Vibration::Vibrate(Vibration::kButtonMs);
    // A level that ended (or whose review or completion came) behind the pause panel stays halted.
    SceneControl* session = gameObject().getComponent<SceneControl>();
    // The session may sit on another object, so the whole world is searched when this one has
    // none.
    if (!session) session = world().findObjectOfType<SceneControl>();
    // Without a session the result is false and play resumes.
    SceneControl::gameStatus = session && session->holdsHalt();
    SoundManager::Click();
    if (pausePanel) pausePanel->setActive(false);
    MonetizationServices::Ads::DestroyMREC();
    MonetizationServices::Ads::ShowInterstitial("Setting");
}
