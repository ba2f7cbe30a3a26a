// The ad inspector wraps its own lines by the advances of the desktop's font; here the font
// itself (SDL_ttf, hinted as the window draws it) measures every row at the pixel sizes of a
// small, the default and a full-size window, so no row is wrapped again by the renderer and
// grows into the next.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "monetization/ads/ad_inspector.hpp"

namespace {

using Monetization::Runtime::Ads::AdInspector;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(AdInspectorFont, EveryRowFitsItsWidthInTheWindowsFontAtEverySize) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no " << kFont << " here";
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    std::string euros;
    for (int i = 0; i < 50; ++i) euros += "\xE2\x82\xAC";
    const std::vector<std::string> lines = {
        "Ad inspector  (F9 or tap to close)",
        "AppLovin MAX: started",
        "  Interstitial  ca-app-pub-3940256099942544/1033173712  ready",
        "  Banner  sandbox-max-banner  loading, retry 3 in 12.0 s",
        "Next interstitial in 17.8 s, app-open in 0.0 s",
        "Banners: AppLovin MAX Banner (1) AdMob CollapsibleBanner (2) AdMob Banner (3), wanted",
        "Last revenue: AdFormat : Rewarded Platform : AppLovin AdSource : AppLovin AdUnitName : "
        "sandbox-max-rewarded Currency : USD Revenue : 0.0234567 AdPlacement : Hint",
        std::string(150, 'W') + " " + std::string(200, 'i') + " " + std::string(120, '0'),
        "Mm%@#&WQ_ " + euros};
    const auto rows = AdInspector::Layout(lines);
    std::map<int, TTF_Font*> fonts;
    for (const float pixelsPerUnit : {1 / 3.0f, 0.5f, 1.0f}) {
        for (const auto& r : rows) {
            const int px = std::max(1, static_cast<int>(std::lround(r.fontSize * pixelsPerUnit)));
            TTF_Font*& f = fonts[px];
            if (!f) f = TTF_OpenFont(kFont, px);
            ASSERT_NE(f, nullptr) << TTF_GetError();
            int w = 0, h = 0;
            ASSERT_EQ(TTF_SizeUTF8(f, r.text.c_str(), &w, &h), 0);
            EXPECT_LE(w, r.width * pixelsPerUnit) << px << " px: " << r.text;
            EXPECT_LE(TTF_FontLineSkip(f), std::ceil(r.height * pixelsPerUnit) + 1) << px << " px: " << r.text;
        }
    }
    for (auto& [px, f] : fonts) TTF_CloseFont(f);
    TTF_Quit();
}

}  // namespace
