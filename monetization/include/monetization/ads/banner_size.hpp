/*
 * Numbers the banner sizes and names them by index, so "Simple_320x50" must stay at names[1] to
 * match its value.
 */
#pragma once
#include <cstdint>

#include "engine/core/reflection.hpp"

namespace Monetization::Runtime::Ads {

enum class BannerSize : int32_t {
    Adaptive = 0,
    Simple_320x50 = 1,
};

}  // namespace Monetization::Runtime::Ads

template <>
struct engine::EnumNames<Monetization::Runtime::Ads::BannerSize> {
    static constexpr const char* names[] = {"Adaptive", "Simple_320x50"};
};
