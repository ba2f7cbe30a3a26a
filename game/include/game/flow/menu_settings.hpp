#pragma once
// What the menus keep and read besides the progress keys: the scroll positions of the two
// screens, the web addresses they open, and the settings card's reset of the progress.
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace engine {
class KeyValueStore;
class World;
}  // namespace engine

namespace MenuKeys {
inline constexpr const char* Rect = "Rect";    // float: the map content's position saved on unlock
inline constexpr const char* Scrol = "Scrol";  // float: the main-menu scroller's target position
}  // namespace MenuKeys

// The store page and privacy-policy addresses are settings, kept in the record
// "Configurations/GameLinks" (read at each use) so a release can change them without a code
// change: {"StorePage": "https://...", "PrivacyPolicy": "https://..."}.
struct GameLinks {
    static constexpr const char* kPath = "Configurations/GameLinks";

    std::string StorePage;
    std::string PrivacyPolicy;

    // The record from `world`'s resources. A missing record, or a member that is missing or not
    // text, leaves that address empty and logs one line naming it.
    static GameLinks Load(engine::World& world);
    // Opens `url` with the host's opener; an empty address logs one line naming `what` and
    // opens nothing.
    static bool Open(engine::World& world, const std::string& url, const char* what);
};

// The settings card's "Reset progress": it asks first (confirmPanel, with Yes and No; the card's
// MREC is taken down while it asks, and No brings it back). Yes clears
// the game's progress, so the map shows a first install's, and opens the main menu afresh; No,
// or the card closing, changes nothing. The settings (sound, vibration), the rating prompt's
// state and the runtime's records (privacy policy, consent, session count, log switch, the
// shared consent preferences) are not progress and stay.
class ResetProgress : public engine::Component {
public:
    static constexpr const char* kMenuScene = "MainMenu";

    engine::GameObject* confirmPanel = nullptr;  // the question, hidden until asked

    // The card closing (the back key, OK) takes an open question with it.
    void onDisable() override;
    void Ask();
    void Cancel();
    void Confirm();

    // The keys a game's progress lives under: the counters, the map's saved place, and each
    // level's unlock key and star grade.
    static std::vector<std::string> ProgressKeysOf(const std::vector<std::string>& levels);
    // Deletes those keys; answers how many of them were there.
    static int ClearProgress(engine::KeyValueStore& store, const std::vector<std::string>& levels);

private:
    // The levels known to this run: the persistent level list and the menu's unlock list.
    std::vector<std::string> levelNames() const;
};
