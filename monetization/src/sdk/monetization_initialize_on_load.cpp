#include "monetization/sdk/monetization_initialize_on_load.hpp"

#include <string>

#include "engine/platform/host.hpp"
#include "engine/core/world.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/logger/message.hpp"

namespace Monetization::Runtime::Sdk {

void MonetizationInitializeOnLoad::Initialize() {
    Logger::Message::Log(Logger::Tag::SDK, std::string("Initializing QMMonetization v") + Version);
    // The services start with the runtime's persistent object, which comes with the start-up
    // sequence; until then every service answers as before start-up.
}

void MonetizationInitializeOnLoad::VisitPrivacyPolicy() {
    Ads::AdsManager::ExtendAppOpenTime();
    // The page address lives in the privacy-policy configuration record.
    Logger::Message::LogWarning(Logger::Tag::SDK, "Privacy-policy page address is not configured in this build");
}

}  // namespace Monetization::Runtime::Sdk
