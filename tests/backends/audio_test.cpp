// Sound through SDL2_mixer, on SDL's dummy output (no sound card needed): voices on mixer
// channels, looping, volumes, pause, and the fall-back to silence without an output.
#include "engine/audio/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/audio_device.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "testing/temp_dir.hpp"

using namespace engine;
using backends::sdl::MixerAudioDevice;

namespace {

// A mono 16-bit PCM tone of `seconds`.
void writeWav(const std::string& path, double seconds) {
    const int rate = 22050;
    const auto n = static_cast<uint32_t>(rate * seconds);
    std::vector<int16_t> samples(n);
    // The peak of 8000 stays well inside the 16-bit limit of 32767, so the cast cannot overflow.
    for (uint32_t i = 0; i < n; ++i)
        samples[i] = static_cast<int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate));
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 36 bytes of headers and 2 bytes a
    // sample. A tone of 2 s has 44100 samples, which gives 36 + 88200 = 88236.
    u32(36 + n * 2);
    f.write("WAVEfmt ", 8);
    // The format block is 16 bytes long: PCM, one channel, the sample rate, bytes a second, 2
    // bytes a frame and 16 bits a sample. With one channel, bytes a second are the rate times 2.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(n * 2);
    f.write(reinterpret_cast<const char*>(samples.data()), n * 2);
}

struct AudioDeviceTest : ::testing::Test {
    testing_support::TempDir dir;
    std::unique_ptr<AudioClip> clip;

    void SetUp() override {
        // SDL reads this variable when the audio opens, so it has to be set before a test opens
        // its device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        writeWav((dir / "tone.wav").string(), 2.0);
        clip = AssetLibrary::loadWav((dir / "tone.wav").string(), "tone");
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // the clip without a check.
        ASSERT_TRUE(clip);
    }
    // The environment belongs to the whole process, so the driver choice is taken back before
    // other tests run.
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(AudioDeviceTest, VoicesPlayStopAndTakeTheirVolumeOnMixerChannels) {
    MixerAudioDevice device;
    ASSERT_TRUE(device.open()) << device.lastError();
    const VoiceId a = device.play(*clip, false, 0.5f);
    const VoiceId b = device.play(*clip, true, 1.0f);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    // The channels are fetched while both voices live: after stop, channelOf gives -1, and the
    // mixer can then be asked only through the saved number.
    const int ca = device.channelOf(a), cb = device.channelOf(b);
    ASSERT_GE(ca, 0);
    ASSERT_GE(cb, 0);
    EXPECT_NE(ca, cb);
    // A volume of -1 asks SDL2_mixer for the current value without changing it. Here 0.5 of the
    // maximum of 128 is 64, and 0.25 below is 32.
    EXPECT_EQ(Mix_Volume(ca, -1), MIX_MAX_VOLUME / 2);
    device.setVolume(a, 0.25f);
    EXPECT_EQ(Mix_Volume(ca, -1), MIX_MAX_VOLUME / 4);
    device.stop(a);
    EXPECT_EQ(device.channelOf(a), -1);
    EXPECT_FALSE(Mix_Playing(ca));
    EXPECT_TRUE(Mix_Playing(cb)) << "stopping one voice leaves the other";
    device.close();
}

TEST_F(AudioDeviceTest, TheListenersPauseKeepsVoicesPausedOnTheirOwn) {
    MixerAudioDevice device;
    ASSERT_TRUE(device.open()) << device.lastError();
    const VoiceId a = device.play(*clip, true, 1);
    const VoiceId b = device.play(*clip, true, 1);
    const int ca = device.channelOf(a), cb = device.channelOf(b);
    // A voice is heard only when neither its own pause nor the global one is set. Voice a is
    // paused both ways, so lifting either one leaves it paused, while b resumes as soon as the
    // global pause ends.
    device.setPaused(a, true);
    device.pauseAll(true);
    EXPECT_TRUE(Mix_Paused(ca));
    EXPECT_TRUE(Mix_Paused(cb));
    device.setPaused(a, false);  // un-pausing one voice under the global pause waits for it
    EXPECT_TRUE(Mix_Paused(ca));
    device.setPaused(a, true);
    device.pauseAll(false);
    EXPECT_TRUE(Mix_Paused(ca)) << "paused on its own before the global pause";
    EXPECT_FALSE(Mix_Paused(cb));
    const VoiceId c = device.play(*clip, false, 1);
    EXPECT_FALSE(Mix_Paused(device.channelOf(c)));
    device.close();
}

TEST_F(AudioDeviceTest, AClipWithoutAFileIsSilentButHarmless) {
    MixerAudioDevice device;
    ASSERT_TRUE(device.open());
    // This clip has a duration but no path, and the next one names a file that does not exist.
    // Both give voice id 0, which means that nothing plays.
    AudioClip declared;
    declared.duration = 1;
    EXPECT_EQ(device.play(declared, false, 1), 0u);
    AudioClip missing;
    missing.path = (dir / "nope.wav").string();
    EXPECT_EQ(device.play(missing, false, 1), 0u);
    // Neither 0 nor 12345 is a living voice, and calls on such ids must be ignored.
    device.stop(0);
    device.setVolume(12345, 1);
    device.close();
}

TEST_F(AudioDeviceTest, SourcesReachTheMixerThroughTheEngineWithMasterVolumeAndPause) {
    registerEngineTypes();
    World world{WorldOptions{.temporaryStore = true}};
    auto dev = std::make_unique<MixerAudioDevice>();
    // The world takes ownership of the device below, so a plain pointer is kept to recognise it
    // afterwards. If the opening failed, the null device would be in its place.
    MixerAudioDevice* device = dev.get();
    world.audio().setDevice(std::move(dev));
    ASSERT_EQ(&world.audio().device(), device) << "the mixer device opened";
    GameObject* o = world.createObject("music");
    // The object is inactive while the source is added and set up, because the source starts on
    // awake and needs its clip, loop flag and volume by then.
    o->setActive(false);
    auto* src = o->addComponent<AudioSource>();
    src->clip = clip.get();
    src->loop = true;
    src->volume = 0.8f;
    o->setActive(true);  // plays on awake
    world.step(1.0 / 60.0);
    ASSERT_TRUE(src->isPlaying());
    int playing = -1;
    // The source does not tell its channel, so the channels are searched; with one source in the
    // world, the one playing is the music.
    for (int ch = 0; ch < MixerAudioDevice::kChannels; ++ch)
        if (Mix_Playing(ch)) playing = ch;
    ASSERT_GE(playing, 0) << "the music is on a mixer channel";
    world.audio().setMasterVolume(0.5f);
    world.step(1.0 / 60.0);
    // 128 x 0.4 is 51.2, and the mixer keeps whole numbers, hence the tolerance of 1.
    EXPECT_NEAR(Mix_Volume(playing, -1), MIX_MAX_VOLUME * 0.4, 1.0) << "source 0.8 x master 0.5";
    world.audio().setPaused(true);
    EXPECT_TRUE(Mix_Paused(playing));
    world.audio().setPaused(false);
    EXPECT_FALSE(Mix_Paused(playing));
    src->stop();
    world.step(1.0 / 60.0);
    EXPECT_FALSE(Mix_Playing(playing));
}

TEST(AudioFallbackTest, NoOutputMeansTheNullDeviceWithOneWarning) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    registerEngineTypes();
    World world{WorldOptions{.temporaryStore = true}};
    int warnings = 0;
    const int sink = addLogSink([&](LogLevel level, std::string_view) {
        if (level == LogLevel::Warning) ++warnings;
    });
    world.audio().setDevice(std::make_unique<MixerAudioDevice>());
    // The sink refers to a local counter, so it is removed before that counter goes out of scope.
    removeLogSink(sink);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_NE(dynamic_cast<NullAudioDevice*>(&world.audio().device()), nullptr);
    EXPECT_EQ(warnings, 1);
}

// ---- opened in the background ---------------------------------------------------------------

int playingChannels() {
    int n = 0;
    for (int ch = 0; ch < MixerAudioDevice::kChannels; ++ch) n += Mix_Playing(ch) ? 1 : 0;
    return n;
}

TEST_F(AudioDeviceTest, VoicesAskedForWhileTheOutputOpensPlayAsAskedOnceItIsOpen) {
    backends::sdl::DeferredAudioDevice device;
    // open() only starts the opening, so the calls below may be made before there is a mixer
    // channel. Voice ids are handed out at once, and stop and setVolume must work on voices still
    // waiting.
    ASSERT_TRUE(device.open());
    // Whether these land before or after the opening finishes, what ends up audible is the same.
    const VoiceId music = device.play(*clip, true, 0.8f);
    const VoiceId click = device.play(*clip, false, 1.0f);
    ASSERT_NE(music, 0u);
    ASSERT_NE(click, 0u);
    EXPECT_NE(music, click);
    device.stop(click);
    device.setVolume(music, 0.25f);
    device.waitUntilOpen();
    ASSERT_TRUE(device.isOpen()) << device.mixer().lastError();
    // Once the output is open, nothing may be left waiting: the music has moved to a channel, and
    // the click was stopped.
    EXPECT_EQ(device.pendingVoices(), 0u);
    ASSERT_EQ(playingChannels(), 1) << "the stopped voice never starts";
    int ch = -1;
    for (int c = 0; c < MixerAudioDevice::kChannels; ++c)
        if (Mix_Playing(c)) ch = c;
    EXPECT_NEAR(Mix_Volume(ch, -1), MIX_MAX_VOLUME * 0.25, 1.0) << "the volume set while opening";
    device.setPaused(music, true);
    EXPECT_TRUE(Mix_Paused(ch));
    device.stop(music);
    EXPECT_EQ(playingChannels(), 0);
    device.close();
    EXPECT_EQ(device.play(*clip, false, 1), 0u) << "closed: nothing plays";
}

TEST(AudioFallbackTest, AnOutputThatCannotOpenInTheBackgroundWarnsOnceAndStaysSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    int warnings = 0;
    const int sink = addLogSink([&](LogLevel level, std::string_view) {
        if (level == LogLevel::Warning) ++warnings;
    });
    {
        backends::sdl::DeferredAudioDevice device;
        ASSERT_TRUE(device.open()) << "the opening only starts";
        device.waitUntilOpen();
        EXPECT_TRUE(device.failed());
        AudioClip silent;
        EXPECT_EQ(device.play(silent, false, 1), 0u);
        EXPECT_TRUE(device.poll());
    }
    // The device is destroyed at the end of the block above, while the sink still listens, so a
    // second warning on closing would be counted too.
    removeLogSink(sink);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(warnings, 1);
}

}  // namespace
