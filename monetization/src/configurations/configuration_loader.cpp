/*
 * Fetches configuration JSON through the running world's resources, logs bad files, and reads
 * whole numbers within a given range.
 */
#include "monetization/configurations/configuration_loader.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/scene/resources.hpp"
#include "engine/world/world.hpp"

namespace Monetization::Runtime::Configurations::detail {

// Null without a running world, so callers must check the result before reading from it.
const nlohmann::json* LoadConfigurationJson(std::string_view path) {
    engine::World* w = engine::World::current();
    if (!w) {
        engine::logError("Configuration " + std::string(path) + ": no app instance is running");
        return nullptr;
    }
    return w->resources().load(path);
}

void ReportBadConfiguration(std::string_view path, std::string_view what) {
    engine::logError("Resources/" + std::string(path) + ".json: " + std::string(what));
}

int64_t ReadInteger(const nlohmann::json& v, int64_t lo, int64_t hi) {
    // Tested first because nlohmann also counts unsigned values as integers. Comparing as uint64_t
    // keeps a huge value from wrapping to a negative one.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(hi)) return static_cast<int64_t>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        if (i >= lo && i <= hi) return i;
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // A float is accepted when it holds a whole number: 3.0 gives 3, while 3.5 falls through
        // to the range error below.
        if (std::isfinite(d) && d == std::floor(d) && d >= static_cast<double>(lo) && d <= static_cast<double>(hi))
            return static_cast<int64_t>(d);
    } else {
        throw engine::FieldError("expected a whole number, got " + v.dump());
    }
    throw engine::FieldError("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                             ", got " + v.dump());
}

}  // namespace Monetization::Runtime::Configurations::detail
