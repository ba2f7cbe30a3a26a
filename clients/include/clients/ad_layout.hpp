#pragma once
// Where banners and the MREC lie on screen: the one geometry the ad clients draw with, the ad
// runtime places the MREC with and the game keeps its tools and buttons clear of.
//
// Everything is in canvas units of the 1080x1920 reference canvas, y up, the 9:16 picture at
// x 0..1080, y 0..1920. A screen of another shape extends the canvas around the picture (the
// letterbox bars): a taller screen reaches below 0 and above 1920, a wider one left of 0 and
// right of 1080. A density-independent pixel (dp) is 3 units: the picture is a 360x640 dp phone.
//
//   const AdRect screen = ad_layout::screenBounds(540, 1170);          // window pixels
//   const AdRect strip = ad_layout::bannerStrip("Bottom", screen);    // in the bottom bar
//   const AdRect covered = ad_layout::pictureCover(strip);            // empty: the picture is free
#include <string_view>
#include <vector>

namespace clients::ad_layout {

inline constexpr float kUnitsPerDp = 3;
inline constexpr float kPictureWidth = 1080, kPictureHeight = 1920;
// The collapsed (anchored adaptive) banner strip; an expanded collapsible banner is taller but
// transient, so the strip is what layouts keep clear of.
inline constexpr float kBannerHeightDp = 50;
inline constexpr float kExpandedBannerHeightDp = 250;
inline constexpr float kSimpleBannerWidthDp = 320;
inline constexpr float kMrecWidthDp = 300, kMrecHeightDp = 250;
// Where the runtime asks for the MREC, in dp from the screen's top-left corner.
inline constexpr float kMrecXDp = 30, kMrecYDp = 450;
// Space kept between the MREC and what it must not touch.
inline constexpr float kMrecMarginDp = 8;

struct AdRect {
    float x = 0, y = 0, width = 0, height = 0;  // bottom-left corner and size
    float right() const { return x + width; }
    float top() const { return y + height; }
    bool empty() const { return !(width > 0) || !(height > 0); }
    bool contains(float px, float py) const { return !empty() && px >= x && px <= right() && py >= y && py <= top(); }
    // Interiors meet (touching edges do not count).
    bool overlaps(const AdRect& o) const;
    // Lies wholly inside `o`.
    bool inside(const AdRect& o) const;
    bool operator==(const AdRect&) const = default;
};

// The part both rectangles share (empty when they do not meet).
AdRect intersect(const AdRect& a, const AdRect& b);
inline constexpr AdRect kPicture{0, 0, kPictureWidth, kPictureHeight};

// The whole screen of `pixelWidth` x `pixelHeight` pixels, the picture fitted in its middle.
// Non-positive sizes answer the picture itself.
AdRect screenBounds(float pixelWidth, float pixelHeight);

// A configured position name ("Top", "TopLeft", "TopRight", "Bottom", "BottomLeft",
// "BottomRight", "Center"; anything else is "Bottom", as the networks do).
enum class Edge { Top, Bottom, Center };
Edge edgeOf(std::string_view position);

// The banner strip on `screen` at `position`: the screen's width (or `widthDp` when positive),
// `heightDp` high, against the screen's top or bottom edge. On a screen taller than the picture
// it lies in the bar first and covers the picture only with what the bar cannot hold.
AdRect bannerStrip(std::string_view position, const AdRect& screen, float widthDp = -1,
                   float heightDp = kBannerHeightDp);

// The part of the picture `onScreen` covers (empty when it lies in the bars).
AdRect pictureCover(const AdRect& onScreen);

// The MREC on `screen`: at the configured place when that lies on screen, clear of `banner` and of
// every rectangle in `keepClear` (the buttons the player can press, kept `kMrecMarginDp` apart);
// otherwise at the nearest height that does, the configured column kept (moved only to stay on
// screen). When no height is clear of both, the buttons win: it may cover the banner. When none
// is clear of the buttons either, it stays off the banner and covers as little of them as it can.
AdRect mrecRect(const AdRect& screen, const AdRect& banner, const std::vector<AdRect>& keepClear = {});

// The configured-style coordinates of `rect` on `screen`: dp from the screen's top-left corner to
// the rectangle's top-left corner (what an MREC is created with), and back.
struct DpPoint {
    float x = 0, y = 0;
};
DpPoint toScreenDp(const AdRect& rect, const AdRect& screen);
AdRect fromScreenDp(DpPoint topLeft, float widthDp, float heightDp, const AdRect& screen);

// `canvas` in world units for an orthographic camera of half-height `halfHeight` looking at
// (`cameraX`, `cameraY`) (the picture is the camera's 9:16 view).
AdRect toWorld(const AdRect& canvas, float halfHeight = 8, float cameraX = 0, float cameraY = 0);

}  // namespace clients::ad_layout
