#include "monetization/utilities/monetization_constants.hpp"

#include "engine/platform/store.hpp"
#include "engine/core/world.hpp"
#include "monetization/utilities/mobile_toast.hpp"

namespace Monetization::Runtime::Utilities {

bool MonetizationConstants::UseLogs() {
    engine::World* w = engine::World::current();
    return w && w->store().getInt(kUseLogsKey, 0) == 1;
}

void MonetizationConstants::EnableLogs() {
    engine::World* w = engine::World::current();
    if (!w) return;
    MobileToast::Show("Logs Enabled", false);
    w->store().setInt(kUseLogsKey, 1);
    w->store().save();
}

}  // namespace Monetization::Runtime::Utilities
