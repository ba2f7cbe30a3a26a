// The coverage mask: cells, counted cells, the incremental erased counter, the changed rectangle.
#include "engine/erase/erase_mask.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Small helpers that the compiler would otherwise call rather than inline in the stamp's loop.
#if defined(__GNUC__)
#define SPOTLESS_INLINE __attribute__((always_inline))
#else
#define SPOTLESS_INLINE
#endif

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
    rowReaches_.resize(static_cast<size_t>(height_));
    columnDx2_.resize(static_cast<size_t>(width_) + 2 * kColumnMargin);
    rowT_.resize(static_cast<size_t>(height_));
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

uint8_t CoverageMask::rimAmountByFormula(float u, float amountPerQ) {
    // How far inside the outline the centre lies, in radii, scaled to the ramp: 0.5 on the
    // outline; a hard edge is all or nothing.
    const float q = std::sqrt(u);
    const float a = amountPerQ > 0 ? 127.5f + (1 - q) * amountPerQ : (q <= 1 ? 255.0f : 0.0f);
    if (!(a >= 0.5f)) return 0;
    return a >= 255 ? 255 : static_cast<uint8_t>(a + 0.5f);
}

void CoverageMask::RimProfile::build(float perQ) {
    amountPerQ = perQ;
    threshold[0] = std::numeric_limits<float>::infinity();
    const auto level = [perQ](float u) { return rimAmountByFormula(u, perQ); };
    const float up = std::numeric_limits<float>::infinity();
    for (int k = 1; k < 256; ++k) {
        // The formula is monotone in u: start from where the ramp reaches k - 0.5 and step by
        // single floats to the last u that still gets k.
        if (level(0) < k) {
            threshold[k] = -1;  // no distance gets it
            continue;
        }
        float u = 1;
        if (perQ > 0) {
            const double q = std::max(0.0, 1.0 - (k - 128.0) / perQ);
            u = static_cast<float>(q * q);
        }
        if (k > 1 && u > threshold[k - 1]) u = threshold[k - 1];
        int steps = 0;
        if (level(u) >= k) {
            while (steps++ < 64 && level(std::nextafter(u, up)) >= k) u = std::nextafter(u, up);
        } else {
            while (steps++ < 64 && u > 0 && level(u) < k) u = std::nextafter(u, 0.0f);
        }
        if (steps > 64 || level(u) < k || level(std::nextafter(u, up)) >= k) {
            // Far from the estimate: search the float line (non-negative floats order like their bits).
            uint32_t lo = 0, hi = 0x7F800000u;  // level(lo) >= k, level(hi) < k
            while (hi - lo > 1) {
                const uint32_t mid = lo + (hi - lo) / 2;
                float m;
                std::memcpy(&m, &mid, sizeof m);
                (level(m) >= k ? lo : hi) = mid;
            }
            std::memcpy(&u, &lo, sizeof u);
        }
        threshold[k] = u;
    }
    uLo = std::max(threshold[255], 0.0f);
    uHi = threshold[1];
    const double width = static_cast<double>(uHi) - uLo;
    invBucket = width > 0 ? static_cast<float>(kBuckets / width) : 0.0f;
    // A bucket starts from the level one bucket before it, so a distance that rounding put one
    // bucket late still starts high enough; the lookup then steps down to its level.
    int k = 255;
    for (int b = 0; b < kBuckets; ++b) {
        const float u = static_cast<float>(uLo + width * (b - 1) / kBuckets);
        while (k > 0 && u > threshold[k]) --k;
        start[b] = static_cast<uint8_t>(b == 0 ? 255 : k);
    }
}

namespace {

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

constexpr uint64_t kTopBits = 0x8080808080808080ull;

// Sum of eight 0/1 bytes.
inline unsigned byteSum(uint64_t ones) { return static_cast<unsigned>((ones * 0x0101010101010101ull) >> 56); }

// The solid middle of one row of a stamp, set to the stamp's full value, eight cells at a time
// as one 64-bit word. Cells hold 0..255 (soft edges leave values in between) and count as erased
// from kHalf up, so a cell's top bit is its counted state: words already at the target are
// skipped, and the top bits that flip are masked by the counted bytes and summed with a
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

#if defined(__SSE2__)
// Sixteen bytes from kLanes + 16 - k select the first k lanes (k = 0..16), from kLanes + 16 + k
// the last k.
alignas(16) constexpr uint8_t kLanes[48] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline __m128i firstLanes(int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLanes + 16 - k)); }
inline __m128i lastLanes(int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLanes + 16 + k)); }
// The bytes of a run of k cells (k = 0..4) ending at / starting at a 4-byte group's edge.
constexpr uint32_t kRunEnding[5] = {0, 0xFF000000u, 0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu};
constexpr uint32_t kRunStarting[5] = {0, 0x000000FFu, 0x0000FFFFu, 0x00FFFFFFu, 0xFFFFFFFFu};
// The same for runs of k = 0..8 cells and eight-byte groups.
constexpr uint64_t kRunEnding8[9] = {0,           ~0ull << 56, ~0ull << 48, ~0ull << 40, ~0ull << 32,
                                     ~0ull << 24, ~0ull << 16, ~0ull << 8,  ~0ull};
constexpr uint64_t kRunStarting8[9] = {0,           ~0ull >> 56, ~0ull >> 48, ~0ull >> 40, ~0ull >> 32,
                                       ~0ull >> 24, ~0ull >> 16, ~0ull >> 8,  ~0ull};

// Adds 128 per cell whose counted state flips from `old` to `now` (counted where `c` has its top
// bit): erasing flips cells from below half to half and up, restoring the other way.
template <bool Erase>
inline __m128i addFlips(__m128i sums, __m128i old, __m128i now, __m128i c) {
    const __m128i flipped =
        Erase ? _mm_andnot_si128(old, _mm_and_si128(now, c)) : _mm_andnot_si128(now, _mm_and_si128(old, c));
    return _mm_add_epi64(
        sums, _mm_sad_epu8(_mm_and_si128(flipped, _mm_set1_epi8(static_cast<char>(0x80))), _mm_setzero_si128()));
}

// The solid middle, sixteen cells at a time (n >= 16). The last few cells go as one more block
// ending at the span's end; it is read before anything is written (reading bytes just written in
// part stalls), and of what it shares with the block before only that block's flips are taken.
template <bool Erase>
SPOTLESS_INLINE inline bool fillSpanWide(uint8_t* cells, const uint8_t* counted, int n, __m128i& sums) {
    const __m128i full = Erase ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    const int tailAt = n % 16 ? n - 16 : -1;
    __m128i tail = full;
    if (tailAt >= 0) tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + tailAt));
    // Cells already at the target neither flip nor change, so every block is simply written.
    __m128i differs = _mm_setzero_si128();
    for (int i = 0; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i));
        differs = _mm_or_si128(differs, _mm_xor_si128(v, full));
        sums = addFlips<Erase>(sums, v, full, _mm_loadu_si128(reinterpret_cast<const __m128i*>(counted + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), full);
    }
    if (tailAt >= 0) {
        differs = _mm_or_si128(differs, _mm_xor_si128(tail, full));
        const __m128i c =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counted + tailAt)), lastLanes(n % 16));
        sums = addFlips<Erase>(sums, tail, full, c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + tailAt), full);
    }
    const bool changed = _mm_movemask_epi8(_mm_cmpeq_epi8(differs, _mm_setzero_si128())) != 0xFFFF;
    return changed;
}

// The ramp's formula for four cells at squared distance u in radii (the same float operations
// as rimAmountByFormula, so the same amounts), as 32-bit lanes.
template <bool Soft>
SPOTLESS_INLINE inline __m128i rimAmounts(__m128 u, __m128 perQ) {
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f), full = _mm_set1_ps(255.0f);
    const __m128 q = _mm_sqrt_ps(u);
    const __m128 a = Soft ? _mm_add_ps(_mm_set1_ps(127.5f), _mm_mul_ps(_mm_sub_ps(one, q), perQ))
                          : _mm_and_ps(_mm_cmple_ps(q, one), full);
    const __m128i amount = _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(a, half), full));
    return _mm_and_si128(amount, _mm_castps_si128(_mm_cmpge_ps(a, half)));
}

// Erasing raises cells to their amount, restoring lowers them to 255 - amount, never the other way.
template <bool Erase>
SPOTLESS_INLINE inline __m128i applyAmounts(__m128i old, __m128i amount) {
    return Erase ? _mm_max_epu8(old, amount) : _mm_min_epu8(old, _mm_xor_si128(amount, _mm_set1_epi8(-1)));
}
// Up to `side` rim cells either side of a row's solid middle (side 4 or 8), as one block: the
// `side` cells that end where the middle starts and the `side` from where it ends, so that no
// block shares a cell with the middle (read and written on its own). Cells of the block outside
// the rim are written back as they were.
template <bool Erase, bool Soft, int side>
SPOTLESS_INLINE inline void bothRims(uint8_t* row, const uint8_t* rowCounted, const float* dx2, const StampRowReach& r,
                                     float t, __m128 perQ, __m128i& sums, int& rowXa, int& rowXb) {
    const int left = r.ia - r.xa, right = r.xb - r.ib;
    if (left + right == 0) return;
    const __m128 tv = _mm_set1_ps(t);
    const int xl = r.ia - side, xr = r.ib + 1;
    const auto amountsAt = [&](int x) { return rimAmounts<Soft>(_mm_add_ps(_mm_loadu_ps(dx2 + x), tv), perQ); };
    __m128i amount, old;
    if constexpr (side == 4) {
        amount = _mm_packs_epi32(amountsAt(xl), amountsAt(xr));
        amount = _mm_packus_epi16(amount, amount);
        amount = _mm_and_si128(amount, _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(kRunEnding[left])),
                                                          _mm_cvtsi32_si128(static_cast<int>(kRunStarting[right]))));
        int32_t oldLeft, oldRight;
        std::memcpy(&oldLeft, row + xl, 4);
        std::memcpy(&oldRight, row + xr, 4);
        old = _mm_unpacklo_epi32(_mm_cvtsi32_si128(oldLeft), _mm_cvtsi32_si128(oldRight));
    } else {
        amount = _mm_packus_epi16(_mm_packs_epi32(amountsAt(xl), amountsAt(xl + 4)),
                                  _mm_packs_epi32(amountsAt(xr), amountsAt(xr + 4)));
        amount = _mm_and_si128(amount, _mm_set_epi64x(static_cast<int64_t>(kRunStarting8[right]),
                                                      static_cast<int64_t>(kRunEnding8[left])));
        old = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + xl)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + xr)));
    }
    const __m128i now = applyAmounts<Erase>(old, amount);
    constexpr int kAll = side == 4 ? 0xFF : 0xFFFF;
    const int moved = ~_mm_movemask_epi8(_mm_cmpeq_epi8(old, now)) & kAll;
    if (!moved) return;
    __m128i c;
    if constexpr (side == 4) {
        const int32_t nowLeft = _mm_cvtsi128_si32(now);
        const int32_t nowRight = _mm_cvtsi128_si32(_mm_srli_epi64(now, 32));
        std::memcpy(row + xl, &nowLeft, 4);
        std::memcpy(row + xr, &nowRight, 4);
        int32_t countedLeft, countedRight;
        std::memcpy(&countedLeft, rowCounted + xl, 4);
        std::memcpy(&countedRight, rowCounted + xr, 4);
        c = _mm_unpacklo_epi32(_mm_cvtsi32_si128(countedLeft), _mm_cvtsi32_si128(countedRight));
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + xl), now);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + xr), _mm_unpackhi_epi64(now, now));
        c = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowCounted + xl)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowCounted + xr)));
    }
    sums = addFlips<Erase>(sums, old, now, c);
    const unsigned movedLeft = moved & ((1u << side) - 1), movedRight = static_cast<unsigned>(moved) >> side;
    rowXa = movedLeft ? xl + std::countr_zero(movedLeft) : xr + std::countr_zero(movedRight);
    rowXb = movedRight ? xr + 31 - std::countl_zero(movedRight) : xl + 31 - std::countl_zero(movedLeft);
}
#endif

// What one stamp reads and writes, for the rows done out of its main loop.
struct StampContext {
    uint8_t* cells;
    const uint8_t* counted;
    long cellCount;
    const float* dx2;  // by column: squared distance from the centre in radii, without the row's part
    const CoverageMask::RimProfile* rim;
    float amountPerQ;
};

// What a row changed: the cells [xa, xb] (xb < 0: none) and the erased count's change.
struct RowChange {
    int xa, xb;
    int delta;
};

template <bool Erase>
inline void rimCell(const StampContext& s, long rowStart, float t, int x, RowChange& c) {
    const uint8_t amount = s.rim->amount(s.dx2[x] + t);
    uint8_t& cell = s.cells[rowStart + x];
    const uint8_t old = cell;
    const uint8_t now = Erase ? std::max(old, amount) : std::min<uint8_t>(old, 255 - amount);
    if (now == old) return;
    cell = now;
    c.delta += (s.counted[rowStart + x] & 1) * ((now >> 7) - (old >> 7));
    c.xa = std::min(c.xa, x);
    c.xb = std::max(c.xb, x);
}

template <bool Erase>
inline bool fillMiddle(const StampContext& s, long rowStart, const StampRowReach& r, int& delta) {
    int flips = 0;
    const bool changed =
        fillSpanAs<Erase>(s.cells + rowStart + r.ia, s.counted + rowStart + r.ia, r.ib - r.ia + 1, flips);
    delta += Erase ? flips : -flips;
    return changed;
}

// A row done on its own: with SSE2 one with a long rim (near the top and bottom of the brush,
// or cut by the mask's sides), without it any row. The rim left of the middle goes in blocks
// that end where the middle starts and the rim right of it in blocks from where it ends, so that
// no block shares a cell with the middle (read and written on its own).
template <bool Erase, bool Soft>
RowChange stampRow(const StampContext& s, long rowStart, float t, const StampRowReach& r, int width) {
    RowChange c{width, -1, 0};
#if defined(__SSE2__)
    const __m128 tv = _mm_set1_ps(t), perQ = _mm_set1_ps(s.amountPerQ);
    __m128i sums = _mm_setzero_si128();
    // Rim cells [from, to] among the sixteen from x, in the groups of four that hold them; the
    // block's other cells are written back as they were.
    const auto block = [&](int x, int from, int to) {
        if (rowStart + x < 0 || rowStart + x + 16 > s.cellCount) {
            for (int cell = from; cell <= to; ++cell) rimCell<Erase>(s, rowStart, t, cell, c);
            return;
        }
        const int g0 = (from - x) >> 2, g1 = (to - x) >> 2;
        const float* const d = s.dx2 + x;
        const __m128i zero = _mm_setzero_si128();
        const __m128i a0 = g0 <= 0 ? rimAmounts<Soft>(_mm_add_ps(_mm_loadu_ps(d), tv), perQ) : zero;
        const __m128i a1 = g0 <= 1 && g1 >= 1 ? rimAmounts<Soft>(_mm_add_ps(_mm_loadu_ps(d + 4), tv), perQ) : zero;
        const __m128i a2 = g0 <= 2 && g1 >= 2 ? rimAmounts<Soft>(_mm_add_ps(_mm_loadu_ps(d + 8), tv), perQ) : zero;
        const __m128i a3 = g1 >= 3 ? rimAmounts<Soft>(_mm_add_ps(_mm_loadu_ps(d + 12), tv), perQ) : zero;
        const __m128i inRun = _mm_andnot_si128(firstLanes(from - x), firstLanes(to - x + 1));
        const __m128i amount = _mm_and_si128(_mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3)), inRun);
        uint8_t* const at = s.cells + rowStart + x;
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i now = applyAmounts<Erase>(old, amount);
        const int moved = ~_mm_movemask_epi8(_mm_cmpeq_epi8(old, now)) & 0xFFFF;
        if (!moved) return;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), now);
        sums = addFlips<Erase>(sums, old, now,
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.counted + rowStart + x)));
        c.xa = std::min(c.xa, x + std::countr_zero(static_cast<unsigned>(moved)));
        c.xb = std::max(c.xb, x + 31 - std::countl_zero(static_cast<unsigned>(moved)));
    };
    if (r.ia > r.ib) {
        for (int from = r.xa; from <= r.xb; from += 16) block(from, from, std::min(r.xb, from + 15));
    } else {
        for (int to = r.ia - 1; to >= r.xa; to -= 16) block(to - 15, std::max(r.xa, to - 15), to);
        bool changed;
        if (r.ib - r.ia + 1 >= 16)
            changed =
                fillSpanWide<Erase>(s.cells + rowStart + r.ia, s.counted + rowStart + r.ia, r.ib - r.ia + 1, sums);
        else
            changed = fillMiddle<Erase>(s, rowStart, r, c.delta);
        if (changed) {
            c.xa = std::min(c.xa, r.ia);
            c.xb = std::max(c.xb, r.ib);
        }
        for (int from = r.ib + 1; from <= r.xb; from += 16) block(from, from, std::min(r.xb, from + 15));
    }
    const int64_t flips = (_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums))) >> 7;
    c.delta += static_cast<int>(Erase ? flips : -flips);
#else
    for (int x = r.xa; x < std::min(r.ia, r.xb + 1); ++x) rimCell<Erase>(s, rowStart, t, x, c);
    for (int x = std::max(r.xa, r.ib + 1); x <= r.xb; ++x) rimCell<Erase>(s, rowStart, t, x, c);
    if (r.ia <= r.ib && fillMiddle<Erase>(s, rowStart, r, c.delta)) {
        c.xa = std::min(c.xa, r.ia);
        c.xb = std::max(c.xb, r.ib);
    }
#endif
    return c;
}

using RowReach = StampRowReach;

struct RowGeometry {
    float cx, cy, rx, invRy, qOut2, qIn2;
    bool inner;  // whether the edge leaves a solid middle at all (qIn > 0)
    int width;
};

// Where row y is reached (see StampRowReach).
inline RowReach rowReach(const RowGeometry& g, int y) {
    RowReach r{1, 0, 1, 0};
    const float dy = (y + 0.5f - g.cy) * g.invRy;
    const float t = dy * dy;
    if (t > g.qOut2) return r;
    const float outer = g.rx * std::sqrt(g.qOut2 - t);
    const float lo = g.cx - outer - 0.5f, hi = g.cx + outer - 0.5f;
    if (hi < 0 || lo > g.width - 1) return r;
    r.xa = ceilClamped(lo, 0, g.width - 1);
    r.xb = floorClamped(hi, 0, g.width - 1);
    r.ia = r.xb + 1;
    r.ib = r.xb;
    if (r.xa > r.xb || !g.inner || t > g.qIn2) return r;
    const float inner = g.rx * std::sqrt(g.qIn2 - t);
    const int ia = std::max(r.xa, ceilClamped(g.cx - inner - 0.5f, 0, g.width - 1));
    const int ib = std::min(r.xb, floorClamped(g.cx + inner - 0.5f, 0, g.width - 1));
    if (ia <= ib) r.ia = ia, r.ib = ib;
    return r;
}

// Rows y0 .. y0 + n - 1. Each row's square roots and roundings are its own, so with SSE2 they
// go four rows at a time, through the same float operations as rowReach.
// Also gives each row's squared distance from the centre in radii (its part of a cell's).
void rowReaches(const RowGeometry& g, int y0, int n, RowReach* out, float* ts) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 lanes = _mm_setr_ps(0, 1, 2, 3), half = _mm_set1_ps(0.5f);
    const __m128 cy = _mm_set1_ps(g.cy), invRy = _mm_set1_ps(g.invRy), cx = _mm_set1_ps(g.cx), rx = _mm_set1_ps(g.rx);
    const __m128 qOut2 = _mm_set1_ps(g.qOut2), qIn2 = _mm_set1_ps(g.qIn2);
    const __m128 zero = _mm_setzero_ps(), last = _mm_set1_ps(static_cast<float>(g.width - 1));
    const __m128i one = _mm_set1_epi32(1);
    const auto clamp = [&](__m128 f) { return _mm_min_ps(_mm_max_ps(f, zero), last); };
    const auto ceil = [&](__m128 f) {
        f = clamp(f);
        const __m128i v = _mm_cvttps_epi32(f);
        return _mm_sub_epi32(v, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(v), f)));
    };
    // Clamped to zero and up, truncation is the floor.
    const auto floor = [&](__m128 f) { return _mm_cvttps_epi32(clamp(f)); };
    const auto select = [](__m128i m, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128 y = _mm_add_ps(_mm_set1_ps(static_cast<float>(y0 + i)), lanes);
        const __m128 dy = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(y, half), cy), invRy);
        const __m128 t = _mm_mul_ps(dy, dy);
        const __m128 outer = _mm_mul_ps(rx, _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(qOut2, t), zero)));
        const __m128 lo = _mm_sub_ps(_mm_sub_ps(cx, outer), half), hi = _mm_sub_ps(_mm_add_ps(cx, outer), half);
        // Rows the brush misses: beyond its reach, or wholly off the mask's sides.
        const __m128i missed = _mm_castps_si128(
            _mm_or_ps(_mm_cmpgt_ps(t, qOut2), _mm_or_ps(_mm_cmplt_ps(hi, zero), _mm_cmpgt_ps(lo, last))));
        const __m128 inner = _mm_mul_ps(rx, _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(qIn2, t), zero)));
        const __m128i xa = ceil(lo), xb = floor(hi);
        const __m128i iaRaw = ceil(_mm_sub_ps(_mm_sub_ps(cx, inner), half));
        const __m128i ibRaw = floor(_mm_sub_ps(_mm_add_ps(cx, inner), half));
        const __m128i ia0 = select(_mm_cmpgt_epi32(xa, iaRaw), xa, iaRaw);  // max(xa, iaRaw)
        const __m128i ib0 = select(_mm_cmpgt_epi32(ibRaw, xb), xb, ibRaw);  // min(xb, ibRaw)
        __m128i solid = g.inner ? _mm_castps_si128(_mm_cmple_ps(t, qIn2)) : _mm_setzero_si128();
        solid = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi32(xa, xb), _mm_cmpgt_epi32(ia0, ib0)), solid);
        const __m128i ia = select(solid, ia0, _mm_add_epi32(xb, one)), ib = select(solid, ib0, xb);
        // Missed rows read {1, 0, 1, 0}: empty.
        __m128 c0 = _mm_castsi128_ps(select(missed, one, xa));
        __m128 c1 = _mm_castsi128_ps(_mm_andnot_si128(missed, xb));
        __m128 c2 = _mm_castsi128_ps(select(missed, one, ia));
        __m128 c3 = _mm_castsi128_ps(_mm_andnot_si128(missed, ib));
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        static_assert(sizeof(RowReach) == 16);
        _mm_storeu_ps(reinterpret_cast<float*>(out + i), c0);
        _mm_storeu_ps(reinterpret_cast<float*>(out + i + 1), c1);
        _mm_storeu_ps(reinterpret_cast<float*>(out + i + 2), c2);
        _mm_storeu_ps(reinterpret_cast<float*>(out + i + 3), c3);
        _mm_storeu_ps(ts + i, t);
    }
#endif
    for (; i < n; ++i) {
        out[i] = rowReach(g, y0 + i);
        const float dy = (y0 + i + 0.5f - g.cy) * g.invRy;
        ts[i] = dy * dy;
    }
}

}  // namespace

template <bool Erase, bool Soft>
bool CoverageMask::stampAs(float cx, float cy, float rx, float ry, float edge) {
    // The edge is a ramp `edge` cells wide centred on the brush's outline: a cell's amount is
    // how far inside the outline its centre lies (0.5 on it), so the cells counted as erased are
    // exactly those whose centre is inside, and the edge on screen is antialiased. The distance
    // is measured in brush radii and scaled by the smaller radius (exact for a round brush).
    const float scale = std::min(rx, ry);
    const float halfBand = edge > 0 ? edge / (2 * scale) : 0.0f;  // in brush radii
    const float qOut = 1 + halfBand, qIn = 1 - halfBand;
    const float reach = ry * qOut;
    if (cy + reach - 0.5f < 0 || cy - reach - 0.5f > height_ - 1) return false;
    if (cx + rx * qOut - 0.5f < 0 || cx - rx * qOut - 0.5f > width_ - 1) return false;
    const int y0 = ceilClamped(cy - reach - 0.5f, 0, height_ - 1);
    const int y1 = floorClamped(cy + reach - 0.5f, 0, height_ - 1);
    const float invRx = 1.0f / rx, invRy = 1.0f / ry;
    const float amountPerQ = edge > 0 ? 255.0f * scale / edge : 0.0f;  // amount lost per radius outwards
    if (rim_.amountPerQ != amountPerQ) rim_.build(amountPerQ);
    const RimProfile& rim = rim_;
    const RowGeometry geometry{cx, cy, rx, invRy, qOut * qOut, qIn * qIn, qIn > 0, width_};
    RowReach* const reaches = rowReaches_.data();
    // Every column's squared distance from the centre in radii (the same for every row), over the
    // brush's columns and a margin either side: blocks read up to eight cells past a run.
    const int c0 = ceilClamped(cx - rx * qOut - 0.5f, 0, width_ - 1) - kColumnMargin;
    const int c1 = floorClamped(cx + rx * qOut - 0.5f, 0, width_ - 1) + kColumnMargin;
    float* const dx2 = columnDx2_.data() + kColumnMargin;  // dx2[x] for x in [c0, c1]
    {
        int x = c0;
#if defined(__SSE2__)
        const __m128 lanes = _mm_setr_ps(0, 1, 2, 3), half = _mm_set1_ps(0.5f);
        const __m128 cxv = _mm_set1_ps(cx), invRxv = _mm_set1_ps(invRx);
        for (; x + 3 <= c1; x += 4) {
            const __m128 px = _mm_add_ps(_mm_set1_ps(static_cast<float>(x)), lanes);
            const __m128 dx = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(px, half), cxv), invRxv);
            _mm_storeu_ps(dx2 + x, _mm_mul_ps(dx, dx));
        }
#endif
        for (; x <= c1; ++x) {
            const float dx = (x + 0.5f - cx) * invRx;
            dx2[x] = dx * dx;
        }
    }

    uint8_t* const cells = cells_.data();
    const uint8_t* const counted = counted_.data();
    const long cellCount = static_cast<long>(cells_.size());
    const StampContext context{cells, counted, cellCount, dx2, &rim, amountPerQ};
    int delta = 0;
#if defined(__SSE2__)
    const __m128 perQ = _mm_set1_ps(amountPerQ);
    __m128i sums = _mm_setzero_si128();  // 128 per counted cell that flips, in two 64-bit halves
#endif
    float* const rowT = rowT_.data();
    rowReaches(geometry, y0, y1 - y0 + 1, reaches, rowT);
    int touchedX0 = width_, touchedX1 = 0, touchedY0 = -1, touchedY1 = 0;
    long rowStart = static_cast<long>(y0) * width_;
    for (int y = y0; y <= y1; ++y, rowStart += width_) {
        const RowReach r = reaches[y - y0];
        if (r.xa > r.xb) continue;
        const float t = rowT[y - y0];
        int rowXa = width_, rowXb = -1;
#if defined(__SSE2__)
        const int left = r.ia - r.xa, right = r.xb - r.ib;  // rim cells either side of the middle
        const bool narrow = left <= 4 && right <= 4;
        const int side = narrow ? 4 : 8;
        if (r.ia <= r.ib && left <= 8 && right <= 8 && rowStart + r.ia - side >= 0 &&
            rowStart + r.ib + 1 + side <= cellCount) {
            // Most rows: a few rim cells either side of a solid middle, stamped together.
            uint8_t* const row = cells + rowStart;
            const uint8_t* const rowCounted = counted + rowStart;
            if (narrow)
                bothRims<Erase, Soft, 4>(row, rowCounted, dx2, r, t, perQ, sums, rowXa, rowXb);
            else
                bothRims<Erase, Soft, 8>(row, rowCounted, dx2, r, t, perQ, sums, rowXa, rowXb);
            const int middle = r.ib - r.ia + 1;
            const bool middleChanged = middle >= 16 ? fillSpanWide<Erase>(row + r.ia, rowCounted + r.ia, middle, sums)
                                                    : fillMiddle<Erase>(context, rowStart, r, delta);
            if (middleChanged) {
                rowXa = std::min(rowXa, r.ia);
                rowXb = std::max(rowXb, r.ib);
            }
        } else
#endif
        {
            const RowChange c = stampRow<Erase, Soft>(context, rowStart, t, r, width_);
            rowXa = c.xa;
            rowXb = c.xb;
            delta += c.delta;
        }
        if (rowXb < 0) continue;
        if (touchedY0 < 0) touchedY0 = y;
        touchedY1 = y + 1;
        touchedX0 = std::min(touchedX0, rowXa);
        touchedX1 = std::max(touchedX1, rowXb + 1);
    }
#if defined(__SSE2__)
    const int64_t flips = (_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums))) >> 7;
    delta += static_cast<int>(Erase ? flips : -flips);
#endif
    if (touchedY0 < 0) return false;
    erased_ += delta;
    changed({touchedX0, touchedY0, touchedX1, touchedY1});
    return true;
}

bool CoverageMask::stamp(float cx, float cy, float rx, float ry, EraseMode mode, float softEdge) {
    if (cells_.empty() || !(rx > 0) || !(ry > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return false;
    // Nothing to do when the layer is already uniformly in the stamp's target state.
    if (uniform_ == (mode == EraseMode::Erase ? Uniform::AllErased : Uniform::AllCovered)) return false;
    const float edge = std::isfinite(softEdge) && softEdge > 0 ? softEdge : 0.0f;
    // Erasing or restoring, with a soft edge or a hard one: each its own loop.
    if (mode == EraseMode::Erase)
        return edge > 0 ? stampAs<true, true>(cx, cy, rx, ry, edge) : stampAs<true, false>(cx, cy, rx, ry, edge);
    return edge > 0 ? stampAs<false, true>(cx, cy, rx, ry, edge) : stampAs<false, false>(cx, cy, rx, ry, edge);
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
