#pragma once
// What the menus keep and read besides the progress keys: the scroll positions of the two
// screens, and the web addresses they open.
#include <string>

namespace engine {
class World;
}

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
