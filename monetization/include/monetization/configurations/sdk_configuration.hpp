#pragma once
#include <nlohmann/json_fwd.hpp>

#include "monetization/configurations/monetization_configurations_path.hpp"

namespace Monetization::Runtime::Configurations {

struct SDKConfiguration {
    static constexpr const char* kResourcePath = MonetizationConfigurationsPath::SDK;

    // Run the start-up sequence by itself after the first scene has loaded.
    bool AutoInitialize = true;

    static SDKConfiguration FromJson(const nlohmann::json& j);
    nlohmann::json ToJson() const;
};

}  // namespace Monetization::Runtime::Configurations
