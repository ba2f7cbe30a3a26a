// The remote value "AdsSettings": read through the JSON entry point, then applied to the ad
// settings, which take it whole or refuse it with a FieldError; what they take writes back to the
// same settings.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/json_input.hpp"
#include "engine/core/reflection.hpp"
#include "monetization/configurations/remote_configuration.hpp"

using Monetization::Runtime::Configurations::RemoteConfiguration;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = engine::tryParseJsonDocument(text, "AdsSettings");
    if (!doc) return 0;
    RemoteConfiguration settings;
    try {
        settings.Overwrite(*doc);
    } catch (const engine::FieldError&) {
        return 0;
    }
    if (!(RemoteConfiguration::FromJson(settings.ToJson()) == settings)) std::abort();
    return 0;
}
