/*
 * Runs the buttons of the main menu and the level map: settings, level choice, unlock marks and
 * page links. awake fills the level list and brings in the shared sounds, which start relies on
 * when it plays the background track. Handlers give their click feedback first, then change the
 * scene or the panel. Banner and MREC trade places with the settings panel: opening it shows the
 * MREC and drops the banner, closing it does the reverse.
 */
#include "game/flow/main_menu.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "game/flow/level_list.hpp"
#include "game/flow/menu_settings.hpp"
#include "game/flow/progress_keys.hpp"
#include "game/flow/setting_manager.hpp"
#include "game/flow/sound_manager.hpp"
#include "game/flow/vibration.hpp"
#include "services/monetization_services.hpp"

namespace {

using Ads = MonetizationServices::Ads;
using Analytics = MonetizationServices::Analytics;

// Gathers the menu's toggle members into a temporary that lasts for one call, so nothing can be
// remembered in it between a Sound and a later VibrationClick.
SettingToggles togglesOf(const MainMenu& m) {
    return SettingToggles{m.soundbtn, m.vibrationBtn, m.AudActive, m.AudDeactive, m.VibActive, m.VibDeactive};
}

}  // namespace

void MainMenu::awake() {
    if (sceneName.empty()) sceneName = buildLevels(world());
    // The map opened directly has no main menu before it to bring the shared sounds.
    SoundManager::Ensure(world());
}

void MainMenu::update() {
    if (!world().input().keyDown(engine::Key::Back)) return;
    // An open settings panel takes the key first, so one press closes the panel and a second one
    // leaves the map. In other scenes with the panel closed, the key does nothing here.
    if (settingPanel && settingPanel->activeInHierarchy())
        SettingOff();
    else if (world().scenes().activeSceneName() == kLevelMapScene)
        BackBtn();
}

void MainMenu::start() {
    ApplySettings();
    // The instance and its track may both be missing, and a track already playing is left alone so
    // that coming back to the menu does not restart it.
    if (SoundManager* sound = SoundManager::instance; sound && sound->bgAud && !sound->bgAud->isPlaying())
        sound->bgAud->play();
    Ads::ShowBanner();
    Ads::DestroyMREC();
}

void MainMenu::ApplySettings() { togglesOf(*this).ApplySettings(); }
void MainMenu::Sound() { togglesOf(*this).Sound(); }
void MainMenu::VibrationClick() { togglesOf(*this).VibrationClick(); }

void MainMenu::PlayBtn() {
    SoundManager::Click();
    world().scenes().loadSceneAsync("Selection");
    Analytics::SendEvent(Analytics::AnalyticsType::GameData, {"Play"});
}

bool MainMenu::LevelAvailable(engine::World& world, const std::string& scene) {
    // An empty name is turned away before the lookup; a negative build index means the scene is
    // not in the build. Either way the player gets a toast and the caller gets false, so it must
    // stop there.
    if (!scene.empty() && world.scenes().buildIndexOf(scene) >= 0) return true;
    engine::logWarning("MainMenu: level '" + scene + "' is not in this build yet");
    world.host().showToast(kComingSoonToast, false);
    return false;
}

void MainMenu::Selection(const std::string& sce) {
    Vibration::Vibrate(Vibration::kButtonMs);
    SoundManager::Click();
    // A level that is not built yet would only fail to load behind the player's back; say so
    // instead, and count nothing for it.
    if (!LevelAvailable(world(), sce)) return;
    auto& store = world().store();
    Analytics::SendEvent(Analytics::AnalyticsType::GameData, {"Mode", sce});
    world().scenes().loadSceneAsync(sce);
    // This ad depends on the stored FirstAd being 1, unlike the ones in BackBtn and SettingOff,
    // which are requested on each call.
    if (store.getInt(ProgressKeys::FirstAd) == 1) Ads::ShowInterstitial("Selection");
    engine::logInfo("ScrollCheck" + std::to_string(store.getFloat(MenuKeys::Rect)));
}

void MainMenu::BackBtn() {
    SoundManager::Click();
    world().scenes().loadSceneAsync("MainMenu");
    Ads::ShowInterstitial("Back");
}

void MainMenu::SettingOn() {
    Vibration::Vibrate(Vibration::kButtonMs);
    SoundManager::Click();
    if (settingPanel) settingPanel->setActive(true);
    Ads::ShowMREC();
    Ads::DestroyBanner();
}

void MainMenu::SettingOff() {
    Vibration::Vibrate(Vibration::kButtonMs);
    SoundManager::Click();
    if (settingPanel) settingPanel->setActive(false);
    Ads::DestroyMREC();
    Ads::ShowBanner();
    Ads::ShowInterstitial("Setting");
}

void MainMenu::ratus() { GameLinks::Open(world(), GameLinks::Load(world()).StorePage, "store page"); }

void MainMenu::privacypolicy() {
    GameLinks::Open(world(), GameLinks::Load(world()).PrivacyPolicy, "privacy-policy page");
}

// Writes 1 for the entries from 0 up to and including LevelNo. With LevelNo 2 and five scenes,
// entries 0, 1 and 2 are written and 3 and 4 are not touched; with LevelNo 0 the first is still
// written, and a negative value writes nothing.
void MainMenu::UnlockCheck() {
    engine::logInfo("Unlock Check");
    auto& store = world().store();
    // "LevelNo" is read again on every step, and the list's end stops the walk whatever it says.
    for (size_t i = 0; i < sceneName.size() && static_cast<long long>(i) <= store.getInt(ProgressKeys::LevelNo); ++i) {
        store.setInt(sceneName[i], 1);
        engine::logInfo("Check___" + std::to_string(store.getInt(sceneName[i])) + " " + sceneName[i]);
    }
}

void MainMenu::sceeme() { world().scenes().loadSceneAsync(kCarWashScene); }

void MainMenu::Grid(int) {}
