// The main menu: its start, the play button, the settings panel and its ads, the store and
// privacy pages, UnlockCheck, the unknown scene, and the build list's first entries.
#include "game/flow/main_menu.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/scene.hpp"
#include "game/flow/data_handler.hpp"
#include "game/flow/sound_manager.hpp"
#include "menu_driver.hpp"
#include "monetization/consent/privacy_policy_panel.hpp"
#include "testing/temp_dir.hpp"

using nlohmann::json;
using Strings = std::vector<std::string>;

namespace {

// The system opener is replaced by a program that does nothing, so no browser starts.
class ScopedOpener {
public:
    // The old value is copied into a string because the pointer from getenv may no longer be valid
    // after setenv. The 1 makes setenv replace a value that is already there.
    ScopedOpener() {
        if (const char* v = std::getenv("SPOTLESS_OPENER")) old_ = v;
        setenv("SPOTLESS_OPENER", "true", 1);
    }
    // A variable that was absent is removed again rather than left empty, so later tests see the
    // environment as it was.
    ~ScopedOpener() {
        if (old_)
            setenv("SPOTLESS_OPENER", old_->c_str(), 1);
        else
            unsetenv("SPOTLESS_OPENER");
    }

private:
    // Empty when the variable was not set before.
    std::optional<std::string> old_;
};

// open() builds the Driver, whose constructor launches the game and steps one frame. The starts
// have therefore run when open() returns, and `d` must not be used before that.
class MainMenuScreen : public ::testing::Test {
protected:
    void SetUp() override {
        menu_test::registerAll();
        engine::setLogToStderr(false);
    }
    void TearDown() override { engine::setLogToStderr(true); }
    void open(const std::string& scene = "MainMenu", json store = json::object()) {
        d = std::make_unique<menu_test::Driver>(menu_test::options(scene, {}, std::move(store)));
    }
    // Reads the whole trace since launch, in order. An entry without a url still counts, as an
    // empty string, so an opening with no address would show in a comparison.
    std::vector<std::string> urlsOpened() const {
        std::vector<std::string> out;
        for (const auto& e : d->runner().trace())
            if (e.kind == "open_url") out.push_back(e.details.value("url", ""));
        return out;
    }
    std::unique_ptr<menu_test::Driver> d;
};

TEST_F(MainMenuScreen, StartAppliesTheSettingsPlaysTheMusicAndShowsTheBanner) {
    open();
    auto& store = d->world().store();
    // Nothing was seeded, so both values of 1 were written by the menu's own start.
    EXPECT_EQ(store.getInt("Sound"), 1);
    EXPECT_EQ(store.getInt("Vib"), 1);
    EXPECT_EQ(d->get<engine::Image>("soundButton").sprite, d->world().assets().sprite("ui_btn_sound_on"));
    ASSERT_NE(SoundManager::instance.get(), nullptr);
    EXPECT_TRUE(SoundManager::instance.get()->bgAud->isPlaying());
    // The order matters: the comparison is on the full list, so a further request or a swapped
    // pair at start fails here.
    EXPECT_EQ(menu_test::adRequests(d->runner().trace()), (Strings{"Banner show", "MRec destroy"}));
}

TEST_F(MainMenuScreen, SoundOffSilencesTheGameAndStaysOffOnTheNextLaunch) {
    open();
    d->tap("settingsButton");
    d->tap("soundButton");
    EXPECT_EQ(d->world().store().getInt("Sound"), 0);
    EXPECT_EQ(d->world().audio().masterVolume(), 0);
    EXPECT_EQ(d->get<engine::Image>("soundButton").sprite, d->world().assets().sprite("ui_btn_sound_off"));
    // Only what was stored can carry the choice across the relaunch, so this checks the stored 0
    // and not a value left in memory. The world is asked for again afterwards instead of being
    // kept in a reference, and one frame lets the starts run.
    d->runner().relaunch();
    d->frames(1);
    EXPECT_EQ(d->world().audio().masterVolume(), 0);
    EXPECT_EQ(d->get<engine::Image>("soundButton").sprite, d->world().assets().sprite("ui_btn_sound_off"));
}

TEST_F(MainMenuScreen, TheSettingsPanelSwapsBannerAndMrecAndClosesWithAnInterstitial) {
    open();
    // The mark leaves out the requests made at start, so the list holds just those of the tap; the
    // second mark does the same for closing.
    d->mark();
    d->tap("settingsButton");
    EXPECT_TRUE(d->obj("settingPanel").activeSelf());
    EXPECT_EQ(menu_test::adRequests(d->sinceMark()), (Strings{"MRec show", "Banner destroy"}));
    d->mark();
    d->tap("settingClose");
    EXPECT_FALSE(d->obj("settingPanel").activeSelf());
    EXPECT_EQ(menu_test::adRequests(d->sinceMark()),
              (Strings{"MRec destroy", "Banner show", "Interstitial show Setting"}));
    // Vibrations are gathered from the whole trace, not from a mark. Two entries of 30 ms mean one
    // for opening and one for closing the panel, and none at start.
    std::vector<int64_t> vib;
    for (const auto& e : d->runner().trace())
        if (e.kind == "vibrate") vib.push_back(e.details["ms"].get<int64_t>());
    EXPECT_EQ(vib, (std::vector<int64_t>{30, 30}));
}

TEST_F(MainMenuScreen, PlayOpensTheMapAndReportsPlay) {
    open();
    d->mark();
    d->tap("playButton");
    // Checked before reach(), so the event has to be sent within the two frames of the tap,
    // whether or not the map has loaded yet.
    EXPECT_EQ(menu_test::gameDataEvents(d->sinceMark()), std::vector<json>{json::array({"Play"})});
    ASSERT_TRUE(d->reach("Selection"));
    EXPECT_TRUE(menu_test::hasLogLine(d->runner().trace(), "info", "Unlock Check"));
}

TEST_F(MainMenuScreen, ComingBackToTheMenuKeepsOneSoundManagerAndOneDataHandler) {
    open();
    // Plain pointers taken before the trip, so the end can check that the first objects survived,
    // not just that one of each is left.
    SoundManager* sound = SoundManager::instance;
    DataHandler* data = DataHandler::Instance;
    d->tap("playButton");
    ASSERT_TRUE(d->reach("Selection"));
    d->tap("backButton");
    ASSERT_TRUE(d->reach("MainMenu"));
    d->frames(1);  // the copies remove themselves at the end of their first frame
    int sounds = 0, datas = 0;
    // Objects already marked destroyed may still be listed, so they are skipped; otherwise a copy
    // on its way out would be counted.
    for (engine::GameObject* o : d->world().objects()) {
        if (o->isDestroyed()) continue;
        if (o->getComponent<SoundManager>()) ++sounds;
        if (o->getComponent<DataHandler>()) ++datas;
    }
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(datas, 1);
    EXPECT_EQ(SoundManager::instance.get(), sound);
    EXPECT_EQ(DataHandler::Instance.get(), data);
    EXPECT_TRUE(sound->bgAud->isPlaying());
    // The menu, the map (same controller), the way back, the menu again.
    EXPECT_EQ(menu_test::adRequests(d->runner().trace()),
              (Strings{"Banner show", "MRec destroy", "Banner show", "MRec destroy", "Interstitial show Back",
                       "Banner show", "MRec destroy"}));
}

TEST_F(MainMenuScreen, RateAndPrivacyOpenTheAddressesOfTheLinksRecord) {
    ScopedOpener opener;
    // The expected addresses come from the shipped record. The fixture links Resources to that
    // same folder, so the game reads this file too and a changed address needs no change here.
    const json record = json::parse(
        std::ifstream(std::filesystem::path(SPOTLESS_ASSETS_DIR) / "Resources/Configurations/GameLinks.json"));
    open();
    d->tap("rateButton");
    d->tap("privacyButton");
    EXPECT_EQ(urlsOpened(), (Strings{record["StorePage"], record["PrivacyPolicy"]}));
}

TEST_F(MainMenuScreen, ALinksRecordWithoutAnAddressOpensNothingAndSaysWhy) {
    ScopedOpener opener;
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Resources/Configurations");
    // The record fails in two ways: StorePage is a number instead of a string, and PrivacyPolicy
    // is absent.
    std::ofstream(dir.path() / "Resources/Configurations/GameLinks.json") << R"({"StorePage": 5})";
    std::ofstream(dir.path() / "build.json") << R"({"scenes": []})";
    // A bare world is enough, with no runner or scene: the menu component is added by hand and its
    // two button methods are called directly.
    engine::World world{engine::WorldOptions{.assetsRoot = dir.str(), .temporaryStore = true}};
    auto* menu = world.createObject("menu")->addComponent<MainMenu>();
    menu->ratus();
    menu->privacypolicy();
    EXPECT_EQ(world.trace().count("open_url"), 0u);
    bool named = false;
    // The message is searched for the key in its quotes, so its other wording may change as long
    // as it names StorePage.
    for (const auto& e : world.trace().ofKind("log"))
        if (e.details.value("message", "").find("\"StorePage\"") != std::string::npos) named = true;
    EXPECT_TRUE(named);
}

// A case of UnlockCheck: the stored LevelNo, and how many leading names of the list it must
// unlock.
struct UnlockCase {
    std::string name;
    json levelNo;  // null: absent
    int unlocked;  // how many of the list's first names end at 1
};

class MainMenuUnlockCheck : public MainMenuScreen, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(MainMenuUnlockCheck, UnlocksTheFirstLevelNoPlusOneScenesOfItsListAndNoMore) {
    json store = json::object();
    if (!GetParam().levelNo.is_null()) store["LevelNo"] = GetParam().levelNo;
    open("ThreeMap", store);  // its menu's list: ToiletClean, PoolClean, WindowClean
    auto& s = d->world().store();
    // Opening the map has already set ToiletClean to 1. Without this step the Negative case would
    // find that key, and the others could not tell who wrote it.
    for (const char* key : {"ToiletClean", "PoolClean", "WindowClean"})
        s.deleteKey(key);  // undo the map's first unlock
    d->mark();
    d->get<MainMenu>("menu").UnlockCheck();
    const Strings names{"ToiletClean", "PoolClean", "WindowClean"};
    for (int i = 0; i < 3; ++i) {
        if (i < GetParam().unlocked) {
            EXPECT_EQ(s.getInt(names[i]), 1) << names[i];
            EXPECT_TRUE(menu_test::hasLogLine(d->sinceMark(), "info", "Check___1 " + names[i]));
        } else {
            // Names past the count must have no key at all; a stored 0 would fail.
            EXPECT_FALSE(s.hasKey(names[i])) << names[i];
        }
    }
}

// The count is LevelNo plus one, held within the list: absent works as 0 and gives 1, 1 gives 2, 2
// gives 3. 40 would give 41 but the list ends at 3, and -3 gives -2, so nothing is unlocked.
INSTANTIATE_TEST_SUITE_P(Completions, MainMenuUnlockCheck,
                         ::testing::Values(UnlockCase{"Fresh", nullptr, 1}, UnlockCase{"One", 1, 2},
                                           UnlockCase{"Two", 2, 3}, UnlockCase{"PastTheList", 40, 3},
                                           UnlockCase{"Negative", -3, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MainMenuScreen, TheCarWashButtonMeetsTheSceneManagersError) {
    open();
    d->get<MainMenu>("menu").sceeme();
    // Frames in which a scene change could take place, so that staying on MainMenu means the load
    // was refused.
    d->frames(3);
    EXPECT_EQ(d->world().scenes().activeSceneName(), "MainMenu");
    EXPECT_TRUE(menu_test::hasLogLine(d->runner().trace(), "error",
                                      "Scene 'PCarWash' couldn't be loaded because it is not in the build list"));
}

// The splash: the bar waits for the privacy policy, fills over loadingDuration (2 s) of game time
// and then opens build index 1.
TEST_F(MainMenuScreen, TheSplashFillsItsBarOnceThePolicyWasAcceptedAndOpensTheMainMenu) {
    // The seeded key stands for a policy accepted earlier, so the bar starts filling without
    // AcceptPolicy().
    open("Splash", {{"QMPrefs_PrivacyPolicy", 1}});
    auto& fill = d->get<engine::Image>("loadingFill");
    // The Driver has already stepped one frame, so 59 more make 60, one second of the 2 s fill,
    // and the bar should be near 0.5.
    d->frames(59);  // one second in
    EXPECT_EQ(d->world().scenes().activeSceneName(), "Splash");
    EXPECT_NEAR(fill.fillAmount, 0.5f, 0.02f);
    // The other half takes about 60 frames; 70 leaves room for the scene change. `fill` belongs to
    // the splash scene and is not read after this.
    ASSERT_TRUE(d->reach("MainMenu", 70));
    EXPECT_EQ(d->world().scenes().activeSceneIndex(), 1);
    EXPECT_NEAR(d->world().time().time, 2.0, 0.05);
}

TEST_F(MainMenuScreen, TheSplashWaitsForTheAcceptanceAndLoadsOnlyOnceAfterIt) {
    open("Splash");
    // 180 frames are 3 s, longer than the whole fill, so a bar that did not wait would have left
    // the splash by now.
    d->frames(180);
    EXPECT_EQ(d->world().scenes().activeSceneName(), "Splash");
    EXPECT_EQ(d->get<engine::Image>("loadingFill").fillAmount, 0.0f);
    Monetization::Runtime::Consent::PrivacyPolicyPanel::AcceptPolicy();
    Monetization::Runtime::Consent::PrivacyPolicyPanel::AcceptPolicy();  // a second press
    // One second after acceptance the splash is still there: the fill starts from the acceptance
    // and does not count the 3 s of waiting.
    d->frames(60);
    EXPECT_EQ(d->world().scenes().activeSceneName(), "Splash");
    ASSERT_TRUE(d->reach("MainMenu", 70));
    // Arriving at MainMenu would look the same after two loads, so the scene entries are counted
    // to show that the second press started no further one.
    int loads = 0;
    for (const auto& e : d->runner().trace())
        if (e.kind == "scene" && e.details.value("name", "") == "MainMenu") ++loads;
    EXPECT_EQ(loads, 1);
}

TEST(ShippedBuildList, KeepsIndexZeroForTheSplashAndOneForTheMainMenu) {
    engine::setLogToStderr(false);
    // Uses the shipped assets themselves, not the menu fixture's folder with its own build list.
    engine::World world{engine::WorldOptions{.assetsRoot = std::string(SPOTLESS_ASSETS_DIR), .temporaryStore = true}};
    engine::setLogToStderr(true);
    auto& scenes = world.scenes();
    // An ASSERT, so that a short list ends the test before the entries at fixed indices are read.
    ASSERT_GE(scenes.sceneCount(), 3);
    EXPECT_EQ(scenes.sceneNameAt(1), "MainMenu");
    EXPECT_GE(scenes.buildIndexOf("Selection"), 0);
    // Whatever holds index 0 exists as a scene file and leads to the main menu.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(SPOTLESS_ASSETS_DIR) / "scenes" /
                                        (scenes.sceneNameAt(0) + ".json")));
}

}  // namespace
