// A stamp's cells, erased count and changed rectangle against a plain one-cell-at-a-time stamp
// (a square root per rim cell), which is the definition: the fast stamp must give exactly the
// same bytes, so a rubbed layer looks the same and counts the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/erase/erase_mask.hpp"
#include "engine/render/render.hpp"

using namespace engine;

namespace {

// The plain stamp over a copy of the mask's cells.
struct Reference {
    int width = 0, height = 0;
    std::vector<uint8_t> cells;
    std::vector<uint8_t> counted;  // 1 where the cell counts
    // Number of counted cells at 128 or above. The stamp adjusts it cell by cell, so it holds only
    // while cells change through stamp alone.
    int erased = 0;
    MaskRect dirty;

    // Works in distances scaled by the radii, where the ellipse's rim lies at 1. Cells inside qIn
    // get the full amount, cells between qIn and qOut get a ramp, and the result tells whether a
    // cell's value changed.
    bool stamp(float cx, float cy, float rx, float ry, EraseMode mode, float softEdge) {
        // Written as a negated "greater than" so that a NaN radius is refused along with zero and
        // negative ones.
        if (!(rx > 0) || !(ry > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return false;
        const float edge = std::isfinite(softEdge) && softEdge > 0 ? softEdge : 0.0f;
        const float scale = std::min(rx, ry);
        // The soft band straddles the rim, measured along the shorter radius. With radii 9.5 and
        // edge 5 it is 5 / 19 = 0.263, so qIn is 0.737 and qOut 1.263.
        const float halfBand = edge > 0 ? edge / (2 * scale) : 0.0f;
        const float qOut = 1 + halfBand, qIn = 1 - halfBand;
        // Slope of the ramp: 255 * 9.5 / 5 = 484.5 per unit of distance, which over the band's
        // width of 0.526 comes to 255. A hard edge has slope 0.
        const float amountPerQ = edge > 0 ? 255.0f * scale / edge : 0.0f;
        const float invRx = 1.0f / rx, invRy = 1.0f / ry;
        // Starts inside out, so the first changed cell sets all four sides through min and max.
        MaskRect touched{width, height, 0, 0};
        bool any = false;
        for (int y = 0; y < height; ++y) {
            const float dy = (y + 0.5f - cy) * invRy;
            const float t = dy * dy;
            // Skips rows beyond the band and keeps the square root below from getting a negative
            // argument.
            if (t > qOut * qOut) continue;
            const float outer = rx * std::sqrt(qOut * qOut - t);
            // Cell centres sit at x + 0.5, hence the half taken off. For cx 10.3, cy 20.1, radii
            // 9.5 and edge 5, row 20 gives -2.19 to 21.79, so cells 0 to 21 after clamping.
            const float lo = cx - outer - 0.5f, hi = cx + outer - 0.5f;
            // Must come before the clamp, which would otherwise pull a span lying wholly outside
            // onto the first or last column.
            if (hi < 0 || lo > width - 1) continue;
            const int xa = static_cast<int>(std::ceil(std::clamp(lo, 0.0f, width - 1.0f)));
            const int xb = static_cast<int>(std::floor(std::clamp(hi, 0.0f, width - 1.0f)));
            // An empty middle: no x up to xb reaches ia.
            int ia = xb + 1, ib = xb;
            // qIn drops to zero or below once the edge is at least twice the shorter radius. Its
            // square would be positive again and invent a solid middle, so the sign is tested
            // first.
            if (qIn > 0 && t <= qIn * qIn) {
                const float inner = rx * std::sqrt(qIn * qIn - t);
                ia = std::max(xa, static_cast<int>(std::ceil(std::clamp(cx - inner - 0.5f, 0.0f, width - 1.0f))));
                ib = std::min(xb, static_cast<int>(std::floor(std::clamp(cx + inner - 0.5f, 0.0f, width - 1.0f))));
                // A middle that holds no cell centre rounds to ia > ib, and is put back to the
                // empty form.
                if (ia > ib) ia = xb + 1, ib = xb;
            }
            // The changed rectangle takes rim cells one by one and the solid middle whole.
            bool middleChanged = false;
            for (int x = xa; x <= xb; ++x) {
                const bool middle = x >= ia && x <= ib;
                uint8_t amount = 255;
                if (!middle) {
                    const float dx = (x + 0.5f - cx) * invRx;
                    // The formula belongs to CoverageMask, so this comparison covers the stamp's
                    // use of the amounts, not the formula itself.
                    amount = CoverageMask::rimAmountByFormula(dx * dx + t, amountPerQ);
                }
                uint8_t& cell = cells[static_cast<size_t>(y) * width + x];
                const uint8_t old = cell;
                // Amounts don't add up. With amount 200, erasing turns 120 into 200 and leaves
                // 230, while restoring turns 120 into 55 and leaves 30. Repeating a stamp
                // therefore changes nothing.
                const uint8_t now =
                    mode == EraseMode::Erase ? std::max(old, amount) : std::min<uint8_t>(old, 255 - amount);
                if (now == old) continue;
                cell = now;
                // The top bit is set from 128 upward, so the difference is 1, 0 or -1: going from
                // 100 to 200 adds one, from 200 to 55 takes one away.
                if (counted[static_cast<size_t>(y) * width + x]) erased += (now >> 7) - (old >> 7);
                any = true;
                if (middle) {
                    middleChanged = true;
                    continue;
                }
                touched.x0 = std::min(touched.x0, x);
                touched.x1 = std::max(touched.x1, x + 1);
                touched.y0 = std::min(touched.y0, y);
                touched.y1 = std::max(touched.y1, y + 1);
            }
            // One changed cell in the middle widens the rectangle to the whole of ia to ib. The
            // mask's rectangle is compared exactly, so this coarseness is part of what is checked.
            if (middleChanged) {
                touched.x0 = std::min(touched.x0, ia);
                touched.x1 = std::max(touched.x1, ib + 1);
                touched.y0 = std::min(touched.y0, y);
                touched.y1 = std::max(touched.y1, y + 1);
            }
        }
        if (any) dirty.unite(touched);
        return any;
    }
};

struct Size {
    int width, height;
};

class StampReference : public ::testing::TestWithParam<Size> {};

TEST_P(StampReference, EveryCellTheCountAndTheChangedRectangleMatchAPlainStamp) {
    const Size size = GetParam();
    // Seeded from the size, so a failing stamp number can be reproduced.
    std::mt19937 rng(size.width * 131 + size.height);
    CoverageMask mask;
    mask.reset(size.width, size.height);
    // Count only some cells (as over a picture with holes): a checkered pattern of blocks.
    Sprite picture = Sprite::solid("checkered", size.width, size.height, {1, 1, 1, 1});
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if ((x / 5 + y / 3) % 2) picture.rgba[(static_cast<size_t>(y) * size.width + x) * 4 + 3] = 0;
    ASSERT_TRUE(mask.countOpaque(&picture, 128));
    Reference ref;
    ref.width = size.width;
    ref.height = size.height;
    ref.cells.assign(static_cast<size_t>(size.width) * size.height, 0);
    ref.counted.assign(ref.cells.size(), 1);
    // Takes the mask's own word on which cells count. The test checks the arithmetic on them, not
    // how countOpaque picks them.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) ref.counted[static_cast<size_t>(y) * size.width + x] = mask.counted(x, y);
    (void)mask.takeDirty();

    // Centres reach a fifth of the size past each side, so stamps get cut by the borders and some
    // may miss altogether.
    std::uniform_real_distribution<float> px(-0.2f * size.width, 1.2f * size.width);
    std::uniform_real_distribution<float> py(-0.2f * size.height, 1.2f * size.height);
    std::uniform_real_distribution<float> radius(0.3f, 0.4f * std::max(size.width, size.height));
    const float edges[] = {CoverageMask::kSoftEdgeCells, 0, 0.5f, 7, CoverageMask::kSoftEdgeCells};
    // Shape, mode and edge cycle with periods 3, 4 and 5, which share no factor, so all their
    // combinations come round every 60 stamps.
    for (int i = 0; i < 300; ++i) {
        const float cx = px(rng), cy = py(rng);
        const float rx = radius(rng);
        const float ry = i % 3 == 0 ? radius(rng) : rx;  // ellipses now and then
        const float edge = edges[i % 5];
        const EraseMode mode = i % 4 == 3 ? EraseMode::Restore : EraseMode::Erase;
        const bool expected = ref.stamp(cx, cy, rx, ry, mode, edge);
        ASSERT_EQ(mask.stamp(cx, cy, rx, ry, mode, edge), expected) << "stamp " << i;
        // Stops at the first difference, since later stamps build on these cells and would only
        // repeat the failure.
        ASSERT_EQ(std::memcmp(mask.cells(), ref.cells.data(), ref.cells.size()), 0)
            << "stamp " << i << " at " << cx << "," << cy << " radii " << rx << "," << ry << " edge " << edge;
        ASSERT_EQ(mask.erasedCount(), ref.erased) << "stamp " << i << " recount " << mask.recount();
        ASSERT_EQ(mask.dirty(), ref.dirty) << "stamp " << i;
        (void)mask.takeDirty();
        // Both rectangles are emptied after each stamp. Left to grow, their union would soon hide
        // a rectangle that is too small.
        ref.dirty = {};
    }
    EXPECT_EQ(mask.erasedCount(), mask.recount());
}

// Sizes whose rows are no multiple of sixteen, a single column, and the sizes layers use.
INSTANTIATE_TEST_SUITE_P(Sizes, StampReference,
                         ::testing::Values(Size{512, 512}, Size{256, 160}, Size{37, 23}, Size{1, 40}, Size{300, 7},
                                           Size{19, 301}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, hence the
                             // plain "x".
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(StampReference, ARestoreOverAPartlyErasedMaskMatchesAPlainStampCellForCell) {
    // Overlapping stamps leave every in-between value; restoring over them takes each cell down
    // only as far as its own amount allows.
    CoverageMask mask;
    mask.reset(128, 96);
    // Filled by position, so it depends on the order of the fields in Reference. All cells count
    // here.
    Reference ref{128, 96, std::vector<uint8_t>(128 * 96, 0), std::vector<uint8_t>(128 * 96, 1), 0, {}};
    for (int i = 0; i < 40; ++i) {
        // Centres move about 3 cells a step against a radius of 9.5, so neighbouring stamps
        // overlap heavily.
        const float x = 10.3f + 2.7f * i, y = 20.1f + 1.3f * i;
        mask.stamp(x, y, 9.5f, 9.5f, EraseMode::Erase, 5);
        ref.stamp(x, y, 9.5f, 9.5f, EraseMode::Erase, 5);
    }
    for (int i = 0; i < 40; ++i) {
        // Runs down and to the left across the erased band, and ends at y 96.5, just past the
        // bottom row.
        const float x = 60.6f - 1.1f * i, y = 30.2f + 1.7f * i;
        mask.stamp(x, y, 12.25f, 6.5f, EraseMode::Restore, 3);
        ref.stamp(x, y, 12.25f, 6.5f, EraseMode::Restore, 3);
        ASSERT_EQ(std::memcmp(mask.cells(), ref.cells.data(), ref.cells.size()), 0) << "restore " << i;
    }
    EXPECT_EQ(mask.erasedCount(), ref.erased);
    EXPECT_EQ(mask.erasedCount(), mask.recount());
}

// The profile gives the formula's amount for every squared distance, including the floats right
// at and next to each level's threshold, for the ramps of small, usual and large brushes.
TEST(RimProfile, GivesTheFormulasAmountForEveryDistance) {
    // Slopes as the stamp computes them, 255 * radius / edge: radius 32 with edge 2 gives 4080.
    // The first, 0, is the hard edge.
    const float ramps[] = {0.0f,
                           0.3f * 255 / 2,
                           255.0f * 0.5f / 2,
                           255.0f * 3 / 2,
                           255.0f * 32 / 2,
                           255.0f * 32 / 7,
                           255.0f * 200 / 2,
                           255.0f * 2000 / 0.5f};
    std::mt19937 rng(3);
    for (const float perQ : ramps) {
        CoverageMask::RimProfile profile;
        profile.build(perQ);
        std::vector<float> us;
        for (int k = 1; k < 256; ++k) {
            const float u = profile.threshold[k];
            // A squared distance can't be negative, so such an entry is no distance to probe.
            if (u < 0) continue;
            us.push_back(u);
            us.push_back(std::nextafter(u, 0.0f));
            us.push_back(std::nextafter(u, std::numeric_limits<float>::infinity()));
        }
        // Squared distances up to 4 reach twice the radius.
        std::uniform_real_distribution<float> anywhere(0.0f, 4.0f);
        for (int i = 0; i < 20000; ++i) us.push_back(anywhere(rng));
        us.push_back(0);
        us.push_back(std::numeric_limits<float>::infinity());
        for (const float u : us)
            ASSERT_EQ(profile.amount(u), CoverageMask::rimAmountByFormula(u, perQ)) << "ramp " << perQ << " u " << u;
    }
}

}  // namespace
