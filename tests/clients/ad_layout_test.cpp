// The banner strip and the MREC on screens of every shape: on a 9:16 screen the strip covers the
// picture's edge; on a taller one it goes into the bar first; the MREC stays on screen, off the
// strip and off the buttons it is given, at the configured place when that fits.
#include "clients/ad_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layout = clients::ad_layout;
using layout::AdRect;

namespace {

void expectRect(const AdRect& got, const AdRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.width, want.width, 0.01f) << what;
    EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

}  // namespace

TEST(AdLayout, ScreenExtendsThePictureIntoTheBars) {
    struct Case {
        float w, h;
        AdRect want;
    } cases[] = {
        {540, 960, {0, 0, 1080, 1920}},      // 9:16: the picture is the screen
        {1080, 1920, {0, 0, 1080, 1920}},    // the same shape at another size
        {540, 1170, {0, -210, 1080, 2340}},  // 19.5:9: 210 units above and below
        {960, 960, {-420, 0, 1920, 1920}},   // square: bars left and right
        {0, 960, layout::kPicture},          // no size yet
    };
    for (const Case& c : cases)
        expectRect(layout::screenBounds(c.w, c.h), c.want, std::to_string(c.w) + "x" + std::to_string(c.h));
}

TEST(AdLayout, BannerCoversThePictureOnlyWhereTheBarCannotHoldIt) {
    struct Case {
        const char* position;
        float w, h;
        AdRect strip, cover;
    } cases[] = {
        // 9:16: the 50 dp strip lies on the picture's bottom or top edge.
        {"Bottom", 540, 960, {0, 0, 1080, 150}, {0, 0, 1080, 150}},
        {"Top", 540, 960, {0, 1770, 1080, 150}, {0, 1770, 1080, 150}},
        {"TopRight", 540, 960, {0, 1770, 1080, 150}, {0, 1770, 1080, 150}},
        {"BottomLeft", 540, 960, {0, 0, 1080, 150}, {0, 0, 1080, 150}},
        {"Center", 540, 960, {0, 885, 1080, 150}, {0, 885, 1080, 150}},
        {"Sideways", 540, 960, {0, 0, 1080, 150}, {0, 0, 1080, 150}},  // unknown: bottom
        // 19.5:9: 210-unit bars hold the whole strip.
        {"Bottom", 540, 1170, {0, -210, 1080, 150}, {}},
        {"Top", 540, 1170, {0, 1980, 1080, 150}, {}},
        // A bar of 40 units holds part of it; the rest covers the picture.
        {"Bottom", 540, 1000, {0, -40, 1080, 150}, {0, 0, 1080, 110}},
        {"Top", 540, 1000, {0, 1810, 1080, 150}, {0, 1810, 1080, 110}},
        // Bars left and right: the strip spans the screen, the picture only under it.
        {"Bottom", 960, 960, {-420, 0, 1920, 150}, {0, 0, 1080, 150}},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.position) + " " + std::to_string(int(c.w)) + "x" + std::to_string(int(c.h));
        const AdRect strip = layout::bannerStrip(c.position, layout::screenBounds(c.w, c.h));
        expectRect(strip, c.strip, what + " strip");
        expectRect(layout::pictureCover(strip), c.cover, what + " cover");
    }
}

TEST(AdLayout, FixedWidthBannerKeepsItsCorner) {
    const AdRect screen = layout::screenBounds(540, 960);
    expectRect(layout::bannerStrip("BottomLeft", screen, 320), {0, 0, 960, 150}, "left");
    expectRect(layout::bannerStrip("TopRight", screen, 320), {120, 1770, 960, 150}, "right");
    expectRect(layout::bannerStrip("Bottom", screen, 320), {60, 0, 960, 150}, "centre");
    expectRect(layout::bannerStrip("Top", screen, 320, layout::kExpandedBannerHeightDp), {60, 1170, 960, 750},
               "expanded");
}

TEST(AdLayout, MrecTakesTheConfiguredPlaceWhereItFits) {
    // 19.5:9, banner in the bottom bar: (30, 450) dp lies on screen and off the strip.
    const AdRect screen = layout::screenBounds(540, 1170);
    const AdRect mrec = layout::mrecRect(screen, layout::bannerStrip("Bottom", screen));
    const layout::DpPoint dp = layout::toScreenDp(mrec, screen);
    EXPECT_NEAR(dp.x, layout::kMrecXDp, 0.01f);
    EXPECT_NEAR(dp.y, layout::kMrecYDp, 0.01f);
    expectRect(mrec, {90, 30, 900, 750}, "configured");
}

TEST(AdLayout, MrecStaysOnScreenAndOffTheBanner) {
    const float margin = layout::kMrecMarginDp * layout::kUnitsPerDp;
    struct Case {
        const char* position;
        float w, h;
    } cases[] = {{"Bottom", 540, 960},  {"Top", 540, 960},     {"Bottom", 540, 1170}, {"Top", 540, 1170},
                 {"Bottom", 540, 1000}, {"Center", 540, 1170}, {"Bottom", 960, 960}};
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.position) + " " + std::to_string(int(c.w)) + "x" + std::to_string(int(c.h));
        const AdRect screen = layout::screenBounds(c.w, c.h);
        const AdRect strip = layout::bannerStrip(c.position, screen);
        const AdRect mrec = layout::mrecRect(screen, strip);
        EXPECT_TRUE(mrec.inside(screen)) << what;
        EXPECT_FALSE(
            mrec.overlaps({strip.x - margin, strip.y - margin, strip.width + 2 * margin, strip.height + 2 * margin}))
            << what;
        EXPECT_NEAR(mrec.width, 900, 0.01f) << what;
        EXPECT_NEAR(mrec.height, 750, 0.01f) << what;
    }
    // 9:16 with the banner below: (30, 450) dp runs off the bottom, so the MREC moves up only as
    // far as it must, to just above the strip.
    const AdRect screen = layout::screenBounds(540, 960);
    const AdRect mrec = layout::mrecRect(screen, layout::bannerStrip("Bottom", screen));
    expectRect(mrec, {90, 150 + margin, 900, 750}, "just above the strip");
}

TEST(AdLayout, MrecMovesOffButtonsToTheNearestClearHeight) {
    const float margin = layout::kMrecMarginDp * layout::kUnitsPerDp;
    const AdRect screen = layout::screenBounds(540, 960);
    const AdRect strip = layout::bannerStrip("Bottom", screen);
    // A row of buttons across the lower middle: the only room is above it.
    const std::vector<AdRect> row{{210, 590, 320, 140}, {570, 590, 320, 140}, {280, 815, 520, 150}};
    const AdRect mrec = layout::mrecRect(screen, strip, row);
    expectRect(mrec, {90, 965 + margin, 900, 750}, "above the row");
    // A button outside the MREC's column does not move it.
    const AdRect aside = layout::mrecRect(screen, strip, {{1020, 200, 60, 60}});
    expectRect(aside, {90, 150 + margin, 900, 750}, "button beside the column");
}

TEST(AdLayout, MrecCoversTheBannerBeforeAButton) {
    const AdRect screen = layout::screenBounds(540, 960);
    const AdRect strip = layout::bannerStrip("Bottom", screen);
    // Two rows of buttons leave room only at the very bottom, over the strip.
    const std::vector<AdRect> rows{{100, 800, 880, 100}, {100, 1300, 880, 100}};
    const AdRect mrec = layout::mrecRect(screen, strip, rows);
    EXPECT_TRUE(mrec.inside(screen));
    for (const AdRect& r : rows) EXPECT_FALSE(mrec.overlaps(r)) << mrec.y;
    EXPECT_TRUE(mrec.overlaps(strip));
}

TEST(AdLayout, MrecCoversTheLeastWhenNothingIsClear) {
    const AdRect screen = layout::screenBounds(540, 960);
    const AdRect strip = layout::bannerStrip("Bottom", screen);
    // Buttons everywhere in the column except one small patch; the MREC stays off the banner and
    // covers the smaller button.
    const std::vector<AdRect> buttons{{100, 400, 100, 100}, {100, 1200, 400, 500}};
    const AdRect mrec = layout::mrecRect(screen, strip, buttons);
    EXPECT_TRUE(mrec.inside(screen));
    EXPECT_FALSE(mrec.overlaps(strip));
    EXPECT_FALSE(mrec.overlaps(buttons[1]));
    EXPECT_TRUE(mrec.overlaps(buttons[0]));
}

TEST(AdLayout, WorldUnitsFollowTheCamera) {
    // The bottom strip of a 9:16 picture: 150 of 1920 units is 1.25 of 16 world units.
    expectRect(layout::toWorld({0, 0, 1080, 150}), {-4.5f, -8, 9, 1.25f}, "centred camera");
    expectRect(layout::toWorld({0, 0, 1080, 150}, 8, 2, 1), {-2.5f, -7, 9, 1.25f}, "moved camera");
    expectRect(layout::toWorld({0, 1770, 1080, 150}, 4), {-2.25f, 3.375f, 4.5f, 0.625f}, "zoomed in");
}
