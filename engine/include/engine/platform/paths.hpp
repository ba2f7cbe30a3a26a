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

}  // namespace engine
