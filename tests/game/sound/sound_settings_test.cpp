// Settings, sound and vibration: the stored switches across launches, the vibration gate over the
// Java vibrator, the per-frame buzz, the shared sound holder, level music and the pause panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/world.hpp"
#include "game/flow/audio_handler.hpp"
#include "game/flow/scene_control.hpp"
#include "game/flow/setting_manager.hpp"
#include "game/flow/sound_manager.hpp"
#include "game/flow/sound_types.hpp"
#include "game/flow/vib_loop.hpp"
#include "game/flow/vibration.hpp"
#include "testing/temp_dir.hpp"

namespace {

// Drives the settings toggles, the vibration gate and the shared sounds through a simulated app
// and checks the results in its store, audio volume and event trace. A test first calls launch(),
// which builds a world, then creates components and steps frames so that they can act on their
// fields. A second launch() in the same test stands for an app restart: the data directory is
// shared, so stored switches carry over, while volume, trace and scene objects start afresh. The
// vibration and sound calls are static and take no world, so they belong after a launch().
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        registerSoundTypes();
    }
    void launch() {
        // Destroys the old world before the new one is constructed; assigning the new one directly
        // would have both alive for a moment over the same data directory.
        world.reset();
        world = std::make_unique<engine::World>(engine::WorldOptions{.dataDir = data.str()});
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(1.0 / 60);
    }
    // Durations of the vibrations so far, in order.
    std::vector<int64_t> vibrations() const {
        std::vector<int64_t> out;
        for (const auto& e : world->trace().ofKind("vibrate")) out.push_back(e.details["ms"].get<int64_t>());
        return out;
    }
    // Counts calls that reached the Java vibrator itself, which lets a test tell a closed gate
    // from a vibration that merely left no "vibrate" event.
    int javaCalls(const std::string& method) const {
        int n = 0;
        for (const auto& e : world->trace().ofKind("java"))
            if (e.details["class"] == "android.os.Vibrator" && e.details["method"] == method) ++n;
        return n;
    }

    // A pause panel with its two toggle images, as a level scene holds it.
    SettingManager* makeSettings() {
        auto* o = world->createObject("Settings");
        auto* sound = world->createObject("SoundToggle", &o->transform())->addComponent<engine::Image>();
        auto* vib = world->createObject("VibToggle", &o->transform())->addComponent<engine::Image>();
        panel = world->createObject("PausePanel", &o->transform());
        // Starts hidden, so a test that later finds it active knows that the pause opened it.
        panel->setActive(false);
        // The fields are filled in after the component is added, so callers step one frame before
        // they expect the toggles to reflect the stored switches.
        auto* s = o->addComponent<SettingManager>();
        s->soundbtn = sound;
        s->vibrationBtn = vib;
        s->AudActive = on();
        s->AudDeactive = off();
        s->VibActive = on();
        s->VibDeactive = off();
        s->pausePanel = panel;
        return s;
    }
    // Two different sprites stand for the switch states. Tests compare them by pointer, which
    // relies on the assets handing out the same sprite for the same name each time.
    engine::Sprite* on() { return world->assets().sprite("square"); }
    engine::Sprite* off() { return world->assets().sprite("circle"); }

    // Declared before the world, so it is destroyed after it: the directory still exists while the
    // world shuts down.
    testing_support::TempDir data;
    std::unique_ptr<engine::World> world;
    // Set by makeSettings() and valid only for the world that was current then; after another
    // launch() it needs a new makeSettings().
    engine::GameObject* panel = nullptr;
};

// ---- settings ----------------------------------------------------------------------------------

TEST_F(SoundTest, FreshInstallStoresBothSwitchesOnAtTheFirstSettingsScreen) {
    launch();
    EXPECT_FALSE(world->store().hasKey("Vib"));
    Vibration::Vibrate(30);  // before any settings screen: "Vib" is absent, so off
    EXPECT_TRUE(vibrations().empty());

    auto* s = makeSettings();
    frames(1);
    // The default of -1 tells a missing key from a stored 0, so this passes only if the settings
    // screen really wrote the 1.
    EXPECT_EQ(world->store().getInt("Sound", -1), 1);
    EXPECT_EQ(world->store().getInt("Vib", -1), 1);
    EXPECT_FLOAT_EQ(world->audio().masterVolume(), 1);
    EXPECT_EQ(s->soundbtn->sprite, on());
    EXPECT_EQ(s->vibrationBtn->sprite, on());
}

TEST_F(SoundTest, SwitchesTurnedOffStayOffAcrossARelaunch) {
    launch();
    auto* s = makeSettings();
    frames(1);
    // Sound goes first on purpose: its 30 ms buzz needs vibration still on. With the two calls
    // swapped, the expected list below would be empty.
    s->Sound();           // off
    s->VibrationClick();  // off
    EXPECT_EQ(world->store().getInt("Sound"), 0);
    EXPECT_EQ(world->store().getInt("Vib"), 0);
    EXPECT_FLOAT_EQ(world->audio().masterVolume(), 0);
    EXPECT_EQ(s->soundbtn->sprite, off());
    EXPECT_EQ(s->vibrationBtn->sprite, off());
    // Sound off vibrated 30 ms while vibration was still on; switching vibration off is silent.
    EXPECT_EQ(vibrations(), (std::vector<int64_t>{30}));

    // The trace restarts with the world, so the 30 ms from the first launch is not in the lists
    // checked from here on.
    launch();
    EXPECT_FLOAT_EQ(world->audio().masterVolume(), 1);  // a new app starts loud ...
    s = makeSettings();
    frames(1);  // ... until the settings screen re-applies the stored switch
    EXPECT_FLOAT_EQ(world->audio().masterVolume(), 0);
    EXPECT_EQ(s->soundbtn->sprite, off());
    EXPECT_EQ(s->vibrationBtn->sprite, off());
    Vibration::Vibrate(30);
    EXPECT_TRUE(vibrations().empty());

    s->VibrationClick();  // on: 50 ms, then the button's 30 ms
    EXPECT_EQ(vibrations(), (std::vector<int64_t>{50, 30}));
    s->Sound();  // on, then 30 ms
    EXPECT_FLOAT_EQ(world->audio().masterVolume(), 1);
    EXPECT_EQ(s->soundbtn->sprite, on());
    EXPECT_EQ(vibrations(), (std::vector<int64_t>{50, 30, 30}));
}

// Only 0 and 1 are switch states. With any other value neither the settings screen nor a press
// picks a side, so store, volume and sprites stay as they were and no buzz follows.
TEST_F(SoundTest, UnknownStoredValuesChangeNothing) {
    launch();
    world->store().setInt("Sound", 5);
    world->store().setInt("Vib", 7);
    // Neither of the two volumes the switch sets, so a write of 0 or 1 would show up.
    world->audio().setMasterVolume(0.5f);
    auto* s = makeSettings();
    frames(1);
    EXPECT_FLOAT_EQ(world->audio().masterVolume(), 0.5f);
    EXPECT_EQ(s->soundbtn->sprite, nullptr);
    s->Sound();
    s->VibrationClick();
    EXPECT_EQ(world->store().getInt("Sound"), 5);
    EXPECT_EQ(world->store().getInt("Vib"), 7);
    EXPECT_TRUE(vibrations().empty());
}

// ---- vibration -----------------------------------------------------------------------------------

struct GateCase {
    const char* name;
    // Empty leaves the key unwritten, which makes "never stored" a separate case from a stored 0.
    std::optional<int> vib;
    bool vibrates;
};

class VibrationGateTest : public SoundTest, public ::testing::WithParamInterface<GateCase> {};

// Sends one call through each form of Vibrate (a duration, a pattern, the default) under the same
// stored value, so a form that skipped the gate would show up.
TEST_P(VibrationGateTest, OnlyExactlyOneVibrates) {
    launch();
    if (GetParam().vib) world->store().setInt("Vib", *GetParam().vib);
    Vibration::Vibrate(int64_t{40});
    // An Android pattern alternates pause and buzz, starting with a pause, and -1 means no repeat.
    // The trace reports the buzzing time only: 20 + 30 = 50, without the 10 ms pause.
    Vibration::Vibrate(std::vector<int64_t>{0, 20, 10, 30}, -1);
    Vibration::Vibrate();
    if (GetParam().vibrates) {
        EXPECT_EQ(vibrations(), (std::vector<int64_t>{40, 50, Vibration::kDefaultMs}));
    } else {
        EXPECT_TRUE(vibrations().empty());
        EXPECT_EQ(javaCalls("vibrate"), 0);
    }
    // Cancel reaches the vibrator whatever the setting.
    Vibration::Cancel();
    EXPECT_EQ(javaCalls("cancel"), 1);
}

// The case name becomes the last part of the test's name, so it has to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Values, VibrationGateTest,
                         ::testing::Values(GateCase{"Absent", std::nullopt, false}, GateCase{"Off", 0, false},
                                           GateCase{"On", 1, true}, GateCase{"Two", 2, false},
                                           GateCase{"Negative", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, VibrationGoesThroughThePlayerActivitysVibrator) {
    launch();
    world->store().setInt("Vib", 1);
    Vibration::Vibrate(int64_t{30});
    Vibration::Vibrate(int64_t{50});
    // Each entry reads class.method followed by the arguments as JSON. Two vibrations give three
    // entries; fetching the vibrator for each call would give four.
    std::vector<std::string> calls;
    for (const auto& e : world->trace().ofKind("java"))
        calls.push_back(e.details["class"].get<std::string>() + "." + e.details["method"].get<std::string>() +
                        e.details["args"].dump());
    // The handles are obtained once and kept for the run.
    EXPECT_EQ(calls, (std::vector<std::string>{"org.spotless.engine.PlayerActivity.getSystemService[\"vibrator\"]",
                                               "android.os.Vibrator.vibrate[30]", "android.os.Vibrator.vibrate[50]"}));

    launch();  // a new app instance obtains fresh handles
    world->store().setInt("Vib", 1);
    Vibration::Vibrate(int64_t{30});
    EXPECT_EQ(vibrations(), (std::vector<int64_t>{30}));
}

// The failing call must neither throw nor leave a "vibrate" event, and it must not switch off
// later ones: of the two calls, only the second is in the list.
TEST_F(SoundTest, AJavaFailureIsAbsorbed) {
    launch();
    world->store().setInt("Vib", 1);
    world->host().failJavaCall("android.os.Vibrator", "vibrate", "boom");
    EXPECT_NO_THROW(Vibration::Vibrate(int64_t{30}));
    world->host().clearJavaFailures();
    Vibration::Vibrate(int64_t{30});
    EXPECT_EQ(vibrations(), (std::vector<int64_t>{30}));
}

TEST_F(SoundTest, VibLoopBuzzesEveryFrameUntilStoppedOrDisabled) {
    launch();
    world->store().setInt("Vib", 1);
    auto* o = world->createObject("Buzzer");
    auto* loop = o->addComponent<VibLoop>();  // enabled at once: the first buzz now
    EXPECT_EQ(vibrations().size(), 1u);
    // One buzz on enabling plus one for each of five frames makes six.
    frames(5);
    EXPECT_EQ(vibrations().size(), 6u);
    for (int64_t ms : vibrations()) EXPECT_EQ(ms, Vibration::kLoopStepMs);

    loop->stopVibration();
    frames(5);
    // Measured after some frames because a step already waiting may still buzz once after the
    // stop, which is why up to 7 is accepted below. What matters is that the count no longer
    // grows.
    const size_t afterStop = vibrations().size();
    frames(5);
    EXPECT_EQ(vibrations().size(), afterStop);
    EXPECT_LE(afterStop, 7u);

    loop->LoopVibration();
    loop->LoopVibration();  // a second chain
    frames(3);
    // Each call starts its own chain and buzzes at once, giving 2; both chains then buzz in each
    // of three frames, giving 2 * 3 = 6, so 8 more in all.
    EXPECT_EQ(vibrations().size(), afterStop + 2 + 2 * 3);

    o->setActive(false);  // its routines end with it
    const size_t afterDisable = vibrations().size();
    frames(5);
    EXPECT_EQ(vibrations().size(), afterDisable);
}

// ---- the shared sounds ------------------------------------------------------------------------------

TEST_F(SoundTest, GeneratedClipsAreFound) {
    launch();
    for (const char* name : {"click", "bgMusic", "complete", "fail", "timeWarning", "levelMusic"}) {
        engine::AudioClip* clip = world->assets().audioClip(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_GT(clip->duration, 0.0) << name;
    }
    // The length bounds tell the long music track from the short effect, so clips swapped between
    // names would be noticed.
    EXPECT_GT(world->assets().audioClip("bgMusic")->duration, 5.0);
    EXPECT_LT(world->assets().audioClip("click")->duration, 0.2);
}

// Adds a sound holder built like the menu's, with the click and music sources as its children, so
// they live and die with the holder.
class SoundManagerTest : public SoundTest {
protected:
    SoundManager* makeSoundManager(const char* name) {
        auto* o = world->createObject(name);
        auto* click = world->createObject("Click", &o->transform())->addComponent<engine::AudioSource>();
        // Silent until asked, so a playing click source proves that Click() started it.
        click->playOnAwake = false;
        click->clip = world->assets().audioClip("click");
        auto* music = world->createObject("Music", &o->transform())->addComponent<engine::AudioSource>();
        music->loop = true;
        music->clip = world->assets().audioClip("bgMusic");
        auto* sm = o->addComponent<SoundManager>();
        sm->btnCk = click;
        sm->bgAud = music;
        sm->comp = world->assets().audioClip("complete");
        sm->fail = world->assets().audioClip("fail");
        music->play();  // the menu starts it
        return sm;
    }
};

TEST_F(SoundManagerTest, FirstInstanceWinsAndSurvivesSceneLoads) {
    launch();
    // A leftover value other than 0, so the reset checked below is visible.
    world->store().setInt("scroll", 4);
    auto* first = makeSoundManager("Sounds");
    frames(1);
    EXPECT_EQ(SoundManager::instance.get(), first);
    EXPECT_EQ(world->store().getInt("scroll", -1), 0);
    EXPECT_TRUE(first->gameObject().survivesSceneLoads());

    world->unloadSceneObjects();  // a scene change
    EXPECT_EQ(SoundManager::instance.get(), first);
    EXPECT_TRUE(first->bgAud->isPlaying());

    auto* copy = makeSoundManager("Sounds copy");  // the splash loaded once more
    // Taken while the copy is alive. The copy is gone after the frames, so its raw pointer must
    // not be used then, whereas a reference resolves to null.
    const auto copyRef = copy->gameObject().ref();
    frames(2);
    EXPECT_EQ(SoundManager::instance.get(), first);
    EXPECT_EQ(world->resolve(copyRef), nullptr);
    // The copy's music was started too, so two looping voices would remain if the duplicate were
    // not removed along with its children.
    int musicVoices = 0;
    for (auto* o : world->objects())
        if (auto* src = o->getComponent<engine::AudioSource>(); src && src->isPlaying() && src->loop) ++musicVoices;
    EXPECT_EQ(musicVoices, 1);

    launch();  // a new run has no instance until one starts
    EXPECT_EQ(SoundManager::instance.get(), nullptr);
}

TEST_F(SoundManagerTest, ClickPlaysTheSharedClickAndIsTraced) {
    launch();
    SoundManager::Click();  // no instance yet: traced, nothing played
    auto* sm = makeSoundManager("Sounds");
    frames(1);
    SoundManager::Click();
    EXPECT_TRUE(sm->btnCk->isPlaying());
    const auto clicks = world->trace().ofKind("click");
    // Stops the test here if an event is missing, before the list is indexed.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].details["played"], false);
    EXPECT_EQ(clicks[1].details["played"], true);
}

TEST_F(SoundManagerTest, LevelMusicReplacesTheBackgroundWhileItsSceneRuns) {
    launch();
    auto* sm = makeSoundManager("Sounds");
    frames(1);
    ASSERT_TRUE(sm->bgAud->isPlaying());

    auto* level = world->createObject("LevelMusic");
    auto* own = level->addComponent<engine::AudioSource>();
    // With automatic play off, the track heard after the next frame was started by the handler.
    own->playOnAwake = false;
    own->loop = true;
    own->clip = world->assets().audioClip("levelMusic");
    level->addComponent<AudioHandler>()->sceneAud = own;
    frames(1);
    EXPECT_FALSE(sm->bgAud->isPlaying());
    EXPECT_TRUE(own->isPlaying());

    // Unloading removes the handler with its level, and that brings the background music back; the
    // shared holder survives the unload, so its source is still there to resume.
    world->unloadSceneObjects();  // the level scene goes away
    EXPECT_TRUE(sm->bgAud->isPlaying());
}

// ---- the pause panel --------------------------------------------------------------------------------

TEST_F(SoundManagerTest, PauseHaltsTheLevelAndResumeAsksForTheSettingInterstitial) {
    launch();
    makeSoundManager("Sounds");
    auto* s = makeSettings();
    frames(1);
    // Drops what the setup recorded, so the requests, clicks and vibrations counted below come
    // from the two pause calls alone.
    world->trace().clear();
    SceneControl::gameStatus = false;

    s->PauseOn();
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_TRUE(panel->activeSelf());
    s->PauseOff();
    EXPECT_FALSE(SceneControl::gameStatus.get());
    EXPECT_FALSE(panel->activeSelf());

    std::vector<std::string> requests;
    for (const auto& e : world->trace().ofKind("ad_request")) {
        std::string r = e.details["format"].get<std::string>() + " " + e.details["action"].get<std::string>();
        // Only some requests carry a placement, so the MRec entries stay at two words while the
        // interstitial gets "Setting" added.
        if (e.details.contains("placement")) r += " " + e.details["placement"].get<std::string>();
        requests.push_back(r);
    }
    EXPECT_EQ(requests, (std::vector<std::string>{"MRec show", "MRec destroy", "Interstitial show Setting"}));
    EXPECT_EQ(world->trace().count("click"), 2u);
    // One 30 ms buzz per press. They pass the gate because the settings screen stored "Vib" as 1
    // during the frame stepped above.
    EXPECT_EQ(vibrations(), (std::vector<int64_t>{30, 30}));
}

}  // namespace
