/*
 * Drives the device vibrator through the Java bridge. The Vibrate overloads first check the stored
 * "Vib" setting, then fetch the vibrator from handles that are looked up on first use and kept
 * until a process reset. Bridge exceptions are caught here, so a device without a working vibrator
 * costs a log entry and not the caller's flow.
 */
#include "game/flow/vibration.hpp"

#include <optional>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/process.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/java_bridge.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"

namespace {

// The three handles of a run: player class, its current activity, the activity's vibrator.
struct Handles {
    engine::JavaClass player;
    engine::JavaObject activity;
    engine::JavaObject vibrator;
};

// The static lives inside the function so that it is built on first use, whatever the order in
// which globals are initialised.
std::optional<Handles>& handles() {
    static std::optional<Handles> h;
    return h;
}

// Handles belong to one app instance; a new one obtains its own.
const bool kResetRegistered = [] {
    // The constant exists for this side effect: its initialiser registers the reset once at
    // program start.
    engine::ProcessRegistry::registerReset("Vibration.handles", [] { handles().reset(); });
    return true;
}();

engine::JavaObject vibrator() {
    auto& h = handles();
    if (!h) {
        auto* w = engine::World::current();
        if (!w) return {};
        try {
            // Filled as a local and moved into h only after all three lookups succeed, so a
            // failure halfway leaves h empty and not partly set.
            Handles made;
            made.player = w->host().javaClass(engine::HostPlatform::kPlayerClass);
            made.activity = made.player.getStatic("currentActivity").asObject();
            made.vibrator = made.activity.call("getSystemService", {std::string("vibrator")}).asObject();
            h = std::move(made);
        } catch (const engine::JavaException& e) {
            // Tried again on the next use.
            engine::logError(std::string("Vibration: no vibrator: ") + e.what());
            return {};
        }
    }
    return h->vibrator;
}

void callVibrator(const char* method, std::initializer_list<engine::JavaValue> args) {
    engine::JavaObject v = vibrator();
    if (!v) return;
    try {
        v.call(method, args);
    } catch (const engine::JavaException& e) {
        engine::logError(std::string("Vibration: ") + method + " failed: " + e.what());
    }
}

}  // namespace

bool Vibration::Enabled() {
    auto* w = engine::World::current();
    // No current world, or a key not yet written, counts as off.
    return w && w->store().getInt("Vib", 0) == 1;
}

void Vibration::Vibrate(int64_t milliseconds) {
    if (!Enabled()) return;
    callVibrator("vibrate", {engine::JavaValue(milliseconds)});
}

void Vibration::Vibrate(const std::vector<int64_t>& pattern, int32_t repeat) {
    if (!Enabled()) return;
    callVibrator("vibrate", {engine::JavaValue(pattern), engine::JavaValue(repeat)});
}

void Vibration::Vibrate() {
    if (!Enabled()) return;
    engine::JavaObject v = vibrator();
    if (!v) return;
    // Called directly and not through callVibrator, which would swallow the exception that selects
    // the fallback.
    try {
        v.call("vibrate");
    } catch (const engine::JavaException&) {
        // This vibrator has no vibrate() of its own: a default buzz instead.
        callVibrator("vibrate", {engine::JavaValue(kDefaultMs)});
    }
}

// Skips the setting check, so a buzz begun before the switch went off can still be stopped.
void Vibration::Cancel() { callVibrator("cancel", {}); }
