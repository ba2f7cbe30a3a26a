#pragma once
// Audio: clips, sources and the listener. The AudioSystem keeps every voice's timing itself on
// real time (World::step calls update() in phase 1 with the real delta), so a source's isPlaying
// turns false when a non-looping clip ends whether or not a device makes sound, and a time scale
// of 0 does not stop sound; the listener's global pause freezes every voice. The device only
// renders: the null device (default, headless) renders nothing; a backend installs its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/core/component.hpp"
#include "engine/core/fwd.hpp"

namespace engine {

class WorldCore;

class AudioClip : public Asset {
public:
    double duration = 0;  // seconds
    std::string path;     // source file; empty for a clip declared with a duration only
    int sampleRate = 0;
    int channels = 0;
};

using VoiceId = uint32_t;

// What a backend implements to make sound. Volumes are effective (source x mute x master).
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool open() = 0;
    virtual void close() = 0;
    // Starts a voice; 0 when it could not be started (the engine keeps its timing anyway).
    virtual VoiceId play(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void setVolume(VoiceId voice, float volume) = 0;
    // One voice paused (a source's pause) or every voice (the listener's pause).
    virtual void setPaused(VoiceId voice, bool paused) = 0;
    virtual void pauseAll(bool paused) = 0;
};

// Renders nothing; hands out voice ids so the engine's bookkeeping is the same as with sound.
class NullAudioDevice : public AudioDevice {
public:
    bool open() override { return true; }
    void close() override {}
    VoiceId play(const AudioClip&, bool, float) override { return next_++; }
    void stop(VoiceId) override {}
    void setVolume(VoiceId, float) override {}
    void setPaused(VoiceId, bool) override {}
    void pauseAll(bool) override {}

private:
    VoiceId next_ = 1;
};

class AudioSource : public Component {
public:
    AudioClip* clip = nullptr;
    float volume = 1;  // 0..1
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;  // plays the clip each time the source becomes enabled

    // Plays `clip` from its start (restarting it if playing). Needs a clip and an
    // active-and-enabled source; otherwise logs one line and does nothing.
    void play();
    // Stops the clip and any one-shots of this source.
    void stop();
    void pause();
    void unPause();
    // Plays a clip once over whatever the source plays (not reflected in isPlaying).
    void playOneShot(AudioClip* oneShot, float volumeScale = 1);
    // True from play() until a non-looping clip has played its duration in real time or stop();
    // false while paused by pause(); stays true under the listener's global pause.
    bool isPlaying() const;
    // Seconds into the current clip (0 when not playing).
    double time() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

class AudioSystem {
public:
    explicit AudioSystem(WorldCore& world);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Phase 1: advances every unpaused voice by the real delta and ends finished clips.
    void update(double realDelta);

    // The listener.
    void setMasterVolume(float v);  // clamped to 0..1
    float masterVolume() const { return masterVolume_; }
    void setPaused(bool paused);  // global pause: freezes every voice
    bool paused() const { return paused_; }
    // The game's sound stands still while the game is suspended (an ad covers it), apart from the
    // listener's own pause: lifting one leaves the other in force.
    void setSuspended(bool suspended);
    bool suspended() const { return suspended_; }

    // Installs a device (null: the null device). Voices playing on the old one restart on it.
    void setDevice(std::unique_ptr<AudioDevice> device);
    AudioDevice& device() { return *device_; }

    // Voices currently alive (playing or paused), all sources.
    size_t voiceCount() const { return voices_.size(); }

    // ---- for AudioSource ---------------------------------------------------------------------
    void play(AudioSource& source, AudioClip& clip, bool loop, float volume, bool oneShot);
    void stopSource(const AudioSource& source);  // main voice and one-shots
    void pauseSource(const AudioSource& source, bool paused);
    bool isPlaying(const AudioSource& source) const;
    double sourceTime(const AudioSource& source) const;

private:
    struct Voice {
        VoiceId id = 0;
        const AudioSource* source = nullptr;
        const AudioClip* clip = nullptr;
        double elapsed = 0;
        float volumeScale = 1;  // one-shot's own scale
        float sentVolume = -1;  // last volume handed to the device
        bool loop = false;
        bool oneShot = false;
        bool paused = false;
    };
    float effectiveVolume(const Voice& v) const;
    void record(const char* action, const AudioSource& source, const AudioClip& clip, bool loop);
    void endVoice(size_t index);

    WorldCore& world_;
    std::unique_ptr<AudioDevice> device_;
    std::vector<Voice> voices_;
    float masterVolume_ = 1;
    bool paused_ = false;
    bool suspended_ = false;
    bool halted() const { return paused_ || suspended_; }
    void applyHalt(bool wasHalted);
};

// Audio sources for scenes and prefabs (the world registers every room's types).
void registerAudioTypes(TypeRegistry& r);

}  // namespace engine
