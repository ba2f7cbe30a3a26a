#pragma once
// Sound through SDL2_mixer: each engine voice plays on a mixer channel. The engine keeps every
// voice's timing itself (audio.hpp); this device only makes the sound, so a clip that cannot be
// played (no file, unreadable) answers voice 0 and the game goes on in silence.
#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"

namespace backends::sdl {

class MixerAudioDevice : public engine::AudioDevice {
public:
    static constexpr int kChannels = 32;

    MixerAudioDevice() = default;
    ~MixerAudioDevice() override;

    // Opens the default output (SDL's audio subsystem and the mixer); false when there is none.
    // The reason is kept in lastError() and logged as one info line; the engine then falls back
    // to the null device with its warning.
    bool open() override;
    void close() override;
    engine::VoiceId play(const engine::AudioClip& clip, bool loop, float volume) override;
    void stop(engine::VoiceId voice) override;
    void setVolume(engine::VoiceId voice, float volume) override;
    void setPaused(engine::VoiceId voice, bool paused) override;
    void pauseAll(bool paused) override;

    bool isOpen() const { return open_; }
    const std::string& lastError() const { return lastError_; }
    // The mixer channel a live voice plays on, or -1 (ended, stopped or unknown).
    int channelOf(engine::VoiceId voice) const;

private:
    Mix_Chunk* chunk(const engine::AudioClip& clip);

    bool open_ = false;
    bool ownsAudioSubsystem_ = false;
    bool allPaused_ = false;
    std::string lastError_;
    engine::VoiceId next_ = 1;
    // Which voice each channel plays; a channel reused by a later voice forgets the older one.
    std::vector<engine::VoiceId> channelVoice_ = std::vector<engine::VoiceId>(kChannels, 0);
    std::vector<bool> channelPaused_ = std::vector<bool>(kChannels, false);
    std::map<std::string, Mix_Chunk*> chunks_;  // by file path
    std::map<std::string, bool> failed_;        // paths that could not be loaded (logged once)
};

}  // namespace backends::sdl
