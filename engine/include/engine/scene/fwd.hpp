#pragma once
// Names of the scene room's types, for headers that only pass them around.

namespace engine {

class AssetLibrary;
class Resources;
class SceneLoader;
class SceneManager;
struct SceneInfo;

}  // namespace engine
