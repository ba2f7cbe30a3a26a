#pragma once
// A value handed to a client: boolean, 64-bit integer, double or text.
#include <cstdint>
#include <string>
#include <variant>

namespace clients {

using Variant = std::variant<bool, int64_t, double, std::string>;

}  // namespace clients
