#pragma once
#include <string>

namespace engine {

struct WorldOptions;

// The assets folder: the option if set, else $SPOTLESS_ASSETS, else an "assets" folder next to
// the executable or in the working directory or one of its parents. Empty when none is found.
std::string resolveAssetsRoot(const std::string& option);
// The persistent data folder: the option if set, else $XDG_DATA_HOME/spotless, else
// ~/.local/share/spotless. Created when missing.
std::string resolveDataDir(const std::string& option);
// Where throw-away folders go (a test's or a scenario run's store): $TMPDIR when set, else a
// folder in memory when the system has one ($XDG_RUNTIME_DIR, /dev/shm: nothing written there
// waits for a busy disk, not even making and removing files), else the system's temp folder.
std::string throwAwayFolderBase();

}  // namespace engine
