#pragma once
// Sound through SDL2_mixer: each engine voice plays on a mixer channel. The engine keeps every
// voice's timing itself (audio.hpp); this device only makes the sound, so a clip that cannot be
// played (no file, unreadable) answers voice 0 and the game goes on in silence.
#include <SDL_mixer.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.hpp"

namespace backends::sdl {

namespace detail {
struct Mixer;
}

class MixerAudioDevice : public engine::AudioDevice {
public:
    static constexpr int kChannels = 32;

    MixerAudioDevice() = default;
    ~MixerAudioDevice() override;

    // Opens the default output (SDL's audio subsystem and the mixer); false when there is none.
    // The reason is kept in lastError() and logged as one info line; the engine then falls back
    // to the null device with its warning.
    bool open() override;
    // The same without logging: what it would log is added to `notes` (callable off the main
    // thread while nothing else uses the device).
    bool openQuietly(std::vector<std::string>& notes);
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

    detail::Mixer* mix_ = nullptr;  // SDL2_mixer's functions, loaded with the first opening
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

// The mixer device opened on a worker thread, so the first frame never waits for the sound
// output (finding none can take a tenth of a second). Voices asked for meanwhile get their ids
// at once and start when the output is open; when it cannot be opened they stay silent, with
// the same warning as a device that fails at once. Everything but the opening happens on the
// caller's thread: poll() (each frame) or any call picks up the finished opening.
class DeferredAudioDevice : public engine::AudioDevice {
public:
    explicit DeferredAudioDevice(std::unique_ptr<MixerAudioDevice> inner = nullptr);
    ~DeferredAudioDevice() override;

    bool open() override;  // starts opening; always true
    void close() override;
    engine::VoiceId play(const engine::AudioClip& clip, bool loop, float volume) override;
    void stop(engine::VoiceId voice) override;
    void setVolume(engine::VoiceId voice, float volume) override;
    void setPaused(engine::VoiceId voice, bool paused) override;
    void pauseAll(bool paused) override;

    // Takes over a finished opening; true once the opening is over (open or failed).
    bool poll();
    void waitUntilOpen();
    bool isOpen() const { return state_ == State::Open; }
    bool failed() const { return state_ == State::Failed; }
    size_t pendingVoices() const { return pending_.size(); }
    MixerAudioDevice& mixer() { return *inner_; }

private:
    enum class State { Closed, Opening, Open, Failed };
    struct Pending {
        engine::VoiceId id;
        const engine::AudioClip* clip;
        bool loop;
        float volume;
        bool paused;
    };
    void finishOpening(bool wait);
    Pending* pendingVoice(engine::VoiceId voice);
    engine::VoiceId innerVoice(engine::VoiceId voice) const;

    std::unique_ptr<MixerAudioDevice> inner_;
    State state_ = State::Closed;
    std::thread worker_;
    std::atomic<bool> done_{false};
    bool workerOk_ = false;
    std::vector<std::string> workerNotes_;
    std::vector<Pending> pending_;
    std::unordered_map<engine::VoiceId, engine::VoiceId> voices_;  // ours -> the mixer's
    engine::VoiceId next_ = 1;
    bool allPaused_ = false;
};

}  // namespace backends::sdl
