#include "backends/sdl/audio_device.hpp"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/log.hpp"

namespace backends::sdl {

// SDL2_mixer, and the forty-odd codec and sound-server libraries it brings, load when a sound
// output first opens (on the thread that opens it: the window's opens in the background), not
// before the program's main: neither the window's first frame nor a run without sound waits for
// them.
namespace detail {
struct Mixer {
    int(SDLCALL* OpenAudio)(int, Uint16, int, int) = nullptr;
    void(SDLCALL* CloseAudio)() = nullptr;
    int(SDLCALL* AllocateChannels)(int) = nullptr;
    Mix_Chunk*(SDLCALL* LoadWAV_RW)(SDL_RWops*, int) = nullptr;
    void(SDLCALL* FreeChunk)(Mix_Chunk*) = nullptr;
    int(SDLCALL* PlayChannelTimed)(int, Mix_Chunk*, int, int) = nullptr;
    int(SDLCALL* HaltChannel)(int) = nullptr;
    int(SDLCALL* Volume)(int, int) = nullptr;
    void(SDLCALL* Pause)(int) = nullptr;
    void(SDLCALL* Resume)(int) = nullptr;
    int(SDLCALL* Playing)(int) = nullptr;
};
}  // namespace detail

namespace {
// The sound libraries below SDL print their complaints (ALSA's "cannot find card" and friends)
// straight to stderr. While the device opens, stderr is held in a temporary file; what they said
// becomes info lines of the log, so the console stays quiet and the log file still has it.
// The lines are collected into `notes` (logged by whoever opened the device, on its own thread).
// The program's own log lines meanwhile (the window's first frame, while the device opens in
// the background) go straight to the real console, not behind the opening.
class StderrToLog {
public:
    explicit StderrToLog(std::vector<std::string>& notes) : notes_(notes) {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ < 0) return;
        const int consoleFd = dup(saved_);
        console_ = consoleFd >= 0 ? fdopen(consoleFd, "w") : nullptr;
        if (!console_ && consoleFd >= 0) ::close(consoleFd);
        if (console_) engine::setConsoleStream(console_);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrToLog() {
        if (saved_ < 0) {
            if (file_) std::fclose(file_);
            return;
        }
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        if (console_) {
            engine::setConsoleStream(nullptr);
            std::fclose(console_);
        }
        close(saved_);
        std::rewind(file_);
        char line[512];
        while (std::fgets(line, sizeof line, file_)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (text.empty()) continue;
            // The program's own console lines written meanwhile (from another thread) go back
            // where they were going; they are in the log file already.
            if (text.rfind("[info] ", 0) == 0 || text.rfind("[warning] ", 0) == 0 || text.rfind("[error] ", 0) == 0) {
                text += '\n';
                (void)!write(STDERR_FILENO, text.data(), text.size());
                continue;
            }
            notes_.push_back("Audio: " + text);
        }
        std::fclose(file_);
    }
    StderrToLog(const StderrToLog&) = delete;
    StderrToLog& operator=(const StderrToLog&) = delete;

private:
    std::vector<std::string>& notes_;
    std::FILE* file_ = nullptr;
    std::FILE* console_ = nullptr;  // the real stderr while stderr itself is the file
    int saved_ = -1;
};

// The mixer's functions, loaded at the first call; false with `why` when the library or one of
// them is missing (the game then plays in silence, as without a sound card).
bool loadMixer(detail::Mixer*& out, std::string& why) {
    static std::once_flag once;
    static detail::Mixer mixer;
    static std::string failure;
    std::call_once(once, [] {
        void* lib = nullptr;
        for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"})
            if ((lib = SDL_LoadObject(name))) break;
        if (!lib) {
            failure = std::string("SDL2_mixer cannot be loaded: ") + SDL_GetError();
            return;
        }
        detail::Mixer m;
        const char* missing = nullptr;
        const auto bind = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(lib, name));
            if (!fn && !missing) missing = name;
        };
        bind(m.OpenAudio, "Mix_OpenAudio");
        bind(m.CloseAudio, "Mix_CloseAudio");
        bind(m.AllocateChannels, "Mix_AllocateChannels");
        bind(m.LoadWAV_RW, "Mix_LoadWAV_RW");
        bind(m.FreeChunk, "Mix_FreeChunk");
        bind(m.PlayChannelTimed, "Mix_PlayChannelTimed");
        bind(m.HaltChannel, "Mix_HaltChannel");
        bind(m.Volume, "Mix_Volume");
        bind(m.Pause, "Mix_Pause");
        bind(m.Resume, "Mix_Resume");
        bind(m.Playing, "Mix_Playing");
        // Kept loaded to the end of the process, as a linked library would be.
        if (missing) {
            failure = "SDL2_mixer has no ";
            failure += missing;
        } else {
            mixer = m;
        }
    });
    if (!failure.empty()) {
        why = failure;
        return false;
    }
    out = &mixer;
    return true;
}

int mixVolume(float v) {
    if (!(v > 0)) return 0;
    return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}
}  // namespace

MixerAudioDevice::~MixerAudioDevice() { close(); }

bool MixerAudioDevice::open() {
    std::vector<std::string> notes;
    const bool ok = openQuietly(notes);
    for (const std::string& n : notes) engine::logInfo(n);
    return ok;
}

bool MixerAudioDevice::openQuietly(std::vector<std::string>& notes) {
    if (open_) return true;
    {
        const StderrToLog quiet(notes);
        std::string why;
        if (!loadMixer(mix_, why)) lastError_ = "no audio output: " + why;
        if (lastError_.empty() && !SDL_WasInit(SDL_INIT_AUDIO)) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                lastError_ = std::string("no audio output: ") + SDL_GetError();
            else
                ownsAudioSubsystem_ = true;
        }
        if (lastError_.empty() && mix_->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            lastError_ = std::string("cannot open the audio output: ") + SDL_GetError();
            if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            ownsAudioSubsystem_ = false;
        }
    }
    if (!lastError_.empty()) {
        notes.push_back("Audio: " + lastError_);
        return false;
    }
    mix_->AllocateChannels(kChannels);
    std::fill(channelVoice_.begin(), channelVoice_.end(), 0);
    std::fill(channelPaused_.begin(), channelPaused_.end(), false);
    allPaused_ = false;
    open_ = true;
    return true;
}

void MixerAudioDevice::close() {
    if (!open_) return;
    mix_->HaltChannel(-1);
    for (auto& [_, c] : chunks_) mix_->FreeChunk(c);
    chunks_.clear();
    failed_.clear();
    mix_->CloseAudio();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudioSubsystem_ = false;
    open_ = false;
}

Mix_Chunk* MixerAudioDevice::chunk(const engine::AudioClip& clip) {
    if (clip.path.empty()) return nullptr;
    if (auto it = chunks_.find(clip.path); it != chunks_.end()) return it->second;
    if (failed_.count(clip.path)) return nullptr;
    Mix_Chunk* c = mix_->LoadWAV_RW(SDL_RWFromFile(clip.path.c_str(), "rb"), 1);
    if (!c) {
        engine::logWarning("Audio: cannot load '" + clip.path + "': " + SDL_GetError());
        failed_[clip.path] = true;
        return nullptr;
    }
    chunks_[clip.path] = c;
    return c;
}

int MixerAudioDevice::channelOf(engine::VoiceId voice) const {
    if (!open_ || voice == 0) return -1;
    for (int ch = 0; ch < kChannels; ++ch)
        if (channelVoice_[ch] == voice) return mix_->Playing(ch) ? ch : -1;
    return -1;
}

engine::VoiceId MixerAudioDevice::play(const engine::AudioClip& clip, bool loop, float volume) {
    if (!open_) return 0;
    Mix_Chunk* c = chunk(clip);
    if (!c) return 0;
    const int ch = mix_->PlayChannelTimed(-1, c, loop ? -1 : 0, -1);
    if (ch < 0 || ch >= kChannels) return 0;  // every channel busy
    mix_->Volume(ch, mixVolume(volume));
    const engine::VoiceId id = next_++;
    if (next_ == 0) next_ = 1;
    channelVoice_[ch] = id;
    channelPaused_[ch] = false;
    // Started while everything is paused: it waits with the rest.
    if (allPaused_) mix_->Pause(ch);
    return id;
}

void MixerAudioDevice::stop(engine::VoiceId voice) {
    const int ch = channelOf(voice);
    if (ch < 0) return;
    mix_->HaltChannel(ch);
    channelVoice_[ch] = 0;
    channelPaused_[ch] = false;
}

void MixerAudioDevice::setVolume(engine::VoiceId voice, float volume) {
    const int ch = channelOf(voice);
    if (ch >= 0) mix_->Volume(ch, mixVolume(volume));
}

void MixerAudioDevice::setPaused(engine::VoiceId voice, bool paused) {
    const int ch = channelOf(voice);
    if (ch < 0) return;
    channelPaused_[ch] = paused;
    if (paused)
        mix_->Pause(ch);
    else if (!allPaused_)
        mix_->Resume(ch);
}

void MixerAudioDevice::pauseAll(bool paused) {
    if (!open_) return;
    allPaused_ = paused;
    if (paused) {
        mix_->Pause(-1);
        return;
    }
    // Resuming the listener keeps the voices that were paused on their own.
    for (int ch = 0; ch < kChannels; ++ch)
        if (!channelPaused_[ch]) mix_->Resume(ch);
}

// ---- opened in the background -----------------------------------------------------------------

DeferredAudioDevice::DeferredAudioDevice(std::unique_ptr<MixerAudioDevice> inner)
    : inner_(inner ? std::move(inner) : std::make_unique<MixerAudioDevice>()) {}

DeferredAudioDevice::~DeferredAudioDevice() { close(); }

bool DeferredAudioDevice::open() {
    if (state_ != State::Closed) return true;
    state_ = State::Opening;
    done_ = false;
    worker_ = std::thread([this] {
        workerOk_ = inner_->openQuietly(workerNotes_);
        // SDL keeps per-thread state (its error text) for a thread it did not start; this one
        // ends here, so its state goes with it.
        SDL_TLSCleanup();
        done_ = true;
    });
    return true;
}

void DeferredAudioDevice::finishOpening(bool wait) {
    if (state_ != State::Opening || (!wait && !done_)) return;
    worker_.join();
    for (const std::string& n : workerNotes_) engine::logInfo(n);
    workerNotes_.clear();
    if (!workerOk_) {
        state_ = State::Failed;
        pending_.clear();
        engine::logWarning("Audio device could not be opened; continuing without sound");
        return;
    }
    state_ = State::Open;
    if (allPaused_) inner_->pauseAll(true);
    // What was asked for while the output opened starts now, a moment late rather than never.
    for (const Pending& p : pending_) {
        const engine::VoiceId v = inner_->play(*p.clip, p.loop, p.volume);
        if (!v) continue;
        if (p.paused) inner_->setPaused(v, true);
        voices_[p.id] = v;
    }
    pending_.clear();
}

bool DeferredAudioDevice::poll() {
    finishOpening(false);
    return state_ != State::Opening;
}

void DeferredAudioDevice::waitUntilOpen() { finishOpening(true); }

void DeferredAudioDevice::close() {
    finishOpening(true);
    if (state_ == State::Open) inner_->close();
    state_ = State::Closed;
    pending_.clear();
    voices_.clear();
}

engine::VoiceId DeferredAudioDevice::play(const engine::AudioClip& clip, bool loop, float volume) {
    poll();
    if (state_ == State::Failed || state_ == State::Closed) return 0;
    const engine::VoiceId id = next_++;
    if (next_ == 0) next_ = 1;
    if (state_ == State::Opening) {
        pending_.push_back(Pending{id, &clip, loop, volume, false});
        return id;
    }
    const engine::VoiceId v = inner_->play(clip, loop, volume);
    if (!v) return 0;
    voices_[id] = v;
    return id;
}

DeferredAudioDevice::Pending* DeferredAudioDevice::pendingVoice(engine::VoiceId voice) {
    for (Pending& p : pending_)
        if (p.id == voice) return &p;
    return nullptr;
}

engine::VoiceId DeferredAudioDevice::innerVoice(engine::VoiceId voice) const {
    const auto it = voices_.find(voice);
    return it == voices_.end() ? 0 : it->second;
}

void DeferredAudioDevice::stop(engine::VoiceId voice) {
    poll();
    if (state_ == State::Opening) {
        std::erase_if(pending_, [voice](const Pending& p) { return p.id == voice; });
        return;
    }
    if (const engine::VoiceId v = innerVoice(voice)) inner_->stop(v);
    voices_.erase(voice);
}

void DeferredAudioDevice::setVolume(engine::VoiceId voice, float volume) {
    poll();
    if (Pending* p = pendingVoice(voice)) p->volume = volume;
    if (const engine::VoiceId v = innerVoice(voice)) inner_->setVolume(v, volume);
}

void DeferredAudioDevice::setPaused(engine::VoiceId voice, bool paused) {
    poll();
    if (Pending* p = pendingVoice(voice)) p->paused = paused;
    if (const engine::VoiceId v = innerVoice(voice)) inner_->setPaused(v, paused);
}

void DeferredAudioDevice::pauseAll(bool paused) {
    poll();
    allPaused_ = paused;
    if (state_ == State::Open) inner_->pauseAll(paused);
}

}  // namespace backends::sdl
