// The coverage mask: cells, counted cells, the incremental erased counter, the changed rectangle.
#include "engine/render/erase_mask.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/render.hpp"

namespace engine {

void MaskRect::unite(const MaskRect& o) {
    if (o.empty()) return;
    if (empty()) {
        *this = o;
        return;
    }
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
}

void CoverageMask::reset(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    const size_t n = static_cast<size_t>(width_) * height_;
    cells_.assign(n, kCovered);
    counted_.assign(n, 0xFF);
    countedTotal_ = static_cast<int>(n);
    erased_ = 0;
    uniform_ = Uniform::AllCovered;
    dirty_ = {0, 0, width_, height_};
    ++revision_;
}

void CoverageMask::countAll() {
    std::fill(counted_.begin(), counted_.end(), 0xFF);
    countedTotal_ = static_cast<int>(counted_.size());
    erased_ = recount();
}

bool CoverageMask::countOpaque(const Sprite* sprite, uint8_t minAlpha) {
    if (!sprite || !sprite->hasPixels()) {
        countAll();
        return sprite == nullptr || (sprite->width > 0 && sprite->height > 0);
    }
    size_t stride = 0;
    const uint8_t* alpha = sprite->alphaPlane(stride);
    if (!alpha) {
        // The file stopped decoding: every alpha reads 255.
        countAll();
        return true;
    }
    // The sprite pixel under each cell's centre (both row 0 at the top); a column's is the same
    // on every row.
    std::vector<uint32_t> columns(static_cast<size_t>(width_));
    for (int x = 0; x < width_; ++x)
        columns[x] = static_cast<uint32_t>(
            std::min(sprite->width - 1, static_cast<int>((x + 0.5) * sprite->width / width_)) * stride);
    // Plain pointers: stores through a byte pointer could alias anything held in memory.
    const uint32_t* const column = columns.data();
    const int w = width_;
    int total = 0;
    for (int y = 0; y < height_; ++y) {
        const int py = std::min(sprite->height - 1, static_cast<int>((y + 0.5) * sprite->height / height_));
        const uint8_t* const src = alpha + static_cast<size_t>(py) * sprite->width * stride;
        uint8_t* const row = counted_.data() + static_cast<size_t>(y) * w;
        int opaqueInRow = 0;
        for (int x = 0; x < w; ++x) {
            const int opaque = src[column[x]] >= minAlpha;
            row[x] = static_cast<uint8_t>(-opaque);
            opaqueInRow += opaque;
        }
        total += opaqueInRow;
    }
    if (total == 0) {
        countAll();
        return false;
    }
    countedTotal_ = total;
    erased_ = recount();
    return true;
}

int CoverageMask::recount() const {
    int n = 0;
    const size_t size = cells_.size();
    for (size_t i = 0; i < size; ++i)
        if (counted_[i] && cells_[i] >= kHalf) ++n;
    return n;
}

void CoverageMask::changed(const MaskRect& r) {
    dirty_.unite(r);
    uniform_ = Uniform::Mixed;
    ++revision_;
}

MaskRect CoverageMask::takeDirty() {
    const MaskRect r = dirty_;
    dirty_ = {};
    return r;
}

namespace {

constexpr uint64_t kTopBits = 0x8080808080808080ull;

// Sum of eight 0/1 bytes.
inline unsigned byteSum(uint64_t ones) { return static_cast<unsigned>((ones * 0x0101010101010101ull) >> 56); }

// The solid middle of one row of a stamp, set to the stamp's full value. Cells hold 0..255 (soft
// edges leave values in between) and count as erased from kHalf up, so a cell's top bit is its
// counted state: the span is handled eight cells at a time as one 64-bit word, words already at
// the target skipped, and the top bits that flip masked by the counted bytes and summed with a
// multiply. Answers whether any cell changed; `countedFlips` gets how many counted cells changed
// state.
template <bool Erase>
inline bool fillSpanAs(uint8_t* cells, const uint8_t* counted, int n, int& countedFlips) {
    constexpr uint64_t target = Erase ? ~0ull : 0ull;
    constexpr uint8_t targetCell = Erase ? CoverageMask::kErased : CoverageMask::kCovered;
    bool changed = false;
    unsigned flips = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v, c;
        std::memcpy(&v, cells + i, 8);
        if (v == target) continue;
        changed = true;
        // Erasing flips the cells below half, restoring those from half up.
        const uint64_t flipping = (Erase ? ~v : v) & kTopBits;
        if (flipping) {
            std::memcpy(&c, counted + i, 8);
            flips += byteSum((flipping & c) >> 7);
        }
        std::memcpy(cells + i, &target, 8);
    }
    for (; i < n; ++i) {
        if (cells[i] == targetCell) continue;
        changed = true;
        const unsigned flipping = (Erase ? static_cast<uint8_t>(~cells[i]) : cells[i]) >> 7;
        flips += flipping & (counted[i] >> 7);
        cells[i] = targetCell;
    }
    countedFlips = static_cast<int>(flips);
    return changed;
}

inline bool fillSpan(uint8_t* cells, const uint8_t* counted, int n, EraseMode mode, int& countedFlips) {
    return mode == EraseMode::Erase ? fillSpanAs<true>(cells, counted, n, countedFlips)
                                    : fillSpanAs<false>(cells, counted, n, countedFlips);
}

// One cell of a stamp's soft rim: erasing raises it to `amount`, restoring lowers it to
// 255 - amount; never the other way. Answers whether it changed; `delta` gets the change of the
// erased count (+1, -1 or 0).
inline bool softCell(uint8_t& cell, uint8_t counted, uint8_t amount, EraseMode mode, int& delta) {
    const uint8_t old = cell;
    const uint8_t now = mode == EraseMode::Erase ? std::max(old, amount) : std::min<uint8_t>(old, 255 - amount);
    if (now == old) return false;
    cell = now;
    delta += counted ? (now >> 7) - (old >> 7) : 0;
    return true;
}

// Ceiling and floor of values clamped to [lo, hi] first, so the conversion cannot overflow (and
// no library call is needed without SSE4.1 rounding).
inline int ceilClamped(float f, int lo, int hi) {
    f = std::clamp(f, static_cast<float>(lo), static_cast<float>(hi));
    const int i = static_cast<int>(f);
    return i + (static_cast<float>(i) < f);
}
inline int floorClamped(float f, int lo, int hi) {
    f = std::clamp(f, static_cast<float>(lo), static_cast<float>(hi));
    const int i = static_cast<int>(f);
    return i - (static_cast<float>(i) > f);
}

}  // namespace

bool CoverageMask::stamp(float cx, float cy, float rx, float ry, EraseMode mode, float softEdge) {
    if (cells_.empty() || !(rx > 0) || !(ry > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return false;
    // Nothing to do when the layer is already uniformly in the stamp's target state.
    if (uniform_ == (mode == EraseMode::Erase ? Uniform::AllErased : Uniform::AllCovered)) return false;
    // The edge is a ramp `softEdge` cells wide centred on the brush's outline: a cell's amount is
    // how far inside the outline its centre lies (0.5 on it), so the cells counted as erased are
    // exactly those whose centre is inside, and the edge on screen is antialiased. The distance
    // is measured in brush radii and scaled by the smaller radius (exact for a round brush).
    const float edge = std::isfinite(softEdge) && softEdge > 0 ? softEdge : 0.0f;
    const float scale = std::min(rx, ry);
    const float halfBand = edge > 0 ? edge / (2 * scale) : 0.0f;  // in brush radii
    const float qOut = 1 + halfBand, qIn = 1 - halfBand;
    const float rowReach = ry * qOut;
    if (cy + rowReach - 0.5f < 0 || cy - rowReach - 0.5f > height_ - 1) return false;
    if (cx + rx * qOut - 0.5f < 0 || cx - rx * qOut - 0.5f > width_ - 1) return false;
    const int y0 = ceilClamped(cy - rowReach - 0.5f, 0, height_ - 1);
    const int y1 = floorClamped(cy + rowReach - 0.5f, 0, height_ - 1);
    const float invRx = 1.0f / rx, invRy = 1.0f / ry;
    const float amountPerQ = edge > 0 ? 255.0f * scale / edge : 0.0f;  // amount lost per radius outwards

    MaskRect touched{width_, height_, 0, 0};
    int delta = 0;
    bool any = false;
    for (int y = y0; y <= y1; ++y) {
        const float dy = (y + 0.5f - cy) * invRy;
        const float t = dy * dy;
        if (t > qOut * qOut) continue;
        const float outer = rx * std::sqrt(qOut * qOut - t);
        const float lo = cx - outer - 0.5f, hi = cx + outer - 0.5f;
        if (hi < 0 || lo > width_ - 1) continue;
        const int xa = ceilClamped(lo, 0, width_ - 1);
        const int xb = floorClamped(hi, 0, width_ - 1);
        if (xa > xb) continue;
        // The solid middle of the row: cells at least half the edge inside the outline.
        int ia = xb + 1, ib = xb;
        if (qIn > 0 && t <= qIn * qIn) {
            const float inner = rx * std::sqrt(qIn * qIn - t);
            ia = std::max(xa, ceilClamped(cx - inner - 0.5f, 0, width_ - 1));
            ib = std::min(xb, floorClamped(cx + inner - 0.5f, 0, width_ - 1));
            if (ia > ib) ia = xb + 1, ib = xb;
        }
        const size_t row = static_cast<size_t>(y) * width_;
        bool rowChanged = false;
        int rowXa = width_, rowXb = -1;
        const auto rim = [&](int from, int to) {
            for (int x = from; x <= to; ++x) {
                const float dx = (x + 0.5f - cx) * invRx;
                const float q = std::sqrt(dx * dx + t);
                const float a = edge > 0 ? 127.5f + (1 - q) * amountPerQ : (q <= 1 ? 255.0f : 0.0f);
                if (a < 0.5f) continue;
                const uint8_t amount = a >= 255 ? 255 : static_cast<uint8_t>(a + 0.5f);
                if (softCell(cells_[row + x], counted_[row + x], amount, mode, delta)) {
                    rowChanged = true;
                    rowXa = std::min(rowXa, x);
                    rowXb = std::max(rowXb, x);
                }
            }
        };
        if (ia <= ib) {
            rim(xa, ia - 1);
            int flips = 0;
            if (fillSpan(&cells_[row + ia], &counted_[row + ia], ib - ia + 1, mode, flips)) {
                rowChanged = true;
                rowXa = std::min(rowXa, ia);
                rowXb = std::max(rowXb, ib);
                delta += mode == EraseMode::Erase ? flips : -flips;
            }
            rim(ib + 1, xb);
        } else {
            rim(xa, xb);
        }
        if (!rowChanged) continue;
        any = true;
        touched.x0 = std::min(touched.x0, rowXa);
        touched.x1 = std::max(touched.x1, rowXb + 1);
        touched.y0 = std::min(touched.y0, y);
        touched.y1 = std::max(touched.y1, y + 1);
    }
    if (!any) return false;
    erased_ += delta;
    changed(touched);
    return true;
}

bool CoverageMask::fill() {
    if (cells_.empty() || uniform_ == Uniform::AllErased) return false;
    std::memset(cells_.data(), kErased, cells_.size());
    erased_ = countedTotal_;
    changed({0, 0, width_, height_});
    uniform_ = Uniform::AllErased;
    return true;
}

bool CoverageMask::clear() {
    if (cells_.empty() || uniform_ == Uniform::AllCovered) return false;
    std::memset(cells_.data(), kCovered, cells_.size());
    erased_ = 0;
    changed({0, 0, width_, height_});
    uniform_ = Uniform::AllCovered;
    return true;
}

}  // namespace engine
