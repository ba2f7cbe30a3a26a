/*
 * Holds the Adjust settings as a record that LoadConfiguration builds by passing the parsed JSON
 * at kResourcePath to FromJson. The two specialisations at the end supply the names and numbers
 * that detail::ReadEnum accepts for its enums.
 */
#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/reflection.hpp"
#include "monetization/configurations/configuration_loader.hpp"
#include "monetization/configurations/monetization_configurations_path.hpp"

namespace Monetization::Runtime::Configurations {

enum class AdjustEnvironment : int32_t { Sandbox = 0, Production = 1 };
enum class AdjustLogLevel : int32_t { Verbose = 1, Debug = 2, Info = 3, Warn = 4, Error = 5, Assert = 6, Suppress = 7 };

struct AdjustConfiguration {
    static constexpr const char* kResourcePath = MonetizationConfigurationsPath::Adjust;

    std::string AppToken;
    AdjustEnvironment Environment = AdjustEnvironment::Sandbox;
    AdjustLogLevel LogLevel = AdjustLogLevel::Info;

    static AdjustConfiguration FromJson(const nlohmann::json& j);
    nlohmann::json ToJson() const;
};

}  // namespace Monetization::Runtime::Configurations

// A name's index here is its value, so the order must follow the enum: "Production" at index 1
// reads as 1.
template <>
struct engine::EnumNames<Monetization::Runtime::Configurations::AdjustEnvironment> {
    static constexpr const char* names[] = {"Sandbox", "Production"};
};

// The log levels start at 1: their names map to their own numbers.
template <>
struct Monetization::Runtime::Configurations::detail::EnumEntries<
    Monetization::Runtime::Configurations::AdjustLogLevel> {
    // Numbering by index would turn "Info" into 2, which is Debug; the explicit pairs keep it at
    // 3.
    static std::vector<std::pair<std::string_view, int>> get() {
        return {{"Verbose", 1}, {"Debug", 2}, {"Info", 3}, {"Warn", 4}, {"Error", 5}, {"Assert", 6}, {"Suppress", 7}};
    }
};
