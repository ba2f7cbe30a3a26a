/*
 * Forwards engine audio calls to the page's script while the device is open; otherwise play()
 * returns 0 and the voice controls do nothing. Voice ids come from a counter here, not from the
 * page.
 */
#include "backends/web/web_audio.hpp"

// page/spotless_library.js
extern "C" {
int spotless_audio_open();
void spotless_audio_close();
int spotless_audio_play(unsigned voice, const char* path, int loop, float volume);
void spotless_audio_stop(unsigned voice);
void spotless_audio_volume(unsigned voice, float volume);
void spotless_audio_pause(unsigned voice, int paused);
void spotless_audio_pause_all(int paused);
}

namespace backends::web {

bool WebAudioDevice::open() {
    open_ = spotless_audio_open() != 0;
    return open_;
}

void WebAudioDevice::close() {
    // A second close(), or one after a failed open(), never reaches the page.
    if (open_) spotless_audio_close();
    open_ = false;
}

engine::VoiceId WebAudioDevice::play(const engine::AudioClip& clip, bool loop, float volume) {
    if (!open_ || clip.path.empty()) return 0;
    const engine::VoiceId id = next_++;
    // A refused id is not reused: if voice 5 fails, the caller gets 0 and the next attempt is
    // voice 6.
    return spotless_audio_play(id, clip.path.c_str(), loop ? 1 : 0, volume) ? id : 0;
}

void WebAudioDevice::stop(engine::VoiceId voice) {
    if (open_) spotless_audio_stop(voice);
}

void WebAudioDevice::setVolume(engine::VoiceId voice, float volume) {
    if (open_) spotless_audio_volume(voice, volume);
}

void WebAudioDevice::setPaused(engine::VoiceId voice, bool paused) {
    if (open_) spotless_audio_pause(voice, paused ? 1 : 0);
}

void WebAudioDevice::pauseAll(bool paused) {
    if (open_) spotless_audio_pause_all(paused ? 1 : 0);
}

}  // namespace backends::web
