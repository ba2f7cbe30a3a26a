/*
 * Reduces each draw command to a pixel box and a 64-bit hash, then compares two frames position by
 * position to find what must be redrawn. commandBox and commandSignature supply the two halves of
 * a ShownCommand, with the front end folding its picture versions into the hash through
 * mixSignature. diffFrames hands the old and new box of each differing pair to DirtyRegion::add,
 * which keeps its rectangles disjoint and few.
 */
#include "backends/common/dirty_region.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace backends {

// Boxes that don't overlap give an inverted rectangle, which empty() reports as empty; nothing is
// normalised here.
PixelRect PixelRect::operator&(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// An empty side is ignored, so a default PixelRect can start a running union without pulling it
// towards (0, 0).
PixelRect PixelRect::operator|(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

namespace {

constexpr int kMargin = 2;

// The clamp comes before the cast because converting a float outside int's range is undefined.
int floorPixel(float v) { return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f))); }
int ceilPixel(float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e6f, 1e6f))); }

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

// The exact bit pattern, so the smallest change in a coordinate changes the hash.
uint64_t bits(float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

}  // namespace

uint64_t mixSignature(uint64_t h, uint64_t value) { return mix(h, value); }

PixelRect commandBox(const DrawData& data, const DrawCommand& c) {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (c.kind == DrawCommand::Kind::Polygon) {
        minX = maxX = c.quad[0].x;
        minY = maxY = c.quad[0].y;
        for (int i = 1; i < 4; ++i) {
            minX = std::min(minX, c.quad[i].x);
            maxX = std::max(maxX, c.quad[i].x);
            minY = std::min(minY, c.quad[i].y);
            maxY = std::max(maxY, c.quad[i].y);
        }
    } else {
        minX = std::min(c.x, c.x + c.w);
        maxX = std::max(c.x, c.x + c.w);
        minY = std::min(c.y, c.y + c.h);
        maxY = std::max(c.y, c.y + c.h);
    }
    // NaN corners: the whole output.
    if (!(minX <= maxX) || !(minY <= maxY)) return {0, 0, data.outW, data.outH};
    // Rounds outwards, then adds the margin: 10.3 to 20.1 becomes 8 to 23.
    PixelRect r{floorPixel(minX) - kMargin, floorPixel(minY) - kMargin, ceilPixel(maxX) + kMargin,
                ceilPixel(maxY) + kMargin};
    r = r & PixelRect{0, 0, data.outW, data.outH};
    if (c.clipped) r = r & PixelRect{data.clipX, data.clipY, data.clipX + data.clipW, data.clipY + data.clipH};
    return r;
}

uint64_t commandSignature(const DrawCommand& c) {
    // The kind fits below bit 4, the three flags take bits 4 to 6 and the count starts at bit 8,
    // so none overlaps another.
    uint64_t h = mix(0, static_cast<uint64_t>(c.kind) | (c.clipped ? 16u : 0u) | (c.flipX ? 32u : 0u) |
                            (c.flipY ? 64u : 0u) | (static_cast<uint64_t>(c.count) << 8));
    h = mix(h, (uint64_t{c.color.r} << 24) | (uint64_t{c.color.g} << 16) | (uint64_t{c.color.b} << 8) | c.color.a);
    h = mix(h, c.label);
    if (c.kind == DrawCommand::Kind::Polygon) {
        for (const engine::Vec2& p : c.quad) h = mix(h, (bits(p.x) << 32) | bits(p.y));
        for (int i = 0; i < c.count; ++i) h = mix(h, (bits(c.uv[i].x) << 32) | bits(c.uv[i].y));
    } else {
        h = mix(h, (bits(c.x) << 32) | bits(c.y));
        h = mix(h, (bits(c.w) << 32) | bits(c.h));
    }
    return h;
}

void DirtyRegion::add(PixelRect r) {
    if (r.empty()) return;
    // Touching rectangles merge too: drawing one larger rectangle costs no more than two.
    for (bool merged = true; merged;) {
        merged = false;
        // The scan restarts after each merge because the grown rectangle may now meet one already
        // passed over. With 0..10 and 20..30 held on the same rows, adding 10..20 takes in the
        // first, becomes 0..20, then takes in the second and ends as 0..30.
        for (size_t i = 0; i < rects_.size(); ++i) {
            if (rects_[i].meets(r)) {
                r = r | rects_[i];
                rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                break;
            }
        }
    }
    rects_.push_back(r);
    if (rects_.size() > static_cast<size_t>(kMaxRects)) {
        PixelRect all;
        for (const PixelRect& q : rects_) all = all | q;
        rects_.assign(1, all);
    }
}

// A plain sum counts no pixel twice, since add leaves no two rectangles meeting.
int64_t DirtyRegion::area() const {
    int64_t a = 0;
    for (const PixelRect& r : rects_) a += r.area();
    return a;
}

void diffFrames(const std::vector<ShownCommand>& before, const std::vector<ShownCommand>& now, DirtyRegion& region) {
    const size_t common = std::min(before.size(), now.size());
    for (size_t i = 0; i < common; ++i) {
        // The box is compared as well because the signature leaves out the clip box and the output
        // size. Matching is by index, so a command inserted early makes the shifted ones after it
        // differ too.
        if (before[i].signature == now[i].signature && before[i].box == now[i].box) continue;
        region.add(before[i].box);
        region.add(now[i].box);
    }
    for (size_t i = common; i < before.size(); ++i) region.add(before[i].box);
    for (size_t i = common; i < now.size(); ++i) region.add(now[i].box);
}

}  // namespace backends
