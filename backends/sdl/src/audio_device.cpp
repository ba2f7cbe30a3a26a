#include "backends/sdl/audio_device.hpp"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/log.hpp"

namespace backends::sdl {

namespace {
// The sound libraries below SDL print their complaints (ALSA's "cannot find card" and friends)
// straight to stderr. While the device opens, stderr is held in a temporary file; what they said
// becomes info lines of the log, so the console stays quiet and the log file still has it.
class StderrToLog {
public:
    StderrToLog() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ >= 0) dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrToLog() {
        if (saved_ < 0) {
            if (file_) std::fclose(file_);
            return;
        }
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::rewind(file_);
        char line[512];
        while (std::fgets(line, sizeof line, file_)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (!text.empty()) engine::logInfo("Audio: " + text);
        }
        std::fclose(file_);
    }
    StderrToLog(const StderrToLog&) = delete;
    StderrToLog& operator=(const StderrToLog&) = delete;

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

int mixVolume(float v) {
    if (!(v > 0)) return 0;
    return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}
}  // namespace

MixerAudioDevice::~MixerAudioDevice() { close(); }

bool MixerAudioDevice::open() {
    if (open_) return true;
    const StderrToLog quiet;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            lastError_ = std::string("no audio output: ") + SDL_GetError();
            engine::logInfo("Audio: " + lastError_);
            return false;
        }
        ownsAudioSubsystem_ = true;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        lastError_ = std::string("cannot open the audio output: ") + Mix_GetError();
        engine::logInfo("Audio: " + lastError_);
        if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return false;
    }
    Mix_AllocateChannels(kChannels);
    std::fill(channelVoice_.begin(), channelVoice_.end(), 0);
    std::fill(channelPaused_.begin(), channelPaused_.end(), false);
    allPaused_ = false;
    open_ = true;
    return true;
}

void MixerAudioDevice::close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [_, c] : chunks_) Mix_FreeChunk(c);
    chunks_.clear();
    failed_.clear();
    Mix_CloseAudio();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudioSubsystem_ = false;
    open_ = false;
}

Mix_Chunk* MixerAudioDevice::chunk(const engine::AudioClip& clip) {
    if (clip.path.empty()) return nullptr;
    if (auto it = chunks_.find(clip.path); it != chunks_.end()) return it->second;
    if (failed_.count(clip.path)) return nullptr;
    Mix_Chunk* c = Mix_LoadWAV(clip.path.c_str());
    if (!c) {
        engine::logWarning("Audio: cannot load '" + clip.path + "': " + Mix_GetError());
        failed_[clip.path] = true;
        return nullptr;
    }
    chunks_[clip.path] = c;
    return c;
}

int MixerAudioDevice::channelOf(engine::VoiceId voice) const {
    if (!open_ || voice == 0) return -1;
    for (int ch = 0; ch < kChannels; ++ch)
        if (channelVoice_[ch] == voice) return Mix_Playing(ch) ? ch : -1;
    return -1;
}

engine::VoiceId MixerAudioDevice::play(const engine::AudioClip& clip, bool loop, float volume) {
    if (!open_) return 0;
    Mix_Chunk* c = chunk(clip);
    if (!c) return 0;
    const int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) return 0;  // every channel busy
    Mix_Volume(ch, mixVolume(volume));
    const engine::VoiceId id = next_++;
    if (next_ == 0) next_ = 1;
    channelVoice_[ch] = id;
    channelPaused_[ch] = false;
    // Started while everything is paused: it waits with the rest.
    if (allPaused_) Mix_Pause(ch);
    return id;
}

void MixerAudioDevice::stop(engine::VoiceId voice) {
    const int ch = channelOf(voice);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    channelVoice_[ch] = 0;
    channelPaused_[ch] = false;
}

void MixerAudioDevice::setVolume(engine::VoiceId voice, float volume) {
    const int ch = channelOf(voice);
    if (ch >= 0) Mix_Volume(ch, mixVolume(volume));
}

void MixerAudioDevice::setPaused(engine::VoiceId voice, bool paused) {
    const int ch = channelOf(voice);
    if (ch < 0) return;
    channelPaused_[ch] = paused;
    if (paused)
        Mix_Pause(ch);
    else if (!allPaused_)
        Mix_Resume(ch);
}

void MixerAudioDevice::pauseAll(bool paused) {
    if (!open_) return;
    allPaused_ = paused;
    if (paused) {
        Mix_Pause(-1);
        return;
    }
    // Resuming the listener keeps the voices that were paused on their own.
    for (int ch = 0; ch < kChannels; ++ch)
        if (!channelPaused_[ch]) Mix_Resume(ch);
}

}  // namespace backends::sdl
