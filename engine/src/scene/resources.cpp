/*
 * Loads JSON documents by path from the "Resources" folder under the assets root and keeps the
 * parsed ones for later calls. load looks in the cache first, then checks the path, reads and
 * parses the file, and stores the result. It holds the mutex through the disk work, so two threads
 * asking for the same path parse it once. Failures are logged, answered with null and not cached,
 * so the next call tries the disk again.
 */
#include "engine/scene/resources.hpp"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/json_input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world_core.hpp"

namespace engine {
namespace fs = std::filesystem;

Resources::Resources(WorldCore& world) : world_(world) {
    const std::string& assets = world_.options().assetsRoot;
    // With no assets root, root_ stays empty, and exists and load then answer without touching the
    // disk.
    if (!assets.empty()) root_ = (fs::path(assets) / "Resources").string();
}

Resources::~Resources() = default;

std::string Resources::checkPath(std::string_view path) {
    if (path.empty()) return "empty path";
    if (path.front() == '/' || path.front() == '\\') return "absolute path";
    if (path.size() >= 2 && path[1] == ':') return "absolute path";
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20) return "control character in path";
    // Every segment between separators; ".." anywhere could leave the folder.
    size_t start = 0;
    // "a/../b" yields the segments "a" and "..", so it is refused; "a..b" is a single segment and
    // passes.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return "path leaves the resources folder";
        start = end + 1;
    }
    return {};
}

bool Resources::exists(std::string_view path) const {
    if (!checkPath(path).empty() || root_.empty()) return false;
    {
        std::lock_guard lock(mutex_);
        if (cache_.find(path) != cache_.end()) return true;
    }
    std::error_code ec;
    return fs::is_regular_file(fs::path(root_) / (std::string(path) + ".json"), ec);
}

const nlohmann::json* Resources::load(std::string_view path) {
    std::lock_guard lock(mutex_);
    // Paths enter the cache only after passing checkPath, so a hit needs no second check.
    if (auto it = cache_.find(path); it != cache_.end()) return it->second.get();

    if (std::string why = checkPath(path); !why.empty()) {
        logError("Resources: refused resource path '" + std::string(path) + "': " + why);
        return nullptr;
    }
    if (root_.empty()) {
        logError("Resources: no resource '" + std::string(path) + "' (no assets folder)");
        return nullptr;
    }
    const fs::path file = fs::path(root_) / (std::string(path) + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        logError("Resources: no resource '" + std::string(path) + "' (looked for " + file.string() + ")");
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        logError("Resources: cannot read " + file.string());
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto doc = tryParseJsonDocument(text.str(), "Resources/" + std::string(path) + ".json", &error);
    if (!doc) {
        logError("Resources: " + error);
        return nullptr;
    }
    auto parsed = std::make_unique<nlohmann::json>(std::move(*doc));
    const nlohmann::json* out = parsed.get();
    // The map holds the document through a smart pointer, so the address handed out stays the same
    // while other entries are added.
    cache_.emplace(std::string(path), std::move(parsed));
    return out;
}

// Destroys the cached documents: no pointer obtained from load may be used after this.
void Resources::clearCache() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

}  // namespace engine
