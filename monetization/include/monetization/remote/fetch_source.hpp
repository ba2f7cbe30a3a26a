#pragma once
#include <cstdint>

namespace Monetization::Runtime::RemoteConfig {

// Where a resolved remote value came from; the numbers match the remote client's value source.
enum class FetchSource : int32_t { StaticValue = 0, RemoteValue = 1, DefaultValue = 2 };
const char* FetchSourceName(FetchSource source);

}  // namespace Monetization::Runtime::RemoteConfig
