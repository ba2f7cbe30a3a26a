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
    int total = 0;
    for (int y = 0; y < height_; ++y) {
        // The sprite pixel under the cell's centre (both row 0 at the top).
        const int py = std::min(sprite->height - 1, static_cast<int>((y + 0.5) * sprite->height / height_));
        uint8_t* row = &counted_[static_cast<size_t>(y) * width_];
        for (int x = 0; x < width_; ++x) {
            const int px = std::min(sprite->width - 1, static_cast<int>((x + 0.5) * sprite->width / width_));
            const bool opaque = sprite->alphaAt(px, py) >= minAlpha;
            row[x] = opaque ? 0xFF : 0;
            total += opaque;
        }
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
        if (counted_[i] && cells_[i] == kErased) ++n;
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

// One row span of a stamp. Cells are only ever kCovered or kErased, so their top bit tells them
// apart: the span is handled eight cells at a time as one 64-bit word, the top bits masked and
// summed with a multiply, and only words with something to change are written. Returns how many
// cells changed; `countedFlips` gets how many of those count towards progress.
template <bool Erase>
inline int stampSpanAs(uint8_t* cells, const uint8_t* counted, int n, int& countedFlips) {
    constexpr uint64_t target = Erase ? ~0ull : 0ull;
    constexpr uint8_t targetCell = Erase ? CoverageMask::kErased : CoverageMask::kCovered;
    unsigned changed = 0, flips = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v, c;
        std::memcpy(&v, cells + i, 8);
        // Erasing changes covered cells (top bit clear), restoring changes erased ones.
        const uint64_t changing = (Erase ? ~v : v) & kTopBits;
        if (!changing) continue;
        std::memcpy(&c, counted + i, 8);
        changed += byteSum(changing >> 7);
        flips += byteSum((changing & c) >> 7);
        std::memcpy(cells + i, &target, 8);
    }
    for (; i < n; ++i) {
        const unsigned changing = (Erase ? static_cast<uint8_t>(~cells[i]) : cells[i]) >> 7;
        changed += changing;
        flips += changing & (counted[i] >> 7);
        cells[i] = targetCell;
    }
    countedFlips = static_cast<int>(flips);
    return static_cast<int>(changed);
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

inline int stampSpan(uint8_t* cells, const uint8_t* counted, int n, EraseMode mode, int& countedFlips) {
    return mode == EraseMode::Erase ? stampSpanAs<true>(cells, counted, n, countedFlips)
                                    : stampSpanAs<false>(cells, counted, n, countedFlips);
}

}  // namespace

bool CoverageMask::stamp(float cx, float cy, float rx, float ry, EraseMode mode) {
    if (cells_.empty() || !(rx > 0) || !(ry > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return false;
    // Nothing to do when the layer is already uniformly in the stamp's target state.
    if (uniform_ == (mode == EraseMode::Erase ? Uniform::AllErased : Uniform::AllCovered)) return false;
    // Rows whose centre lies within the brush: |y + 0.5 - cy| <= ry.
    if (cy + ry - 0.5f < 0 || cy - ry - 0.5f > height_ - 1) return false;
    if (cx + rx - 0.5f < 0 || cx - rx - 0.5f > width_ - 1) return false;
    const int y0 = ceilClamped(cy - ry - 0.5f, 0, height_ - 1);
    const int y1 = floorClamped(cy + ry - 0.5f, 0, height_ - 1);
    const float invRy = 1.0f / ry;

    MaskRect touched{width_, height_, 0, 0};
    int flipsTotal = 0;
    bool any = false;
    for (int y = y0; y <= y1; ++y) {
        const float dy = (y + 0.5f - cy) * invRy;
        const float t = 1.0f - dy * dy;
        if (t < 0) continue;
        const float half = rx * std::sqrt(t);
        // Columns whose centre lies within the row's chord: |x + 0.5 - cx| <= half.
        const float lo = cx - half - 0.5f, hi = cx + half - 0.5f;
        if (hi < 0 || lo > width_ - 1) continue;
        const int xa = ceilClamped(lo, 0, width_ - 1);
        const int xb = floorClamped(hi, 0, width_ - 1);
        if (xa > xb) continue;
        const size_t at = static_cast<size_t>(y) * width_ + xa;
        int flips = 0;
        const int n = xb - xa + 1;
        const int changedCells = stampSpan(&cells_[at], &counted_[at], n, mode, flips);
        if (changedCells == 0) continue;
        any = true;
        flipsTotal += flips;
        touched.x0 = std::min(touched.x0, xa);
        touched.x1 = std::max(touched.x1, xb + 1);
        touched.y0 = std::min(touched.y0, y);
        touched.y1 = std::max(touched.y1, y + 1);
    }
    if (!any) return false;
    erased_ += mode == EraseMode::Erase ? flipsTotal : -flipsTotal;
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
