/*
 * Picks the folders the engine works in: where assets are read, where saved data goes and where
 * short-lived folders are made. Each lookup runs from the most explicit choice to the most general
 * and stops at the first that fits; an empty variable counts as unset.
 */
#include "engine/platform/paths.hpp"

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

static bool looksLikeAssets(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec) && (fs::exists(p / "build.json", ec) || fs::is_directory(p / "scenes", ec));
}

// The option and the variable are taken unchecked; only the searches test for assets. From
// /opt/game/bin/app they try /opt/game/bin/assets, /opt/game/assets, /opt/assets, then /assets.
std::string resolveAssetsRoot(const std::string& option) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("SPOTLESS_ASSETS"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path d = exe.parent_path(); !d.empty(); d = d.parent_path()) {
            if (looksLikeAssets(d / "assets")) return (d / "assets").string();
            // The root is its own parent, so without this the loop would never end.
            if (d == d.root_path()) break;
        }
    }
    for (fs::path d = fs::current_path(ec); !ec && !d.empty(); d = d.parent_path()) {
        if (looksLikeAssets(d / "assets")) return (d / "assets").string();
        if (d == d.root_path()) break;
    }
    return {};
}

std::string resolveDataDir(const std::string& option) {
    fs::path dir;
    if (!option.empty()) {
        dir = option;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        dir = fs::path(xdg) / "spotless";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = fs::path(home) / ".local" / "share" / "spotless";
    } else {
        dir = fs::temp_directory_path() / "spotless";
    }
    // A failure here is not reported: the path is returned either way.
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir.string();
}

namespace {
// A folder we may write in whose files live in memory.
bool inMemory(const char* dir) {
#if defined(__linux__)
    struct statfs st {};
    return dir && *dir && statfs(dir, &st) == 0 && st.f_type == TMPFS_MAGIC && access(dir, W_OK | X_OK) == 0;
#else
    (void)dir;
    return false;
#endif
}
}  // namespace

// TMPDIR wins even when it is on disk; the later choices must be writable tmpfs, and an unset
// XDG_RUNTIME_DIR is rejected by the null test in inMemory.
std::string throwAwayFolderBase() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); inMemory(run)) return run;
    if (inMemory("/dev/shm")) return "/dev/shm";
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    return ec ? "/tmp" : tmp.string();
}

}  // namespace engine
