// Where the atlas packer puts rectangles: never over each other, always on the page, released
// room taken again, and a clear answer when nothing fits.
#include "backends/common/atlas_packer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using backends::AtlasPacker;

bool overlap(const AtlasPacker::Slot& a, const AtlasPacker::Slot& b) {
    return a.page == b.page && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(AtlasPacker, PlacementsStayOnTheirPageAndApart) {
    AtlasPacker packer(256, 3);
    std::vector<AtlasPacker::Slot> placed;
    // Mixed sizes, some released on the way, until the pages are full.
    for (int i = 0; i < 400; ++i) {
        const int w = 3 + (i * 37) % 61, h = 2 + (i * 53) % 47;
        AtlasPacker::Slot s;
        if (!packer.place(w, h, s)) {
            EXPECT_EQ(s.page, -1);
            continue;
        }
        EXPECT_EQ(s.w, w);
        EXPECT_EQ(s.h, h);
        ASSERT_GE(s.page, 0);
        ASSERT_LT(s.page, 3);
        EXPECT_GE(s.x, 0);
        EXPECT_GE(s.y, 0);
        EXPECT_LE(s.x + s.w, 256);
        EXPECT_LE(s.y + s.h, 256);
        for (const auto& o : placed) ASSERT_FALSE(overlap(s, o)) << "rectangle " << i << " lies over another";
        placed.push_back(s);
        if (i % 5 == 0) {
            packer.release(placed[placed.size() / 2]);
            placed.erase(placed.begin() + static_cast<long>(placed.size() / 2));
        }
    }
    EXPECT_EQ(packer.pageCount(), 3);
    EXPECT_GT(placed.size(), 60u);
}

TEST(AtlasPacker, ReleasedRoomIsTakenAgain) {
    AtlasPacker packer(64, 1);
    std::vector<AtlasPacker::Slot> cells;
    AtlasPacker::Slot s;
    while (packer.place(16, 16, s)) cells.push_back(s);
    ASSERT_EQ(cells.size(), 16u);  // the page is full
    // One cell in the middle of a row, then its neighbour: a rectangle as wide as both fits there.
    packer.release(cells[5]);
    packer.release(cells[6]);
    ASSERT_TRUE(packer.place(32, 16, s));
    EXPECT_EQ(s.x, cells[5].x);
    EXPECT_EQ(s.y, cells[5].y);
    EXPECT_FALSE(packer.place(16, 16, s));
    // The last cell of a row gives back the row's end.
    packer.release(cells[15]);
    ASSERT_TRUE(packer.place(16, 16, s));
    EXPECT_EQ(s.x, cells[15].x);
    EXPECT_EQ(s.y, cells[15].y);
}

TEST(AtlasPacker, RefusesWhatCannotFit) {
    AtlasPacker packer(128, 2);
    AtlasPacker::Slot s;
    EXPECT_FALSE(packer.place(129, 10, s));
    EXPECT_FALSE(packer.place(10, 129, s));
    EXPECT_FALSE(packer.place(0, 10, s));
    EXPECT_EQ(s.page, -1);
    ASSERT_TRUE(packer.place(128, 128, s));
    EXPECT_EQ(s.page, 0);
    ASSERT_TRUE(packer.place(100, 100, s));
    EXPECT_EQ(s.page, 1);
    EXPECT_FALSE(packer.place(100, 100, s));  // no third page
    EXPECT_EQ(packer.pageCount(), 2);
    // A short picture does not take a tall row while a row of its own fits.
    AtlasPacker rows(128, 1);
    AtlasPacker::Slot tall, small;
    ASSERT_TRUE(rows.place(20, 64, tall));
    ASSERT_TRUE(rows.place(20, 8, small));
    EXPECT_NE(small.y, tall.y);
}

}  // namespace
