/*
 * Swaps the shared background music for the scene's own sound at start, and swaps back when
 * disabled or when AudioReset is called.
 */
#include "game/flow/audio_handler.hpp"

#include "game/flow/sound_manager.hpp"

void AudioHandler::start() {
    if (SoundManager* sm = SoundManager::instance.get(); sm && sm->bgAud) sm->bgAud->stop();
    if (sceneAud) sceneAud->play();
}

void AudioHandler::onDisable() { AudioReset(); }

void AudioHandler::AudioReset() {
    // The music source may already be inactive, in which case it is not restarted.
    if (SoundManager* sm = SoundManager::instance.get(); sm && sm->bgAud && sm->bgAud->isActiveAndEnabled())
        sm->bgAud->play();
    if (sceneAud) sceneAud->stop();
}
