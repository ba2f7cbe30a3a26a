/*
 * Opens the game's outside pages and wipes the player's progress from the menu. Links come from a
 * JSON resource read afresh by each Load, and a link that can't be read ends up empty, which Open
 * refuses. A reset runs from Ask to either Cancel or Confirm, with the confirm panel's visibility
 * as the only state between them. Confirm gathers level names from DataHandler and MainMenu, turns
 * them into store keys, deletes those and reloads the menu scene.
 */
#include "game/flow/menu_settings.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "game/flow/data_handler.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/progress_keys.hpp"
#include "game/flow/sound_manager.hpp"
#include "game/flow/vibration.hpp"
#include "services/monetization_services.hpp"

namespace {

// Returns an empty string for an absent or non-text entry, so one bad link doesn't cost the other;
// Open later turns that empty string into a warning.
std::string member(const nlohmann::json& record, const char* name) {
    const auto it = record.find(name);
    if (it != record.end() && it->is_string()) return it->get<std::string>();
    engine::logError(std::string("GameLinks: \"") + name + "\" is missing from " + GameLinks::kPath +
                     " or is not text; that page cannot be opened");
    return {};
}

}  // namespace

GameLinks GameLinks::Load(engine::World& world) {
    GameLinks links;
    const nlohmann::json* record = world.resources().load(kPath);  // logs when missing or broken
    // Both early returns hand back the default links, so callers get a GameLinks object and need
    // no null check.
    if (!record) return links;
    if (!record->is_object()) {
        engine::logError("GameLinks: " + std::string(kPath) + " must be a JSON object");
        return links;
    }
    links.StorePage = member(*record, "StorePage");
    links.PrivacyPolicy = member(*record, "PrivacyPolicy");
    return links;
}

bool GameLinks::Open(engine::World& world, const std::string& url, const char* what) {
    if (url.empty()) {
        engine::logWarning(std::string("GameLinks: no address for the ") + what + "; nothing opened");
        return false;
    }
    return world.host().openUrl(url);
}

// ---- reset progress -------------------------------------------------------------------------------

std::vector<std::string> ResetProgress::ProgressKeysOf(const std::vector<std::string>& levels) {
    // Fixed keys that hold progress whatever the level list says; a new progress key must be added
    // here or it survives a reset.
    std::vector<std::string> keys{ProgressKeys::NextLvl, ProgressKeys::LvlNo,   ProgressKeys::Level,
                                  ProgressKeys::LevelNo, ProgressKeys::FirstAd, MenuKeys::Rect,
                                  MenuKeys::Scrol};
    for (const std::string& level : levels) {
        // An empty name would add an empty key and a star key that belongs to no level.
        if (level.empty()) continue;
        keys.push_back(level);
        keys.push_back(ProgressKeys::starKey(level));
    }
    // std::unique drops only neighbouring repeats, so the sort has to come first. Levels {"A",
    // "A"} first add A and its star key twice, and end with one of each.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

int ResetProgress::ClearProgress(engine::KeyValueStore& store, const std::vector<std::string>& levels) {
    int cleared = 0;
    for (const std::string& key : ProgressKeysOf(levels)) {
        // Keys never written are skipped, so the result counts real deletions: two stored keys out
        // of nine listed give 2.
        if (!store.hasKey(key)) continue;
        store.deleteKey(key);
        ++cleared;
    }
    return cleared;
}

// Joins both level lists, and either source may be absent. Levels named in both appear twice here;
// ProgressKeysOf removes the repeats.
std::vector<std::string> ResetProgress::levelNames() const {
    std::vector<std::string> names;
    if (const DataHandler* data = DataHandler::Instance)
        names.insert(names.end(), data->sceneName.begin(), data->sceneName.end());
    if (const MainMenu* menu = world().findObjectOfType<MainMenu>())
        names.insert(names.end(), menu->sceneName.begin(), menu->sceneName.end());
    return names;
}

void ResetProgress::onDisable() {
    // Hides the question along with its owner, so it isn't still open when the component is
    // enabled again.
    if (confirmPanel) confirmPanel->setActive(false);
}

void ResetProgress::Ask() {
    Vibration::Vibrate(Vibration::kButtonMs);
    SoundManager::Click();
    if (confirmPanel) confirmPanel->setActive(true);
    // The card's MREC makes room for the buttons the player can reach, which leaves it over the
    // question: it goes while the question is asked.
    MonetizationServices::Ads::DestroyMREC();
}

void ResetProgress::Cancel() {
    Vibration::Vibrate(Vibration::kButtonMs);
    SoundManager::Click();
    if (confirmPanel) confirmPanel->setActive(false);
    // Brings back the MREC that Ask took down.
    MonetizationServices::Ads::ShowMREC();
}

void ResetProgress::Confirm() {
    // Answered once: the question goes at once, so a second tap before the menu reloads does
    // nothing.
    if (confirmPanel && !confirmPanel->activeInHierarchy()) return;
    // With no panel assigned, the guard above doesn't apply and the reset goes ahead.
    Vibration::Vibrate(Vibration::kButtonMs);
    SoundManager::Click();
    if (confirmPanel) confirmPanel->setActive(false);
    auto& store = world().store();
    // The store is cleared before NextLevelHandler and the scene load, so both run against the
    // emptied progress.
    const int cleared = ClearProgress(store, levelNames());
    // The level list outlives the menu: it takes its first-start place again, as on a first
    // install.
    if (DataHandler* data = DataHandler::Instance) data->NextLevelHandler();
    engine::logInfo("ResetProgress: progress reset, " + std::to_string(cleared) + " keys cleared");
    // Every screen rebuilds itself from the store when its scene loads.
    world().scenes().loadSceneAsync(kMenuScene);
}
