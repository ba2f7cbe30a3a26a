/*
 * Shows an Android toast over the current activity by calling the Java Toast class through the
 * engine's bridge. Without a world it does nothing. Exceptions are not caught here, so they reach
 * the caller.
 */
#include "monetization/utilities/mobile_toast.hpp"

#include <string>

#include "engine/platform/host.hpp"
#include "engine/world/world.hpp"

namespace Monetization::Runtime::Utilities {

void MobileToast::Show(std::string_view message, bool isLong) {
    engine::World* w = engine::World::current();
    if (!w) return;
    engine::HostPlatform& host = w->host();
    const engine::JavaObject activity =
        host.javaClass(engine::HostPlatform::kPlayerClass).getStatic("currentActivity").asObject();
    const engine::JavaClass toast = host.javaClass("android.widget.Toast");
    // The duration is read from Toast's own constants, so no number is repeated here.
    const engine::JavaValue duration = toast.getStatic(isLong ? "LENGTH_LONG" : "LENGTH_SHORT");
    const engine::JavaValue shown =
        toast.callStatic("makeText", {engine::JavaValue(activity), engine::JavaValue(std::string(message)), duration});
    // makeText only builds the toast; nothing appears until show is called on it.
    shown.asObject().call("show");
}

}  // namespace Monetization::Runtime::Utilities
