#pragma once
// A resolved remote value with its origin (not the facade's key-binding type of the same name).
#include "monetization/remote/fetch_source.hpp"

namespace Monetization::Runtime::RemoteConfig {

template <class T>
struct RemoteValue {
    T Value{};
    FetchSource Source = FetchSource::StaticValue;
    RemoteValue() = default;
    RemoteValue(T value, FetchSource source) : Value(std::move(value)), Source(source) {}
};

}  // namespace Monetization::Runtime::RemoteConfig
