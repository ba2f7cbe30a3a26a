#pragma once
// A temporary assets folder that shows the shipped assets with some files replaced, for a test
// that needs one setting of the app changed (a record under Resources, say).
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "testing/temp_dir.hpp"

namespace testing_support {

// `replaced`: path under assets/ -> text. Every other file is a link to the shipped one.
inline std::unique_ptr<TempDir> shippedAssetsWith(const std::map<std::string, std::string>& replaced) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(SPOTLESS_ASSETS_DIR);
    auto d = std::make_unique<TempDir>();
    // Links whole folders where nothing inside is replaced, else descends.
    auto touches = [&](const fs::path& rel) {
        for (const auto& [p, _] : replaced)
            if (p.rfind(rel.generic_string() + "/", 0) == 0) return true;
        return false;
    };
    auto link = [&](auto& self, const fs::path& rel) -> void {
        for (const auto& e : fs::directory_iterator(source / rel)) {
            const fs::path r = rel.empty() ? e.path().filename() : rel / e.path().filename();
            if (replaced.count(r.generic_string())) continue;
            if (e.is_directory() && touches(r)) {
                fs::create_directories(d->path() / r);
                self(self, r);
            } else {
                fs::create_symlink(e.path(), d->path() / r);
            }
        }
    };
    link(link, fs::path());
    for (const auto& [p, text] : replaced) d->write(p, text);
    return d;
}

}  // namespace testing_support
