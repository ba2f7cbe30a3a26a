// What the player must touch never lies where a banner can be: on a 9:16 screen (540x960, the
// one that leaves no bar for the banner) every tool, item and tap target of every scene in the
// build rests clear of the banner strip, and so does every button with its caption. The scenes
// are checked as they load (tools waiting off screen or hidden included) and, for the levels,
// all through their walkthroughs: whatever can be pressed and lies still for half a second is
// clear of the strip. A tool let go in the strip comes out of it whole; and with the banner drawn
// for a returning player, what lies just above it is pressed, never the banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../flow/runtime_on_launch.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "game/components/click_action.hpp"
#include "game/components/drag_control.hpp"
#include "game/components/event_check.hpp"
#include "game/components/items.hpp"
#include "game/components/tool_check.hpp"
#include "game/flow/drag_scroll.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Vegetable/hint_press.hpp"
#include "level_run.hpp"
#include "screen_areas.hpp"
#include "services/monetization_services.hpp"

using level_test::LevelRun;

namespace {

using namespace screen_areas;

// The strip a banner can take on a 540x960 screen, the one that leaves no bar for it: the ad
// layer's answer, in canvas units and in world units of the running scene's camera.
MonetizationServices::Ads::SafeArea safeArea() { return MonetizationServices::Ads::BannerSafeArea(540, 960); }
Box toBox(const MonetizationServices::Ads::Area& a) { return {a.x, a.y, a.x + a.width, a.y + a.height}; }
Box bannerCanvas() { return toBox(safeArea().bannerCanvas); }
Box bannerWorld() { return toBox(safeArea().bannerWorld); }

const DragScroll* scrollAbove(const engine::GameObject& o) {
    for (const engine::Transform* p = o.transform().parent(); p; p = p->parent())
        if (auto* s = p->gameObject().getComponent<DragScroll>()) return s;
    return nullptr;
}

// A button on a scrolled list may start below the screen; it is clear when some scroll
// position shows it whole between the banner and the top of the list.
bool reachableAboveBanner(const DragScroll& scroll, const Box& b) {
    const auto* viewport = scroll.gameObject().getComponent<engine::RectTransform>();
    const float top = canvasBox(*viewport).y1;
    const float from = std::max(0.0f, bannerCanvas().y1 - b.y0);
    const float to = std::min(scroll.maxScroll(), top - b.y1);
    return from <= to;
}

// Everything in the scene that a player must be able to press and that the banner covers.
std::vector<std::string> coveredAsLoaded(engine::World& w) {
    std::vector<std::string> found;
    const Box strip = bannerWorld();
    for (engine::GameObject* o : w.objects()) {
        if (o->id().empty()) continue;  // made by code, not a scene's layout (the ads' own overlay)
        if (pressable(*o)) {
            const Box b = grabBox(*o);
            if (b.overlaps(strip)) {
                std::ostringstream s;
                s << o->id() << " (" << b << ")";
                found.push_back(s.str());
            }
        }
        if (o->getComponent<engine::Button>() && o->getComponent<engine::RectTransform>()) {
            const Box b = buttonBox(*o);
            if (!b.overlaps(bannerCanvas())) continue;
            if (const DragScroll* scroll = scrollAbove(*o); scroll && reachableAboveBanner(*scroll, b)) continue;
            std::ostringstream s;
            s << o->id() << " (canvas " << b << ")";
            found.push_back(s.str());
        }
    }
    return found;
}

// ---- as loaded ----------------------------------------------------------------------------------------

class BannerClearAsLoaded : public ::testing::TestWithParam<std::string> {};

TEST_P(BannerClearAsLoaded, NothingToPressLiesUnderTheBanner) {
    LevelRun run(GetParam(), level_test::shippedBuild());
    ASSERT_FALSE(bannerWorld().empty()) << "a 9:16 screen has no bar for the banner";
    const std::vector<std::string> covered = coveredAsLoaded(run.world());
    EXPECT_TRUE(covered.empty()) << GetParam() << ": under the banner:" << joined(covered);
}

INSTANTIATE_TEST_SUITE_P(Build, BannerClearAsLoaded, ::testing::ValuesIn(playerScenes()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// ---- while playing --------------------------------------------------------------------------------

// Watches every frame for things that can be pressed, lie still and overlap the strip.
class StillUnderBanner {
public:
    static constexpr int kStillFrames = 30;

    void watch(engine::World& w) {
        if (SceneControl::gameStatus) {  // halted: a panel is up and nothing can be pressed
            seen_.clear();
            return;
        }
        if (strip_.empty()) strip_ = bannerWorld();
        const Box& strip = strip_;
        const engine::GameObject* held = w.input().pressedObject();
        std::map<const engine::GameObject*, Seen> next;
        for (engine::GameObject* o : w.objects()) {
            if (o == held || !pressableNow(*o)) continue;
            if (auto* d = o->getComponent<DragControl>(); d && d->held()) continue;
            if (auto* i = o->getComponent<Items>(); i && i->_drag) continue;
            const engine::Vec3 p = o->transform().position();
            Seen s{p, 0};
            if (auto it = seen_.find(o); it != seen_.end() && it->second.at == p) s.frames = it->second.frames + 1;
            next[o] = s;
            if (s.frames < kStillFrames) continue;
            const Box b = grabBox(*o);
            if (!b.overlaps(strip) || reported_.count(o->id())) continue;
            std::ostringstream m;
            m << o->id() << " (" << b << ") at " << w.time().time << " s";
            reported_[o->id()] = m.str();
        }
        seen_ = std::move(next);
    }

    std::vector<std::string> reported() const {
        std::vector<std::string> v;
        for (const auto& [id, m] : reported_) v.push_back(m);
        return v;
    }

private:
    struct Seen {
        engine::Vec3 at;
        int frames;
    };
    Box strip_;
    std::map<const engine::GameObject*, Seen> seen_;
    std::map<std::string, std::string> reported_;
};

class BannerClearInPlay : public ::testing::TestWithParam<std::string> {};

TEST_P(BannerClearInPlay, NothingToPressComesToRestUnderTheBanner) {
    StillUnderBanner watcher;
    LevelRun run(GetParam(), [&watcher](engine::World& w) {
        w.addFrameStartHook([&watcher](engine::World& world) { watcher.watch(world); });
    });
    ASSERT_FALSE(bannerWorld().empty());
    run.playWalkthrough();
    EXPECT_TRUE(run.completed()) << GetParam();
    const std::vector<std::string> covered = watcher.reported();
    EXPECT_TRUE(covered.empty()) << GetParam() << ": at rest under the banner:" << joined(covered);
}

INSTANTIATE_TEST_SUITE_P(Levels, BannerClearInPlay, ::testing::ValuesIn(levelScenes()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// ---- a tool let go where a banner can be ------------------------------------------------------------

struct DropCase {
    const char* name;
    const char* scene;
    const char* upTo;  // the walkthrough's log marker of the step that uses the tool
    const char* tool;
    float x, y;  // where the finger lets it go
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DropInBanner : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropInBanner, TheToolComesOutWholeAndTheNextPressPicksItUp) {
    const DropCase& c = GetParam();
    LevelRun run(c.scene);
    run.playUntil(c.upTo);
    for (int i = 0; i < 300 && !(run.active(c.tool) && run.dragOn(c.tool)); ++i) run.frames(1);
    ASSERT_TRUE(run.active(c.tool) && run.dragOn(c.tool)) << c.tool << " never became usable";
    // Pressed where it rests, carried down into the strip and let go there.
    run.play(nlohmann::json::array({{{"do", "drag"},
                                     {"from", std::string("@") + c.tool},
                                     {"to", nlohmann::json::array({c.x, c.y})},
                                     {"seconds", 0.4}},
                                    {{"do", "wait"}, {"seconds", 0.5}}}));
    engine::GameObject& tool = run.object(c.tool);
    const Box rest = grabBox(tool);
    EXPECT_FALSE(rest.overlaps(bannerWorld())) << rest;
    // Nor under a button: the centre of what can be grabbed takes a press.
    engine::World& w = run.world();
    const engine::Vec2 centre{(rest.x0 + rest.x1) / 2, (rest.y0 + rest.y1) / 2};
    const engine::Vec2 canvas =
        w.ui().screenToCanvas(w.camera().worldToScreen({centre.x, centre.y, 0}), w.camera().screenSize());
    EXPECT_EQ(w.ui().raycast(canvas), nullptr) << centre.x << ", " << centre.y;

    const engine::Vec3 before = tool.transform().position();
    run.play(nlohmann::json::array({{{"do", "press"}, {"at", nlohmann::json::array({centre.x, centre.y})}},
                                    {{"do", "move"}, {"at", nlohmann::json::array({centre.x, centre.y + 1})}},
                                    {{"do", "release"}, {"at", nlohmann::json::array({centre.x, centre.y + 1})}}}));
    EXPECT_NEAR(tool.transform().position().y - before.y, 1, 1e-3f) << "the press picked the tool up";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, DropInBanner,
    ::testing::Values(DropCase{"ToiletSprayBottle", "ToiletClean", "spray cleaner", "liquid", 0, -7.6f},
                      DropCase{"ToiletSprayBottleInTheCornerUnderTheHint", "ToiletClean", "spray cleaner", "liquid",
                               -3.4f, -7.4f},
                      DropCase{"PoolNet", "PoolClean", "Step 1", "net", 1.5f, -7.7f},
                      DropCase{"FloorMop", "FloorClean", "Step 2", "mop", -1, -7.8f},
                      DropCase{"CarpetVacuum", "CarpetClean", "Step 1", "vacuum", 0.5f, -7.5f},
                      DropCase{"LegSpaRazorInTheCornerUnderTheSkip", "LegSpa", "Step 2", "razor", 3.4f, -7.4f}),
    [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

// ---- a returning player, the banner drawn -----------------------------------------------------------

// Plays `steps` on the shipped game with the runtime over the sandbox clients (every ad filling)
// as a returning player: a first launch accepts the policy, the second one, played here, has the
// banner up once the app-open ads of the launch are closed. Links are recorded, not opened.
class ReturningWithBanner : public ::testing::Test {
protected:
    engine::ScenarioResult play(const std::string& scene, const nlohmann::json& steps) {
        nlohmann::json all = nlohmann::json::array({
            {{"do", "acceptPrivacyPolicy"}},
            {{"do", "wait"}, {"seconds", 3}},
            {{"do", "relaunch"}},
            // One app-open ad on load; then AdMob's collapsible banner leads, expanded, and the
            // player folds it to its strip as they would.
            {{"do", "closeAd"}, {"within", 4}},
            {{"do", "expectAd"}, {"banner", "CollapsibleBanner"}, {"visible", true}, {"timeout", 8}},
            {{"do", "collapseBanner"}},
        });
        for (const auto& s : steps) all.push_back(s);
        engine::ScenarioOptions options;
        options.world.assetsRoot = std::string(SPOTLESS_ASSETS_DIR);
        options.world.temporaryStore = true;
        options.startScene = scene;
        options.onLaunch = [this](engine::World& w) {
            auto hub = clients::sandbox::SandboxHub::Create(
                w, clients::sandbox::LoadProfile(w.options().assetsRoot, "default"));
            clients::BindClients(hub->Clients());
            w.host().setUrlOpener([this](std::string_view url) {
                opened.emplace_back(url);
                return true;
            });
        };
        runner_ = std::make_unique<engine::ScenarioRunner>(options);
        return runner_->run(engine::ScenarioScript::parse(nlohmann::json{{"steps", all}}, scene + "-returning.json"));
    }
    int bannerClicks() const {
        int n = 0;
        for (const auto& e : runner_->trace())
            n += e.kind == "client_callback" && e.details.value("callback", "") == "onAdClicked";
        return n;
    }

    runtime_testing::RuntimeOnLaunch runtime_;
    std::unique_ptr<engine::ScenarioRunner> runner_;
    std::vector<std::string> opened;
};

TEST_F(ReturningWithBanner, TheMenusCaptionsLieAboveTheBannerAndATapOnOneOpensItsPage) {
    const auto r = play("MainMenu", nlohmann::json::array({{{"do", "tap"}, {"at", "@rateLabel"}},
                                                           {{"do", "tap"}, {"at", "@privacyLabel"}},
                                                           {{"do", "expectAd"}, {"showing", "none"}}}));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("play.google.com"), std::string::npos) << opened[0];
    EXPECT_NE(opened[1].find("privacy"), std::string::npos) << opened[1];
    EXPECT_EQ(bannerClicks(), 0);
}

TEST_F(ReturningWithBanner, ABottleLetGoOnTheBannerComesBackAboveItAndIsPickedUpNotTheBanner) {
    const auto r = play("ToiletClean", nlohmann::json::array({
                                           // Grabbed by its foot, just above the strip.
                                           {{"do", "drag"},
                                            {"from", nlohmann::json::array({0, -6.55})},
                                            {"to", nlohmann::json::array({0.5, -7.5})},
                                            {"seconds", 0.4}},
                                           {{"do", "wait"}, {"seconds", 0.5}},
                                       }));
    ASSERT_TRUE(r.ok) << r.error;
    engine::World& w = runner_->world();
    engine::GameObject* bottle = w.findById("liquid");
    ASSERT_NE(bottle, nullptr);
    const Box rest = grabBox(*bottle);
    EXPECT_FALSE(rest.overlaps(toBox(MonetizationServices::Ads::BannerSafeArea().bannerWorld))) << rest;
    const float footY = rest.y0 + 0.05f, x = (rest.x0 + rest.x1) / 2;
    const float before = bottle->transform().position().y;
    const auto again = runner_->run(engine::ScenarioScript::parse(
        nlohmann::json{{"steps", nlohmann::json::array({{{"do", "drag"},
                                                         {"from", nlohmann::json::array({x, footY})},
                                                         {"to", nlohmann::json::array({x, footY + 2})},
                                                         {"seconds", 0.3}}})}},
        "again.json"));
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_NEAR(bottle->transform().position().y - before, 2, 1e-3f) << "the press at its foot picked it up";
    EXPECT_EQ(bannerClicks(), 0);
}

}  // namespace
