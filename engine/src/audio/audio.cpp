/*
 * Plays clips for components and keeps its own account of every running sound beside the output
 * device. Source methods check their preconditions and forward to the world's AudioSystem service,
 * which holds one Voice per sound: raw pointers to source and clip, the device's id, the elapsed
 * time and the volume last sent. Each update advances that time and ends voices by clip length, so
 * playing state and position never come from the device. Pause and suspension are separate flags
 * that meet in halted(), which stops the voices' clocks.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/time.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world_core.hpp"

namespace engine {

// ---- source ----------------------------------------------------------------------------------

void AudioSource::play() {
    if (!clip) {
        logWarning("AudioSource on '" + gameObject().name() + "' has no clip to play");
        return;
    }
    if (!isActiveAndEnabled()) {
        logWarning("Cannot play a disabled AudioSource on '" + gameObject().name() + "'");
        return;
    }
    worldCore().service<AudioSystem>().play(*this, *clip, loop, volume, false);
}

void AudioSource::stop() { worldCore().service<AudioSystem>().stopSource(*this); }
void AudioSource::pause() { worldCore().service<AudioSystem>().pauseSource(*this, true); }
void AudioSource::unPause() { worldCore().service<AudioSystem>().pauseSource(*this, false); }

void AudioSource::playOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot) {
        logWarning("AudioSource.playOneShot on '" + gameObject().name() + "' without a clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        logWarning("Cannot play a disabled AudioSource on '" + gameObject().name() + "'");
        return;
    }
    worldCore().service<AudioSystem>().play(*this, *oneShot, false, volumeScale, true);
}

bool AudioSource::isPlaying() const { return worldCore().service<AudioSystem>().isPlaying(*this); }
double AudioSource::time() const { return worldCore().service<AudioSystem>().sourceTime(*this); }

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}
void AudioSource::onDisable() { stop(); }
// Voices hold a raw pointer to their source, so none may outlive it. After a disable this finds
// nothing to stop and leaves no second trace record.
void AudioSource::onDestroy() { stop(); }

// ---- system ----------------------------------------------------------------------------------

AudioSystem::AudioSystem(WorldCore& world) : world_(world), device_(std::make_unique<NullAudioDevice>()) {
    // The silent device stands in until setDevice brings another, so device_ is never null and no
    // call has to test it.
    device_->open();
}

AudioSystem::~AudioSystem() {
    for (auto& v : voices_)
        if (v.id) device_->stop(v.id);
    voices_.clear();
    device_->close();
}

float AudioSystem::effectiveVolume(const Voice& v) const {
    if (!v.source) return 0;
    // The source volume times the one-shot scale is clamped first, then the master volume applies:
    // scale 2, volume 0.8 and master 0.5 give min(1.6, 1) * 0.5 = 0.5. A muted source sends 0
    // while its voices keep running.
    const float base = v.oneShot ? v.volumeScale * v.source->volume : v.source->volume;
    return v.source->mute ? 0.0f : std::clamp(base, 0.0f, 1.0f) * masterVolume_;
}

void AudioSystem::record(const char* action, const AudioSource& source, const AudioClip& clip, bool loop) {
    world_.trace().record(
        "audio", {{"action", action}, {"object", source.gameObject().name()}, {"clip", clip.name}, {"loop", loop}});
}

void AudioSystem::play(AudioSource& source, AudioClip& clip, bool loop, float volume, bool oneShot) {
    if (!oneShot) {
        // Restart: the source's main voice is replaced; its one-shots go on.
        for (size_t i = voices_.size(); i-- > 0;)
            if (voices_[i].source == &source && !voices_[i].oneShot) endVoice(i);
    }
    Voice v;
    v.source = &source;
    v.clip = &clip;
    v.loop = loop;
    v.oneShot = oneShot;
    v.volumeScale = oneShot ? volume : 1;
    v.sentVolume = effectiveVolume(v);
    v.id = device_->play(clip, loop, v.sentVolume);
    // An id of 0 means there is no device sound to steer; the voice is still listed and timed. One
    // begun during a halt has to start paused, or it would sound through it.
    if (v.id && halted()) device_->setPaused(v.id, true);
    voices_.push_back(v);
    record(oneShot ? "oneShot" : "play", source, clip, loop);
}

void AudioSystem::endVoice(size_t index) {
    if (voices_[index].id) device_->stop(voices_[index].id);
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
}

void AudioSystem::stopSource(const AudioSource& source) {
    bool any = false;
    const AudioClip* clip = nullptr;
    bool loop = false;
    // Walks backwards because endVoice erases in place; the entries still to visit keep their
    // indices.
    for (size_t i = voices_.size(); i-- > 0;) {
        if (voices_[i].source != &source) continue;
        // One trace record covers all voices ended here. The main voice's clip wins wherever it
        // sits in the list; with only one-shots it is the newest one's.
        if (!voices_[i].oneShot || !clip) {
            clip = voices_[i].clip;
            loop = voices_[i].loop;
        }
        any = true;
        endVoice(i);
    }
    if (any && clip) record("stop", source, *clip, loop);
}

void AudioSystem::pauseSource(const AudioSource& source, bool paused) {
    for (auto& v : voices_) {
        if (v.source != &source || v.oneShot || v.paused == paused) continue;
        v.paused = paused;
        // Under the global pause the device is already paused; leave it so until that lifts.
        if (v.id && !halted()) device_->setPaused(v.id, paused);
    }
}

// play() keeps at most one main voice per source, so the first match is the answer. One-shots do
// not count, and a global halt still reads as playing.
bool AudioSystem::isPlaying(const AudioSource& source) const {
    for (auto& v : voices_)
        if (v.source == &source && !v.oneShot) return !v.paused;
    return false;
}

double AudioSystem::sourceTime(const AudioSource& source) const {
    for (auto& v : voices_)
        if (v.source == &source && !v.oneShot) return v.elapsed;
    return 0;
}

void AudioSystem::update(double realDelta) {
    if (realDelta < 0) realDelta = 0;
    for (size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        if (!halted() && !v.paused) v.elapsed += realDelta;
        // The source's loop flag may change while it plays; a voice that stops looping ends at
        // the end of its current pass.
        if (!v.oneShot && v.source) v.loop = v.source->loop;
        const double len = v.clip ? v.clip->duration : 0;
        // Wraps by remainder because a long frame may skip whole passes: length 2 and elapsed 5.5
        // continue at 1.5.
        if (v.loop && len > 0 && v.elapsed >= len) v.elapsed = std::fmod(v.elapsed, len);
        // A zero-length clip ends on its first update unless it loops, even while paused; a
        // looping one stays until it is stopped or its loop flag clears.
        if (!v.loop && v.elapsed + Time::kEpsilon >= len) {
            endVoice(i);
            // The erase moved the next voice into slot i, so i stays put and v must not be used
            // again.
            continue;
        }
        const float vol = effectiveVolume(v);
        if (vol != v.sentVolume) {
            v.sentVolume = vol;
            if (v.id) device_->setVolume(v.id, vol);
        }
        ++i;
    }
}

void AudioSystem::setMasterVolume(float vol) {
    masterVolume_ = std::clamp(vol, 0.0f, 1.0f);
    for (auto& v : voices_) {
        const float e = effectiveVolume(v);
        if (e != v.sentVolume) {
            v.sentVolume = e;
            if (v.id) device_->setVolume(v.id, e);
        }
    }
}

// Callers read wasHalted before they change their flag. If the other flag already holds the system
// halted, nothing changes for the device and this returns early, so clearing one flag cannot
// resume sound the other still holds.
void AudioSystem::applyHalt(bool wasHalted) {
    if (halted() == wasHalted) return;
    device_->pauseAll(halted());
    if (!halted())
        for (auto& v : voices_)
            if (v.paused && v.id) device_->setPaused(v.id, true);  // sources paused on their own stay so
}

void AudioSystem::setPaused(bool paused) {
    if (paused_ == paused) return;
    const bool was = halted();
    paused_ = paused;
    applyHalt(was);
    world_.trace().record("audio", {{"action", "listenerPause"}, {"paused", paused}});
}

void AudioSystem::setSuspended(bool suspended) {
    if (suspended_ == suspended) return;
    const bool was = halted();
    suspended_ = suspended;
    applyHalt(was);
}

void AudioSystem::setDevice(std::unique_ptr<AudioDevice> device) {
    // Ids belong to the device that gave them, so its sounds are stopped before it closes and
    // every voice gets a new id below.
    for (auto& v : voices_)
        if (v.id) device_->stop(v.id);
    device_->close();
    device_ = device ? std::move(device) : std::make_unique<NullAudioDevice>();
    if (!device_->open()) {
        logWarning("Audio device could not be opened; continuing without sound");
        device_ = std::make_unique<NullAudioDevice>();
        device_->open();
    }
    if (halted()) device_->pauseAll(true);
    for (auto& v : voices_) {
        v.sentVolume = effectiveVolume(v);
        v.id = v.clip ? device_->play(*v.clip, v.loop, v.sentVolume) : 0;
        if (v.id && v.paused) device_->setPaused(v.id, true);
    }
}

// ---- registration ----------------------------------------------------------------------------

void registerAudioTypes(TypeRegistry& r) {
    r.add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume, {0, 1})
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop)
        .method("pause", &AudioSource::pause)
        .method("unPause", &AudioSource::unPause)
        .method("Play", &AudioSource::play)
        .method("Stop", &AudioSource::stop)
        .method("Pause", &AudioSource::pause)
        .method("UnPause", &AudioSource::unPause);
}

}  // namespace engine
