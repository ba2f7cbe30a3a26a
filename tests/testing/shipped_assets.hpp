#pragma once
// A temporary assets folder that shows the game's shipped assets (scenes, prefabs, animations,
// audio, sprites, records) behind a build list of the test's choosing, so a level plays exactly
// as the app ships it while it is the first scene of the build.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "testing/temp_dir.hpp"

namespace testing_support {

// Folders linked into the temporary root; a test may leave one out to write its own.
inline constexpr const char* kShippedAssetFolders[] = {"scenes", "prefabs", "anim", "audio", "sprites", "Resources"};

inline std::unique_ptr<TempDir> shippedAssetsWithBuildList(const std::string& buildJson) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(SPOTLESS_ASSETS_DIR);
    auto d = std::make_unique<TempDir>();
    std::ofstream(d->path() / "build.json") << buildJson;
    for (const char* shared : kShippedAssetFolders) {
        const fs::path from = source / shared;
        if (fs::exists(from)) fs::create_directory_symlink(from, d->path() / shared);
    }
    return d;
}

}  // namespace testing_support
