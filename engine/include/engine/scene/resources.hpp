#pragma once
// Resources by path: records and prefabs stored as JSON under `<assetsRoot>/Resources/`, named by
// their path without the extension ("Configurations/SDKConfiguration"). Parsed files are cached
// per world, so loading a record at each use costs a lookup. Safe to call from any thread.
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class WorldCore;

class Resources {
public:
    explicit Resources(WorldCore& world);
    ~Resources();

    // The parsed file `<root>/<path>.json`, or nullptr with one log line when the path is refused
    // (empty, absolute, or stepping out with ".."), the file is missing, or it does not parse.
    // The pointer stays valid until clearCache() or the world ends.
    const nlohmann::json* load(std::string_view path);
    // Whether `load(path)` would find a file (cached or on disk); logs nothing.
    bool exists(std::string_view path) const;
    // Forgets parsed files (pointers returned earlier become invalid); the next load reads disk.
    void clearCache();
    // `<assetsRoot>/Resources`; empty when the world has no assets folder.
    const std::string& root() const { return root_; }

    // Why a resource path is refused, or empty when it is acceptable.
    static std::string checkPath(std::string_view path);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    WorldCore& world_;
    std::string root_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<nlohmann::json>, Hash, std::equal_to<>> cache_;
};

}  // namespace engine
