/*
 * Registers the sound, vibration and settings components with the type registry, pairing a string
 * name with a C++ member pointer for each field and method. The strings are the lookup names:
 * renaming a C++ member is harmless while its string stays, but changing a string breaks whatever
 * refers to it.
 */
#include "game/flow/sound_types.hpp"

#include "engine/core/reflection.hpp"
#include "game/flow/audio_handler.hpp"
#include "game/flow/setting_manager.hpp"
#include "game/flow/sound_manager.hpp"
#include "game/flow/vib_loop.hpp"

void registerSoundTypes() {
    auto& r = engine::TypeRegistry::instance();
    r.add<SoundManager>("SoundManager")
        .field("btnCk", &SoundManager::btnCk)
        .field("bgAud", &SoundManager::bgAud)
        .field("fail", &SoundManager::fail)
        .field("comp", &SoundManager::comp);
    r.add<AudioHandler>("AudioHandler")
        .field("sceneAud", &AudioHandler::sceneAud)
        .method("AudioReset", &AudioHandler::AudioReset);
    // StopVibrate is the flag that Buzz() tests, and stopVibration() is the method that raises it;
    // the two names are easy to swap.
    r.add<VibLoop>("VibLoop")
        .field("StopVibrate", &VibLoop::StopVibrate)
        .method("LoopVibration", &VibLoop::LoopVibration)
        .method("stopVibration", &VibLoop::stopVibration);
    // The toggles() helper is not registered, so it can be called from C++ but not found by name.
    r.add<SettingManager>("SettingManager")
        .field("soundbtn", &SettingManager::soundbtn)
        .field("vibrationBtn", &SettingManager::vibrationBtn)
        .field("AudActive", &SettingManager::AudActive)
        .field("AudDeactive", &SettingManager::AudDeactive)
        .field("VibActive", &SettingManager::VibActive)
        .field("VibDeactive", &SettingManager::VibDeactive)
        .field("pausePanel", &SettingManager::pausePanel)
        .method("ApplySettings", &SettingManager::ApplySettings)
        .method("Sound", &SettingManager::Sound)
        .method("VibrationClick", &SettingManager::VibrationClick)
        .method("PauseOn", &SettingManager::PauseOn)
        .method("PauseOff", &SettingManager::PauseOff);
}
