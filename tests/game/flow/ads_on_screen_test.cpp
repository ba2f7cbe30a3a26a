// Ads on the shipped game's screens: every canvas takes its order from the table, so what the
// runtime asks the player to answer is never under an ad; a banner in a tall screen's bar takes
// touches there; the MREC stays clear of the buttons of the panels it is shown with; and the game's
// query of the banner-safe area answers for the configured position and the screen's shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backends/common/letterbox.hpp"
#include "clients/ad_layout.hpp"
#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/input/canvas_order.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/scene.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/game_types.hpp"
#include "monetization/ads/ad_inspector.hpp"
#include "monetization/ads/ad_placement.hpp"
#include "monetization/runtime_types.hpp"
#include "services/monetization_services.hpp"
#include "testing/assets_overlay.hpp"

namespace fs = std::filesystem;
namespace layout = clients::ad_layout;
namespace order = engine::canvas_order;
using layout::AdRect;
using nlohmann::json;

namespace {

const fs::path kAssets = fs::path(SPOTLESS_ASSETS_DIR);

AdRect toAd(const engine::Rect& r) { return {r.x, r.y, r.w, r.h}; }

std::string describe(const AdRect& r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + "}";
}

class AdsOnScreen : public ::testing::Test {
protected:
    AdsOnScreen() {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        registerGameTypes();
        Monetization::Runtime::registerRuntimeTypes();
        clients::sandbox::RegisterConsentTypes();
    }
    ~AdsOnScreen() override {
        stop();
        engine::setLogToStderr(true);
    }
    void stop() {
        clients::UnbindClients();
        hub.reset();
        world.reset();
    }

    engine::World& start(const fs::path& assets = kAssets) {
        stop();
        world = std::make_unique<engine::World>(
            engine::WorldOptions{.assetsRoot = assets.string(), .temporaryStore = true});
        hub = clients::sandbox::SandboxHub::Create(*world, json::object());
        clients::BindClients(hub->Clients());
        return *world;
    }
    // The screen of a window of that many pixels, as the front ends give it to the camera.
    void screen(int w, int h) { backends::Letterbox::fitCamera(world->camera(), w, h); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
    }
    void bannerAt(const std::string& position, int* clicks = nullptr) {
        clients::sandbox::BannerAdView v;
        v.key = "AppLovin:banner";
        v.vendor = v.servedBy = "AppLovin";
        v.kind = "Banner";
        v.position = position;
        v.width = -1;
        v.loaded = v.visible = true;
        clients::sandbox::SandboxAdScreen::Actions actions;
        if (clicks) actions.clicked = [clicks] { ++*clicks; };
        hub->adScreen().putBanner(v, actions);
    }
    // A finger's tap at a canvas point, through the input routing a touch takes.
    void tapCanvas(engine::Vec2 canvasPoint) {
        const engine::Vec2 at = world->ui().canvasToScreen(canvasPoint, world->camera().screenSize());
        world->input().feedPointer(true, at);
        frames(1);
        world->input().feedPointer(false, at);
        frames(1);
    }
    engine::GameObject* find(const char* name) {
        for (engine::GameObject* o : world->objects())
            if (o && o->name() == name) return o;
        return nullptr;
    }
    AdRect rectOf(engine::GameObject* o) { return toAd(o->getComponent<engine::RectTransform>()->canvasRect()); }

    std::unique_ptr<engine::World> world;
    std::shared_ptr<clients::sandbox::SandboxHub> hub;
};

// ---- the canvas order table --------------------------------------------------------------------

void canvasesIn(const json& node, const std::string& where, std::vector<std::pair<std::string, int>>& out) {
    if (node.is_object()) {
        if (node.value("type", "") == "Canvas") out.emplace_back(where, node.value("sortingOrder", 0));
        for (const auto& [key, value] : node.items()) canvasesIn(value, where, out);
    } else if (node.is_array()) {
        for (const auto& v : node) canvasesIn(v, where, out);
    }
}

TEST_F(AdsOnScreen, EveryCanvasOfTheAssetsTakesItsOrderFromTheTable) {
    std::vector<std::pair<std::string, int>> canvases;
    // The files as written (the build's assets folder links them in).
    const fs::path source = fs::path(SPOTLESS_SOURCE_DIR) / "assets";
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        const json j = json::parse(in, nullptr, false);
        if (!j.is_discarded()) canvasesIn(j, fs::relative(e.path(), source).generic_string(), canvases);
    }
    ASSERT_GT(canvases.size(), 5u);
    for (const auto& [file, value] : canvases)
        EXPECT_NE(order::bandOf(value), nullptr) << file << ": sortingOrder " << value << " is in no band";

    // What the runtime asks the player to answer is above every ad; the game's own below them.
    auto bandOfFile = [&](const std::string& file) -> std::string {
        for (const auto& [f, value] : canvases)
            if (f == file && order::bandOf(value)) return order::bandOf(value)->name;
        return "";
    };
    EXPECT_EQ(bandOfFile("Resources/Sandbox/ConsentForm.json"), "RuntimePrompts");
    EXPECT_EQ(bandOfFile("Resources/Prefabs/PrivacyPolicyPanel.json"), "RuntimePrompts");
    EXPECT_EQ(bandOfFile("Resources/Prefabs/NoInternetPanel.json"), "RuntimePrompts");
    EXPECT_EQ(bandOfFile("prefabs/RatePanel.json"), "GamePanels");
    EXPECT_EQ(bandOfFile("prefabs/LevelUI.json"), "Scene");
    EXPECT_EQ(bandOfFile("scenes/MainMenu.json"), "Scene");
}

TEST_F(AdsOnScreen, TheRuntimesOwnCanvasesSitInTheirBands) {
    start();
    frames(2);  // the hub makes its overlay on its first hand-over
    Monetization::Runtime::Ads::AdInspector::Ensure(*world);
    auto bandOfObject = [&](const char* name) -> std::string {
        engine::GameObject* o = find(name);
        if (!o || !o->getComponent<engine::Canvas>()) return "(none)";
        const order::Band* b = order::bandOf(o->getComponent<engine::Canvas>()->sortingOrder);
        return b ? b->name : "(outside the table)";
    };
    EXPECT_EQ(bandOfObject("SandboxBanners"), "Banners");
    EXPECT_EQ(bandOfObject("SandboxAds"), "FullScreenAds");
    EXPECT_EQ(bandOfObject("AdInspector"), "Inspector");
}

// With a banner up, "Manage options" on the consent form takes the tap (the banner strip lies over
// it on a 9:16 screen and on one whose bar holds only part of the strip).
TEST_F(AdsOnScreen, ConsentFormIsAboveTheBanner) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{540, 960}, {540, 1000}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        start();
        screen(w, h);
        int bannerClicks = 0;
        bannerAt("Bottom", &bannerClicks);
        engine::GameObject* form = engine::SceneLoader::instantiateResource(*world, "Sandbox/ConsentForm");
        ASSERT_NE(form, nullptr);
        frames(2);
        engine::GameObject* manage = world->findById("ConsentForm/consentManage");
        engine::GameObject* options = world->findById("ConsentForm/consentOptions");
        engine::GameObject* strip = find("AdStrip");
        ASSERT_TRUE(manage && options && strip);
        ASSERT_TRUE(strip->activeInHierarchy());
        ASSERT_FALSE(options->activeInHierarchy());
        // The fault needs the strip over the button: it is there.
        const AdRect button = rectOf(manage);
        const AdRect covered = layout::intersect(rectOf(strip), button);
        ASSERT_FALSE(covered.empty()) << describe(rectOf(strip)) << " vs " << describe(button);
        tapCanvas({covered.x + covered.width / 2, covered.y + covered.height / 2});
        EXPECT_TRUE(options->activeInHierarchy()) << "the tap on Manage options did not reach the form";
        EXPECT_EQ(bannerClicks, 0);
        stop();
    }
}

// On a 19.5:9 screen the strip lies in the bar below the picture, drawn and touched there.
TEST_F(AdsOnScreen, BannerInTheBarTakesTouchesThere) {
    for (const char* position : {"Bottom", "Top"}) {
        SCOPED_TRACE(position);
        start();
        screen(540, 1170);
        int clicks = 0;
        bannerAt(position, &clicks);
        frames(2);
        engine::GameObject* strip = find("AdStrip");
        ASSERT_TRUE(strip && strip->activeInHierarchy());
        const AdRect r = rectOf(strip);
        EXPECT_TRUE(layout::pictureCover(r).empty()) << describe(r);
        EXPECT_TRUE(r.inside(layout::screenBounds(540, 1170))) << describe(r);
        tapCanvas({r.x + r.width / 2, r.y + r.height / 2});
        EXPECT_EQ(clicks, 1);
        stop();
    }
}

// ---- the MREC over the shipped panels ------------------------------------------------------------

struct PanelCase {
    const char* scene;
    const char* panel;  // the panel up when the game asks for the MREC
    bool bannerStays;   // false: the game takes the banner down as it shows the MREC
};

std::vector<AdRect> buttonsUnder(engine::GameObject* root) {
    std::vector<AdRect> out;
    std::vector<engine::GameObject*> todo{root};
    while (!todo.empty()) {
        engine::GameObject* o = todo.back();
        todo.pop_back();
        if (!o->activeInHierarchy()) continue;
        if (o->getComponent<engine::Button>())
            out.push_back(toAd(o->getComponent<engine::RectTransform>()->canvasRect()));
        for (engine::GameObject* ch : o->transform().children()) todo.push_back(ch);
    }
    return out;
}

TEST_F(AdsOnScreen, MrecStaysOnScreenOffTheBannerAndClearOfThePanelsButtons) {
    const PanelCase panels[] = {
        {"ToiletClean", "ui/lvlComp", true},
        {"ToiletClean", "ui/timeReview", true},
        {"ToiletClean", "ui/lvlFail", true},
        {"MainMenu", "settingPanel", false},
    };
    const std::pair<int, int> screens[] = {{540, 960}, {540, 1170}, {1080, 2400}};
    for (const PanelCase& c : panels) {
        start();
        world->scenes().loadNow(c.scene);
        frames(2);
        engine::GameObject* panel = world->findById(c.panel);
        ASSERT_NE(panel, nullptr) << c.panel;
        panel->setActive(true);
        frames(1);
        const std::vector<AdRect> buttons = buttonsUnder(panel);
        ASSERT_FALSE(buttons.empty()) << c.panel;
        for (const auto& [w, h] : screens)
            for (const char* position : {"Bottom", "Top"}) {
                SCOPED_TRACE(std::string(c.scene) + " " + c.panel + " " + std::to_string(w) + "x" + std::to_string(h) +
                             " " + position);
                screen(w, h);
                const AdRect onScreen = layout::screenBounds(static_cast<float>(w), static_cast<float>(h));
                const AdRect strip = layout::bannerStrip(position, onScreen);
                const AdRect mrec =
                    layout::mrecRect(onScreen, strip, Monetization::Runtime::Ads::Placement::PressableButtons(*world));
                EXPECT_TRUE(mrec.inside(onScreen)) << describe(mrec);
                if (c.bannerStays) {
                    EXPECT_FALSE(mrec.overlaps(strip)) << describe(mrec);
                }
                for (const AdRect& b : buttons)
                    EXPECT_FALSE(mrec.overlaps(b)) << describe(mrec) << " over " << describe(b);
            }
        stop();
    }
}

// The runtime creates the MREC where the layout puts it on the screen of the moment.
TEST_F(AdsOnScreen, TheMrecIsCreatedWhereTheLayoutPlacesIt) {
    start();
    screen(540, 1170);
    world->scenes().loadNow("ToiletClean");
    frames(2);
    world->findById("ui/lvlComp")->setActive(true);
    frames(1);
    const AdRect placed = Monetization::Runtime::Ads::Placement::MRec(*world);
    const AdRect onScreen = layout::screenBounds(540, 1170);
    // The completion's buttons push it off (30, 450) dp; the column stays.
    const layout::DpPoint dp = layout::toScreenDp(placed, onScreen);
    EXPECT_NEAR(dp.x, layout::kMrecXDp, 0.01f);
    EXPECT_GT(std::abs(dp.y - layout::kMrecYDp), 1.0f);
    for (const AdRect& b : buttonsUnder(world->findById("ui/lvlComp"))) EXPECT_FALSE(placed.overlaps(b));
}

// ---- the game's query ---------------------------------------------------------------------------

TEST_F(AdsOnScreen, BannerSafeAreaFollowsThePositionAndTheScreen) {
    using Area = MonetizationServices::Ads::Area;
    struct Case {
        const char* position;
        int w, h;
        Area canvas, worldUnits;
    } cases[] = {
        {"Bottom", 540, 960, {0, 0, 1080, 150}, {-4.5f, -8, 9, 1.25f}},
        {"Top", 540, 960, {0, 1770, 1080, 150}, {-4.5f, 6.75f, 9, 1.25f}},
        {"Bottom", 540, 1170, {}, {}},  // the bar holds the strip
        {"Top", 540, 1170, {}, {}},
        {"Bottom", 540, 1000, {0, 0, 1080, 110}, {-4.5f, -8, 9, 110 / 120.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        auto assets = testing_support::shippedAssetsWith(
            {{"Resources/Configurations/AdUnitsSettings.json",
              json{{"BannerSettings",
                    {{"bannerSize", "Adaptive"}, {"BannerPosition", c.position}, {"MrecPosition", "Bottom"}}}}
                  .dump()}});
        start(assets->path());
        screen(c.w, c.h);
        const auto area = MonetizationServices::Ads::BannerSafeArea();
        EXPECT_EQ(area.bannerPosition, c.position);
        for (const auto& [got, want] :
             {std::pair{area.bannerCanvas, c.canvas}, std::pair{area.bannerWorld, c.worldUnits}}) {
            EXPECT_EQ(got.empty(), want.empty());
            EXPECT_NEAR(got.x, want.x, 1e-3f);
            EXPECT_NEAR(got.y, want.y, 1e-3f);
            EXPECT_NEAR(got.width, want.width, 1e-3f);
            EXPECT_NEAR(got.height, want.height, 1e-3f);
        }
        // Any screen can be asked about, whatever the app is drawn on now.
        const auto nineBySixteen = MonetizationServices::Ads::BannerSafeArea(1080, 1920);
        EXPECT_FLOAT_EQ(nineBySixteen.bannerCanvas.height, 150);
        EXPECT_FALSE(nineBySixteen.mrecCanvas.empty());
        stop();
    }
}

}  // namespace
