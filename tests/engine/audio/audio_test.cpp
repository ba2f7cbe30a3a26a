/*
 * Steps a world in frames of 1/60 s and checks how audio sources, the world's audio system and
 * clip files behave. The AudioTest fixture makes sources with declared clips, which are given just
 * a name and a length, so playback is judged by frames, voice counts and the trace. One test puts
 * in a RecordingDevice to see what a backend is told. The clip tests build small WAV and Ogg Opus
 * files in a WavDir, open a world with that directory as its assets root, and compare the length,
 * rate and channels it reads.
 */
#include "engine/audio/audio.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/reflection.hpp"
#include "engine/core/trace.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A device that remembers what it was told, to check what a backend would receive.
struct RecordingDevice : AudioDevice {
    // Holds the last state the device was told for one voice. A stopped voice keeps its entry, so
    // a test can still see that it was stopped.
    struct Voice {
        std::string clip;
        bool loop = false;
        float volume = 0;
        bool paused = false;
        bool stopped = false;
    };
    // The results live in the test's own variables, because the device itself is handed over to
    // the audio system through a unique_ptr.
    std::map<VoiceId, Voice>* voices;
    bool* allPaused;
    VoiceId next = 1;
    RecordingDevice(std::map<VoiceId, Voice>* v, bool* p) : voices(v), allPaused(p) {}
    bool open() override { return true; }
    void close() override {}
    VoiceId play(const AudioClip& clip, bool loop, float volume) override {
        (*voices)[next] = {clip.name, loop, volume};
        // The entry above was stored under the id returned here, and the increment prepares the
        // next one. Ids start at 1, so 0 is not given to a voice.
        return next++;
    }
    void stop(VoiceId id) override { (*voices)[id].stopped = true; }
    void setVolume(VoiceId id, float v) override { (*voices)[id].volume = v; }
    void setPaused(VoiceId id, bool p) override { (*voices)[id].paused = p; }
    void pauseAll(bool p) override { *allPaused = p; }
};

struct AudioTest : ::testing::Test {
    // Runs before each test of the fixture on the one shared registry, so registering the same
    // types again has to be harmless.
    void SetUp() override { registerAudioTypes(TypeRegistry::instance()); }
    World world{WorldOptions{.temporaryStore = true}};
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 60.0);
    }
    // Makes a source that starts only when told to, with a clip named after the object: "door"
    // gets "doorClip", the name that later shows up in the trace and at the device.
    AudioSource* source(const char* name, double clipSeconds, bool loop = false) {
        auto* o = world.createObject(name);
        auto* s = o->addComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = world.assets().declareAudioClip(std::string(name) + "Clip", clipSeconds);
        s->loop = loop;
        return s;
    }
};

// Playback follows real time, so a timeScale of 0 does not hold it. After 29 frames 0.483 s have
// passed and the clip still plays; the 30th reaches 0.5 s, ends it and frees its voice.
TEST_F(AudioTest, NonLoopingClipEndsOnRealTimeEvenWhenGameTimeIsStopped) {
    AudioSource* s = source("sfx", 0.5);
    world.time().timeScale = 0;
    s->play();
    EXPECT_TRUE(s->isPlaying());
    frames(29);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 29 / 60.0, 1e-6);
    frames(1);  // 30 frames of 1/60 s: the half second is over
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(world.audio().voiceCount(), 0u);
}

// The 120 paused frames do not count: 10 before and 19 after make 29, and one more ends the clip.
// Under the global pause a source still reports that it is playing, unlike one that was paused
// itself.
TEST_F(AudioTest, GlobalPauseFreezesPlaybackUntilLifted) {
    AudioSource* s = source("music", 0.5);
    s->play();
    frames(10);
    world.audio().setPaused(true);
    frames(120);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 10 / 60.0, 1e-6);
    world.audio().setPaused(false);
    frames(19);
    EXPECT_TRUE(s->isPlaying());
    frames(1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, LoopingSourceNeverEndsAndWrapsItsTime) {
    AudioSource* s = source("loop", 0.5, true);
    s->play();
    frames(200);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_LT(s->time(), 0.5);
    // 200 frames are 3.333 s, which is six full passes and 0.333 s into the seventh.
    EXPECT_NEAR(s->time(), std::fmod(200 / 60.0, 0.5), 1e-6);
    // Turning the loop off lets it end at the end of the current pass.
    s->loop = false;
    // About 0.167 s of the pass is left, or 10 frames, so 30 are more than enough to reach its
    // end.
    frames(30);
    EXPECT_FALSE(s->isPlaying());
}

// Pausing the source itself makes isPlaying false but keeps its position. The 60 frames in between
// are not counted: 15 before the pause and 14 after leave the clip one frame short of its end.
TEST_F(AudioTest, PauseHoldsTheSourceAndUnpauseResumesWhereItWas) {
    AudioSource* s = source("voice", 0.5);
    s->play();
    frames(15);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    frames(60);
    s->unPause();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 15 / 60.0, 1e-6);
    frames(14);
    EXPECT_TRUE(s->isPlaying());
    frames(1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, StopEndsAtOnceAndPlayRestartsFromTheBeginning) {
    AudioSource* s = source("sfx", 1.0);
    s->play();
    frames(30);
    // Calling play on a source that is already playing starts it again in its own voice. The count
    // of 1 below shows that no second voice is laid over the first.
    s->play();
    EXPECT_NEAR(s->time(), 0, 1e-9);
    EXPECT_EQ(world.audio().voiceCount(), 1u);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(world.audio().voiceCount(), 0u);
}

TEST_F(AudioTest, PlayAndStopAreRecordedInTheTrace) {
    AudioSource* s = source("door", 1.0);
    s->play();
    s->stop();
    // The flag is set between the two plays, so the first entry must say false and the last true:
    // each entry holds the value at the time of its play.
    s->loop = true;
    s->play();
    auto entries = world.trace().ofKind("audio");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].details["action"], "play");
    EXPECT_EQ(entries[0].details["object"], "door");
    EXPECT_EQ(entries[0].details["clip"], "doorClip");
    EXPECT_EQ(entries[0].details["loop"], false);
    EXPECT_EQ(entries[1].details["action"], "stop");
    EXPECT_EQ(entries[1].details["clip"], "doorClip");
    EXPECT_EQ(entries[2].details["loop"], true);
    // Stopping a silent source records nothing.
    s->stop();
    // The stop before this one ends the looping clip and makes the fourth entry; this one finds
    // the source silent and must add none.
    s->stop();
    EXPECT_EQ(world.trace().count("audio"), 4u);
}

TEST_F(AudioTest, PlayWithoutClipOrOnADisabledSourceLogsAndDoesNothing) {
    AudioSource* s = source("empty", 1.0);
    s->clip = nullptr;
    // Counted before the first attempt, so that only the lines written by the two refused plays
    // are compared, one for each.
    const size_t logs = world.trace().count("log");
    s->play();
    EXPECT_FALSE(s->isPlaying());
    AudioSource* off = source("off", 1.0);
    off->setEnabled(false);
    off->play();
    EXPECT_FALSE(off->isPlaying());
    EXPECT_EQ(world.trace().count("log"), logs + 2);
    EXPECT_EQ(world.trace().count("audio"), 0u);
}

TEST_F(AudioTest, PlayOnAwakePlaysWhenEnabledAndDisablingStops) {
    auto* o = world.createObject("bg");
    // The object is inactive while the source is set up, so playOnAwake cannot act before there is
    // a clip. Activating it then starts the clip at once, without a frame being stepped.
    o->setActive(false);
    auto* s = o->addComponent<AudioSource>();
    s->clip = world.assets().declareAudioClip("bgm", 10);
    s->loop = true;
    EXPECT_FALSE(s->isPlaying());
    o->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    o->setActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(world.audio().voiceCount(), 0u);
}

// A one-shot takes a voice of its own, which the source's isPlaying does not cover. The click
// lasts 0.1 s, so 6 frames free its voice while the main clip goes on.
TEST_F(AudioTest, OneShotsPlayBesideTheClipAndDoNotCountAsPlaying) {
    AudioSource* s = source("ui", 1.0);
    AudioClip* click = world.assets().declareAudioClip("click", 0.1);
    s->playOneShot(click);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(world.audio().voiceCount(), 1u);
    s->play();
    EXPECT_EQ(world.audio().voiceCount(), 2u);
    frames(6);  // the click is over
    EXPECT_EQ(world.audio().voiceCount(), 1u);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, DeviceReceivesEffectiveVolumesAndTheListenersPause) {
    std::map<VoiceId, RecordingDevice::Voice> voices;
    bool allPaused = false;
    // Installed before play, so that the new device is the one that receives the call.
    world.audio().setDevice(std::make_unique<RecordingDevice>(&voices, &allPaused));
    AudioSource* s = source("amb", 5.0, true);
    s->volume = 0.5f;
    s->play();
    ASSERT_EQ(voices.size(), 1u);
    const VoiceId id = voices.begin()->first;
    EXPECT_EQ(voices[id].clip, "ambClip");
    EXPECT_TRUE(voices[id].loop);
    EXPECT_FLOAT_EQ(voices[id].volume, 0.5f);
    world.audio().setMasterVolume(0.5f);
    // The device gets the product of both volumes, 0.5 from the source times 0.5 from the master.
    // A master change reaches it at once, whereas the source's plain fields are picked up at the
    // next update.
    EXPECT_FLOAT_EQ(voices[id].volume, 0.25f);
    world.audio().setMasterVolume(7);  // clamped
    EXPECT_FLOAT_EQ(world.audio().masterVolume(), 1);
    s->mute = true;
    frames(1);  // field changes reach the device on the next audio update
    EXPECT_FLOAT_EQ(voices[id].volume, 0);
    world.audio().setPaused(true);
    EXPECT_TRUE(allPaused);
    world.audio().setPaused(false);
    EXPECT_FALSE(allPaused);
    s->stop();
    EXPECT_TRUE(voices[id].stopped);
}

// The master volume is zero before play is called, so a silent start must still count as playing
// and keep its place in the clip.
TEST_F(AudioTest, MasterVolumeZeroSilencesWithoutStopping) {
    AudioSource* s = source("music", 0.5);
    world.audio().setMasterVolume(0);
    s->play();
    frames(10);
    EXPECT_TRUE(s->isPlaying());
}

// ---- WAV clips -----------------------------------------------------------------------------------

std::string wav(uint32_t sampleRate, uint16_t channels, uint16_t bits, uint32_t samples, bool extraChunk) {
    // RIFF numbers are stored lowest byte first; each cast to char keeps just the low eight bits
    // of the shifted value.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The bytes for one sample of all channels together. Stereo at 16 bits gives 4, so the 3 s
    // file below has 132300 samples and 529200 data bytes.
    const uint32_t blockAlign = channels * bits / 8;
    std::string fmt = "fmt " + u32(16) + u16(1) + u16(channels) + u32(sampleRate) + u32(sampleRate * blockAlign) +
                      u16(blockAlign) + u16(bits);
    // The chunk states a size of 5, but RIFF pads odd chunks with one byte that the size leaves
    // out. A reader that skips by the size alone lands a byte early and misses the data chunk.
    std::string list = extraChunk ? "LIST" + u32(5) + std::string("abcde") + std::string(1, '\0') : "";
    const uint32_t dataBytes = samples * blockAlign;
    std::string data = "data" + u32(dataBytes) + std::string(dataBytes, '\0');
    std::string body = "WAVE" + fmt + list + data;
    return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

struct WavDir {
    // The process id keeps test programs that run at the same time out of each other's files.
    fs::path root = fs::temp_directory_path() / ("spotless_audio_" + std::to_string(::getpid()));
    WavDir() { fs::create_directories(root / "audio/sfx"); }
    ~WavDir() {
        std::error_code ec;
        // The overload with an error code does not throw, which matters in a destructor.
        fs::remove_all(root, ec);
    }
    void write(const std::string& rel, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete when a
        // world reads it. Only audio and audio/sfx exist, so other directories cannot be written
        // to.
        std::ofstream(root / rel, std::ios::binary) << bytes;
    }
};

TEST(AudioClips, WavDurationComesFromTheHeader) {
    WavDir dir;
    dir.write("audio/sfx/pop.wav", wav(8000, 1, 16, 4000, true));       // 0.5 s, after an odd-sized chunk
    dir.write("audio/music.wav", wav(44100, 2, 16, 44100 * 3, false));  // 3 s stereo
    dir.write("audio/bad.wav", "RIFFxxxxWAVEjunk");
    World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
    // Clips are found by bare file name, also in a subdirectory. 4000 samples at 8000 per second
    // give 0.5 s.
    AudioClip* pop = world.assets().audioClip("pop");
    ASSERT_NE(pop, nullptr);
    EXPECT_NEAR(pop->duration, 0.5, 1e-9);
    EXPECT_EQ(pop->sampleRate, 8000);
    EXPECT_EQ(pop->channels, 1);
    AudioClip* music = world.assets().audioClip("music");
    ASSERT_NE(music, nullptr);
    EXPECT_NEAR(music->duration, 3.0, 1e-9);
    // The general lookup must return the same object as audioClip, not a second copy of the clip.
    EXPECT_EQ(world.assets().find(typeid(AudioClip), "music"), music);
    const size_t logs = world.trace().count("log");
    // The file has the RIFF and WAVE marks but no usable chunks after them, so the lookup gives
    // null and one log line.
    EXPECT_EQ(world.assets().audioClip("bad"), nullptr);
    EXPECT_EQ(world.trace().count("log"), logs + 1);
    EXPECT_EQ(world.assets().audioClip("missing"), nullptr);
}

// ---- Opus clips (the browser version's) ---------------------------------------------------------

// An Ogg page: the header (granule position, one segment per 255 bytes) and its body; the CRC is
// left 0 (the clip reader does not decode).
std::string oggPage(uint64_t granule, const std::string& body) {
    std::string p = "OggS";
    // Zero bytes for the version and the flags are added one at a time, because a string literal
    // would end at the first of them.
    p += '\0';
    p += '\0';
    for (int i = 0; i < 8; ++i) p += char(granule >> (8 * i));
    p += std::string(12, '\0');  // serial, sequence, CRC
    std::string lacing;
    size_t left = body.size();
    // Ogg writes a body's length as segments of 255 closed by a shorter one: 400 bytes become 255
    // and 145, and exactly 255 become 255 and 0. The loop therefore runs once more after a last
    // 255, and an empty body still gets one segment of 0.
    do {
        lacing += char(left >= 255 ? 255 : left);
        left = left >= 255 ? left - 255 : 0;
    } while (left > 0 || static_cast<unsigned char>(lacing.back()) == 255);
    // The segment count has a single byte, so a body here can have at most 65024 bytes.
    p += char(lacing.size());
    return p + lacing + body;
}

std::string opus(uint8_t channels, uint16_t preSkip, uint32_t inputRate, uint64_t lastGranule) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // The identification header: version 1, the channel count, the pre-skip and original rate
    // lowest byte first, then three zero bytes for the output gain and the channel mapping.
    std::string head = std::string("OpusHead") + char(1) + char(channels) + char(preSkip) + char(preSkip >> 8) +
                       u32(inputRate) + std::string(3, '\0');
    // A tags page and audio pages between: only the last page's granule position counts.
    return oggPage(0, head) + oggPage(0, "OpusTags" + std::string(300, 'x')) + oggPage(48000, std::string(400, 'a')) +
           oggPage(lastGranule, std::string(100, 'a'));
}

// Opus positions count samples at 48 kHz whatever the original rate was. For "click" the last page
// stands at 2472; less the pre-skip of 312 that leaves 2160, and 2160 / 48000 is 0.045 s. Dividing
// by its 44100 would give a wrong length.
TEST(AudioClips, OpusDurationComesFromTheLastPageLessThePreSkip) {
    struct Case {
        const char* name;
        uint8_t channels;
        uint16_t preSkip;
        uint32_t inputRate;
        uint64_t lastGranule;
        double seconds;
    };
    const Case cases[] = {
        {"click", 1, 312, 44100, 312 + 2160, 0.045},  // a short effect, resampled from 44.1 kHz
        {"loop", 2, 3840, 48000, 3840 + 48000 * 7, 7.0},
        {"norate", 1, 0, 0, 24000, 0.5},  // no original rate given: Opus's own 48 kHz
    };
    WavDir dir;
    for (const Case& c : cases)
        dir.write(std::string("audio/") + c.name + ".opus", opus(c.channels, c.preSkip, c.inputRate, c.lastGranule));
    World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClip* clip = world.assets().audioClip(c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_NEAR(clip->duration, c.seconds, 1e-9);
        EXPECT_EQ(clip->channels, c.channels);
        // The rate reported is the one of the original recording from the header, and 48000 when
        // the header gives 0.
        EXPECT_EQ(clip->sampleRate, c.inputRate ? static_cast<int>(c.inputRate) : 48000);
        EXPECT_EQ(clip->path, (dir.root / "audio" / (std::string(c.name) + ".opus")).string());
    }
}

TEST(AudioClips, AFileThatIsNotOggOpusIsRefusedWithALogLine) {
    WavDir dir;
    // A file without Ogg pages, Ogg pages with another codec's header, and an Opus file whose last
    // page stands at 1000. With a pre-skip of 3840 that one would have a negative length, even
    // though the page before it stands at 48000.
    const std::pair<const char*, std::string> bad[] = {
        {"notogg", "RIFF0000WAVE" + std::string(64, '\0')},
        {"vorbis", oggPage(0, "\x01vorbis" + std::string(30, '\0')) + oggPage(100, "x")},
        {"shorter", opus(1, 3840, 48000, 1000)},  // ends before its pre-skip
    };
    for (const auto& [name, bytes] : bad) dir.write(std::string("audio/") + name + ".opus", bytes);
    World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
    for (const auto& [name, _] : bad) {
        SCOPED_TRACE(name);
        // Counted anew for each file, so that every refusal has to write exactly one line of its
        // own.
        const size_t logs = world.trace().count("log");
        EXPECT_EQ(world.assets().audioClip(name), nullptr);
        EXPECT_EQ(world.trace().count("log"), logs + 1);
    }
}

// Declaring a name again changes the existing clip in place, so pointers already held by sources
// stay good and see the new length. The last lookup asks for the base type Asset and must still
// find the clip.
TEST(AudioClips, DeclaredClipKeepsItsIdentityWhenRedeclared) {
    World world{WorldOptions{.temporaryStore = true}};
    AudioClip* a = world.assets().declareAudioClip("beep", 1);
    AudioClip* b = world.assets().declareAudioClip("beep", 2);
    EXPECT_EQ(a, b);
    EXPECT_DOUBLE_EQ(a->duration, 2);
    EXPECT_EQ(world.assets().find(typeid(Asset), "beep"), a);
}

}  // namespace
