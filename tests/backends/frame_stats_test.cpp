/*
 * Feeds known frame times to the statistics and checks the count, median, worst time and printed
 * summary.
 */
#include "backends/sdl/frame_stats.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FrameStatsTest, MedianAndWorstOfTheFramesDrawn) {
    struct Case {
        std::vector<double> ms;
        double median, worst;
    };
    // With an even count the median is the mean of the middle two: 1, 2, 3, 4 gives 2.5. One 30 ms
    // frame among 2 ms ones moves only the worst.
    const Case cases[] = {
        {{}, 0, 0}, {{5}, 5, 5}, {{9, 1, 5}, 5, 9}, {{4, 1, 3, 2}, 2.5, 4}, {{2, 2, 30, 2, 2}, 2, 30},
    };
    for (const Case& c : cases) {
        backends::sdl::FrameStats s;
        for (double v : c.ms) s.add(v);
        EXPECT_EQ(s.frames(), c.ms.size());
        EXPECT_DOUBLE_EQ(s.median(), c.median);
        EXPECT_DOUBLE_EQ(s.worst(), c.worst);
    }
    backends::sdl::FrameStats s;
    s.add(1.5);
    s.add(12.25);
    // The median is (1.5 + 12.25) / 2 = 6.875, shown with two decimals.
    EXPECT_EQ(s.line(), "frames drawn: 2, frame time median 6.88 ms, worst 12.25 ms");
}

}  // namespace
