/*
 * Reads the game's page addresses from a JSON record and opens them through the host. Failures
 * while loading leave an address empty, and Open treats empty as nothing to open, so callers can
 * chain Load and Open without a check between them.
 */
#include "game/flow/menu_settings.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/host.hpp"
#include "engine/scene/resources.hpp"

namespace {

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
    if (!record) return links;
    if (!record->is_object()) {
        engine::logError("GameLinks: " + std::string(kPath) + " must be a JSON object");
        return links;
    }
    // Each address is looked up separately, so a missing one is logged and leaves the other
    // usable.
    links.StorePage = member(*record, "StorePage");
    links.PrivacyPolicy = member(*record, "PrivacyPolicy");
    return links;
}

// Here what only words the warning; the result is false for an empty address and otherwise the
// host's answer.
bool GameLinks::Open(engine::World& world, const std::string& url, const char* what) {
    if (url.empty()) {
        engine::logWarning(std::string("GameLinks: no address for the ") + what + "; nothing opened");
        return false;
    }
    return world.host().openUrl(url);
}
