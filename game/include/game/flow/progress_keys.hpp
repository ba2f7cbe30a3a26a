#pragma once
// Names of the progress keys the game keeps in the key-value store. A level is identified by
// its scene name: the name itself is its unlock key, the name + "star" its star grade.
#include <string>
#include <string_view>

namespace ProgressKeys {

inline constexpr const char* NextLvl = "NextLvl";  // int: index into DataHandler.sceneName
inline constexpr const char* LvlNo = "LvlNo";      // int: running level number shown and reported
inline constexpr const char* Level = "Level";      // int: level sessions started
inline constexpr const char* LevelNo = "LevelNo";  // int: level completions
inline constexpr const char* FirstAd = "firstAd";  // int: 1 once any level has started
inline constexpr const char* Sound = "Sound";      // int: 1 on, 0 off
inline constexpr const char* Vib = "Vib";          // int: 1 on, 0 off (absent counts as off)

inline std::string starKey(std::string_view scene) { return std::string(scene) + "star"; }

}  // namespace ProgressKeys
