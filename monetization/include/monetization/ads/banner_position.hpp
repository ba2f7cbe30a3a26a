/*
 * Gives the screen positions fixed numbers and pairs them with names by index: names[3] is
 * "Bottom" because Bottom is 3, so a new value needs its name at the same index.
 */
#pragma once
#include <cstdint>

#include "engine/core/reflection.hpp"

namespace Monetization::Runtime::Ads {

// Where a banner or the MREC sits on screen.
enum class BannerPosition : int32_t {
    Top = 0,
    TopLeft = 1,
    TopRight = 2,
    Bottom = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6,
};

}  // namespace Monetization::Runtime::Ads

template <>
struct engine::EnumNames<Monetization::Runtime::Ads::BannerPosition> {
    static constexpr const char* names[] = {"Top",        "TopLeft",     "TopRight", "Bottom",
                                            "BottomLeft", "BottomRight", "Center"};
};
