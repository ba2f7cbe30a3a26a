#pragma once
// The names the sandbox clients give their vendors' enums in the trace and on the ad screen: one
// table per enum, one row per value, so a value and all its names are read together.
#include "clients/applovin_max.hpp"
#include "clients/google_mobile_ads.hpp"
#include "clients/ump.hpp"

namespace clients::sandbox::names {

// The row of `value`; the table's first row for a value it lacks (a damaged one).
template <class Row, size_t N, class E>
const Row& rowOf(const Row (&table)[N], E value) {
    for (const Row& row : table)
        if (row.value == value) return row;
    return table[0];
}

struct MaxFormat {
    max::AdFormat value;
    const char* key;     // its section in a sandbox profile
    const char* label;   // as MAX reports it (AdInfo, the trace)
    const char* screen;  // the full-screen ad's kind on the ad screen
};
inline constexpr MaxFormat kMaxFormats[] = {
    {max::AdFormat::Interstitial, "interstitial", "INTER", "Interstitial"},
    {max::AdFormat::Rewarded, "rewarded", "REWARDED", "Rewarded"},
    {max::AdFormat::AppOpen, "appOpen", "APPOPEN", "AppOpen"},
    {max::AdFormat::Banner, "banner", "BANNER", "Interstitial"},
    {max::AdFormat::MRec, "mrec", "MREC", "Interstitial"},
};

struct GmaKind {
    gma::AdKind value;
    const char* key;   // its section in a sandbox profile
    const char* name;  // in the trace and on the ad screen
};
inline constexpr GmaKind kGmaKinds[] = {
    {gma::AdKind::Interstitial, "interstitial", "Interstitial"},
    {gma::AdKind::Rewarded, "rewarded", "Rewarded"},
    {gma::AdKind::AppOpen, "appOpen", "AppOpen"},
};

// Both networks' banner positions go by the same names on the ad screen.
struct MaxPosition {
    max::BannerPosition value;
    const char* name;
};
inline constexpr MaxPosition kMaxPositions[] = {
    {max::BannerPosition::BottomCenter, "Bottom"},     {max::BannerPosition::TopCenter, "Top"},
    {max::BannerPosition::TopLeft, "TopLeft"},         {max::BannerPosition::TopRight, "TopRight"},
    {max::BannerPosition::Centered, "Center"},         {max::BannerPosition::BottomLeft, "BottomLeft"},
    {max::BannerPosition::BottomRight, "BottomRight"},
};

struct GmaPosition {
    gma::AdPosition value;
    const char* name;
};
inline constexpr GmaPosition kGmaPositions[] = {
    {gma::AdPosition::Bottom, "Bottom"},           {gma::AdPosition::Top, "Top"},
    {gma::AdPosition::TopLeft, "TopLeft"},         {gma::AdPosition::TopRight, "TopRight"},
    {gma::AdPosition::Center, "Center"},           {gma::AdPosition::BottomLeft, "BottomLeft"},
    {gma::AdPosition::BottomRight, "BottomRight"},
};

struct ConsentStatus {
    ump::ConsentStatus value;
    const char* name;
};
inline constexpr ConsentStatus kConsentStatuses[] = {
    {ump::ConsentStatus::UNKNOWN, "UNKNOWN"},
    {ump::ConsentStatus::NOT_REQUIRED, "NOT_REQUIRED"},
    {ump::ConsentStatus::REQUIRED, "REQUIRED"},
    {ump::ConsentStatus::OBTAINED, "OBTAINED"},
};

inline const char* key(max::AdFormat f) { return rowOf(kMaxFormats, f).key; }
inline const char* label(max::AdFormat f) { return rowOf(kMaxFormats, f).label; }
inline const char* screen(max::AdFormat f) { return rowOf(kMaxFormats, f).screen; }
inline const char* key(gma::AdKind k) { return rowOf(kGmaKinds, k).key; }
inline const char* name(gma::AdKind k) { return rowOf(kGmaKinds, k).name; }
inline const char* name(max::BannerPosition p) { return rowOf(kMaxPositions, p).name; }
inline const char* name(gma::AdPosition p) { return rowOf(kGmaPositions, p).name; }
inline const char* name(ump::ConsentStatus s) { return rowOf(kConsentStatuses, s).name; }

}  // namespace clients::sandbox::names
