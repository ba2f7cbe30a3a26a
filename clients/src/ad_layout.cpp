/*
 * Places ads around a fixed-size picture, in canvas units with y growing upward. The screen
 * rectangle comes first: it contains the whole picture and may extend past it as bars. The banner
 * strip is laid out against that screen, and the MREC placement then takes both, plus the
 * rectangles to keep clear, and searches for a height. The remaining functions convert between
 * canvas units, top-left based screen dp and world units. Everything here is computed from the
 * arguments and constants, with no stored state.
 */
#include "clients/ad_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace clients::ad_layout {

namespace {

// Slack in canvas units, so rectangles that merely touch do not count as overlapping despite float
// rounding. With one ending at 10 and the next starting at 10, 10 < 10 - 0.001 is false.
constexpr float kEpsilon = 1e-3f;

AdRect grown(const AdRect& r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

float overlapArea(const AdRect& a, const AdRect& b) {
    const AdRect i = intersect(a, b);
    return i.empty() ? 0 : i.width * i.height;
}

}  // namespace

bool AdRect::overlaps(const AdRect& o) const {
    if (empty() || o.empty()) return false;
    return x < o.right() - kEpsilon && o.x < right() - kEpsilon && y < o.top() - kEpsilon && o.y < top() - kEpsilon;
}

// The slack works the other way here: a rectangle may stick out by up to kEpsilon and still count
// as inside.
bool AdRect::inside(const AdRect& o) const {
    return x >= o.x - kEpsilon && y >= o.y - kEpsilon && right() <= o.right() + kEpsilon && top() <= o.top() + kEpsilon;
}

AdRect intersect(const AdRect& a, const AdRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.right(), b.right()), y1 = std::min(a.top(), b.top());
    // Written as negated comparisons so that a NaN bound also ends here. No slack is applied, so a
    // sliver thinner than kEpsilon is still returned although overlaps() ignores it.
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

AdRect screenBounds(float pixelWidth, float pixelHeight) {
    if (!(pixelWidth > 0) || !(pixelHeight > 0) || !std::isfinite(pixelWidth) || !std::isfinite(pixelHeight))
        return kPicture;
    const float aspect = pixelWidth / pixelHeight;
    // One dimension stays the picture's and the other grows evenly on both sides. At twice the
    // picture's aspect, the width is 2 * kPictureWidth and x is -kPictureWidth / 2.
    if (aspect > kPictureWidth / kPictureHeight) {  // wider: bars left and right
        const float width = kPictureHeight * aspect;
        return {-(width - kPictureWidth) / 2, 0, width, kPictureHeight};
    }
    const float height = kPictureWidth / aspect;  // taller (or 9:16): bars above and below
    return {0, -(height - kPictureHeight) / 2, kPictureWidth, height};
}

// Matching is exact and case-sensitive; any unlisted string, including the bottom positions, falls
// through to Bottom.
Edge edgeOf(std::string_view position) {
    if (position == "Top" || position == "TopLeft" || position == "TopRight") return Edge::Top;
    if (position == "Center") return Edge::Center;
    return Edge::Bottom;
}

AdRect bannerStrip(std::string_view position, const AdRect& screen, float widthDp, float heightDp) {
    const float height = std::max(0.0f, heightDp) * kUnitsPerDp;
    // A width of zero or less means the full screen width, and a larger one is capped to it.
    const float width = widthDp > 0 ? std::min(widthDp * kUnitsPerDp, screen.width) : screen.width;
    float x = screen.x + (screen.width - width) / 2;
    if (position == "TopLeft" || position == "BottomLeft") x = screen.x;
    if (position == "TopRight" || position == "BottomRight") x = screen.right() - width;
    switch (edgeOf(position)) {
        case Edge::Top:
            return {x, screen.top() - height, width, height};
        case Edge::Center:
            return {x, screen.y + (screen.height - height) / 2, width, height};
        case Edge::Bottom:
            break;
    }
    return {x, screen.y, width, height};
}

AdRect pictureCover(const AdRect& onScreen) { return intersect(onScreen, kPicture); }

AdRect mrecRect(const AdRect& screen, const AdRect& banner, const std::vector<AdRect>& keepClear) {
    const float w = kMrecWidthDp * kUnitsPerDp, h = kMrecHeightDp * kUnitsPerDp, margin = kMrecMarginDp * kUnitsPerDp;
    AdRect r = fromScreenDp({kMrecXDp, kMrecYDp}, kMrecWidthDp, kMrecHeightDp, screen);
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires. On a screen narrower than the MREC, x becomes screen.x.
    r.x = std::clamp(r.x, screen.x, std::max(screen.x, screen.right() - w));
    const float wanted = r.y;
    const float lo = screen.y, hi = std::max(screen.y, screen.top() - h);

    // Only what shares the MREC's column can be in its way.
    const AdRect column{r.x, screen.y - h, w, screen.height + 2 * h};
    // Emptiness is tested before growing, since an empty rectangle grown by the margin would
    // become a real obstacle.
    auto inWay = [&](const AdRect& o) { return !o.empty() && grown(o, margin).overlaps(column); };
    std::vector<AdRect> hard, soft;
    if (inWay(banner)) hard.push_back(grown(banner, margin));
    for (const AdRect& o : keepClear)
        if (inWay(o)) soft.push_back(grown(o, margin));

    auto at = [&](float y) { return AdRect{r.x, y, w, h}; };
    auto clearOf = [&](float y, const std::vector<AdRect>& list) {
        for (const AdRect& o : list)
            if (at(y).overlaps(o)) return false;
        return true;
    };
    // Heights where the MREC just touches an obstacle or an edge, and the wanted one: the nearest
    // clear height is always one of these.
    auto candidates = [&](const std::vector<AdRect>& list) {
        std::vector<float> ys{std::clamp(wanted, lo, hi), lo, hi};
        // The first two heights put the MREC just above or just below the obstacle; the other two
        // align their bottoms or tops. Covered area changes linearly between these heights, so the
        // least-cover search below needs no others.
        for (const AdRect& o : list)
            for (float y : {o.top(), o.y - h, o.y, o.top() - h})
                if (y >= lo - kEpsilon && y <= hi + kEpsilon) ys.push_back(std::clamp(y, lo, hi));
        return ys;
    };
    // Returns NaN when no height passes. Equal distances go to the higher one: with 100 wanted,
    // 110 beats 90.
    auto nearest = [&](const std::vector<float>& ys, auto&& ok) {
        float best = std::numeric_limits<float>::quiet_NaN();
        for (float y : ys) {
            if (!ok(y)) continue;
            const float d = std::fabs(y - wanted), bd = std::fabs(best - wanted);
            if (std::isnan(best) || d < bd - kEpsilon || (std::fabs(d - bd) <= kEpsilon && y > best)) best = y;
        }
        return best;
    };

    std::vector<AdRect> all = hard;
    all.insert(all.end(), soft.begin(), soft.end());
    float y = nearest(candidates(all), [&](float c) { return clearOf(c, all); });
    // The player must reach the buttons; an ad over an ad only hides an ad.
    if (std::isnan(y)) y = nearest(candidates(soft), [&](float c) { return clearOf(c, soft); });
    if (std::isnan(y)) {
        // Nothing is clear of the buttons: stay off the banner and cover the least of them.
        float leastCover = std::numeric_limits<float>::infinity();
        // Cover is compared first, and distance from the wanted height only breaks ties.
        for (float c : candidates(all)) {
            if (!clearOf(c, hard)) continue;
            float cover = 0;
            for (const AdRect& o : soft) cover += overlapArea(at(c), o);
            const bool better = cover < leastCover - kEpsilon || (std::fabs(cover - leastCover) <= kEpsilon &&
                                                                  std::fabs(c - wanted) < std::fabs(y - wanted));
            if (std::isnan(y) || better) {
                leastCover = cover;
                y = c;
            }
        }
    }
    if (std::isnan(y)) y = std::clamp(wanted, lo, hi);  // a screen too small for both
    return at(y);
}

// Flips the vertical axis: the result is the rectangle's top-left corner, measured down from the
// top of the screen.
DpPoint toScreenDp(const AdRect& rect, const AdRect& screen) {
    return {(rect.x - screen.x) / kUnitsPerDp, (screen.top() - rect.top()) / kUnitsPerDp};
}

AdRect fromScreenDp(DpPoint topLeft, float widthDp, float heightDp, const AdRect& screen) {
    const float w = widthDp * kUnitsPerDp, h = heightDp * kUnitsPerDp;
    // The height is subtracted because the dp point names the top edge while y is the bottom one.
    return {screen.x + topLeft.x * kUnitsPerDp, screen.top() - topLeft.y * kUnitsPerDp - h, w, h};
}

AdRect toWorld(const AdRect& canvas, float halfHeight, float cameraX, float cameraY) {
    // The picture's height spans 2 * halfHeight world units, and its centre lands on the camera.
    // With halfHeight 5, a rectangle as tall as the picture becomes 10 units high.
    const float perUnit = 2 * halfHeight / kPictureHeight;
    return {cameraX + (canvas.x - kPictureWidth / 2) * perUnit, cameraY + (canvas.y - kPictureHeight / 2) * perUnit,
            canvas.width * perUnit, canvas.height * perUnit};
}

}  // namespace clients::ad_layout
