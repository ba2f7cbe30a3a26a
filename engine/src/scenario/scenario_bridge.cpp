// The world's services as the scenario steps use them.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/camera.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"
#include "scenario_internal.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace scenario_bridge {

void setNetwork(World& w, const std::string& network) {
    // Any name other than "wifi" or "carrier", a misspelled one included, means no network; no
    // error is raised here, so names must be checked before this call.
    NetworkReachability r = NetworkReachability::NotReachable;
    if (network == "wifi")
        r = NetworkReachability::ReachableViaLocalAreaNetwork;
    else if (network == "carrier")
        r = NetworkReachability::ReachableViaCarrierDataNetwork;
    w.host().setNetworkOverride(r);
}

// Rounds to the nearest whole number, halves away from zero: 512.5 becomes 513.
void setMemoryMb(World& w, double mb) { w.host().setMemoryOverride(static_cast<int>(std::lround(mb))); }

void setLanguage(World& w, const std::string& name) { w.host().setLanguageOverride(name); }

// Turns a thrown loading error into a false result with its text, so the caller can report it as a
// step failure. On success error is left as it was.
bool loadSceneNow(World& w, const std::string& name, std::string& error) {
    try {
        w.scenes().loadNow(name);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::string activeSceneName(World& w) { return w.scenes().activeSceneName(); }

// The finger as a touch screen reports it: one touch while down.
void feedPointer(World& w, bool down, Vec2 worldPoint) {
    // Input takes screen coordinates, so the point goes through the camera as it stands now; a
    // camera moved between two calls changes where the same world point lands.
    w.input().feedPointer(down, w.camera().worldToScreen({worldPoint.x, worldPoint.y, 0}));
    w.input().feedTouchCount(down ? 1 : 0);
}

// Goes by way of the screen, the space that the canvas and the camera share; both conversions must
// use the same screen size.
Vec2 canvasToWorld(World& w, Vec2 canvasPoint) {
    const Vec2 screen = w.ui().canvasToScreen(canvasPoint, w.camera().screenSize());
    return w.camera().screenToWorld(screen).xy();
}

}  // namespace scenario_bridge

}  // namespace engine
