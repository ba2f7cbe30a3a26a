#pragma once
// Sound through the browser's Web Audio: each clip file is read from the packed assets and
// decoded by the browser once; voices are buffer sources with their own gain. Browsers start
// audio only after a user gesture, so the page resumes the audio context on the first touch or
// click; voices started before that play from where they would be by then.
#include "engine/audio/audio.hpp"

namespace backends::web {

class WebAudioDevice : public engine::AudioDevice {
public:
    bool open() override;
    void close() override;
    engine::VoiceId play(const engine::AudioClip& clip, bool loop, float volume) override;
    void stop(engine::VoiceId voice) override;
    void setVolume(engine::VoiceId voice, float volume) override;
    void setPaused(engine::VoiceId voice, bool paused) override;
    void pauseAll(bool paused) override;

private:
    engine::VoiceId next_ = 1;
    bool open_ = false;
};

}  // namespace backends::web
