// The window's mouse on a sandbox rewarded ad: the time-out review's ad is watched to the end and
// closed with a click on its close button, through the window's own input mapping, and the level
// gets its extra minute.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "backends/common/letterbox.hpp"
#include "backends/sdl/input_source.hpp"
#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/process.hpp"
#include "engine/input/ui.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/sample.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"
#include "runtime_on_launch.hpp"

namespace {

SDL_Event mouseButton(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.x = x;
    e.button.y = y;
    return e;
}

class WindowAdsTest : public ::testing::Test {
protected:
    runtime_testing::RuntimeOnLaunch runtime_;
    // The window pixel at the centre of an interface object (a 540x960 window, no bars).
    static SDL_Point pixelOf(engine::World& w, const char* name) {
        for (auto* o : w.objects())
            if (o && o->name() == name && o->activeInHierarchy())
                if (auto* rt = o->getComponent<engine::RectTransform>()) {
                    const engine::Rect r = rt->canvasRect();
                    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
                    return {static_cast<int>(cx / engine::Canvas::kReferenceWidth * 540),
                            static_cast<int>((1 - cy / engine::Canvas::kReferenceHeight) * 960)};
                }
        ADD_FAILURE() << "no active " << name;
        return {0, 0};
    }
};

TEST_F(WindowAdsTest, ClosingTheWatchedRewardedAdWithTheMouseGivesTheExtraMinute) {
    engine::ScenarioOptions options;
    options.world.assetsRoot = std::string(SPOTLESS_ASSETS_DIR);
    options.world.temporaryStore = true;
    options.onLaunch = [](engine::World& w) {
        auto hub =
            clients::sandbox::SandboxHub::Create(w, clients::sandbox::LoadProfile(w.options().assetsRoot, "default"));
        clients::BindClients(hub->Clients());
    };
    engine::ScenarioRunner runner(options);
    const auto script = engine::ScenarioScript::parseText(R"({"scene": "ToiletClean", "steps": [
        {"do": "acceptPrivacyPolicy"},
        {"do": "waitUntil", "trace": "client_callback", "with": {"client": "max", "callback": "onAdLoaded", "format": "REWARDED"}, "timeout": 6},
        {"do": "waitUntil", "active": "@ui/timeReview", "timeout": 300},
        {"do": "tap", "at": "@ui/extraTimeButton"},
        {"do": "expectAd", "showing": "Rewarded", "timeout": 1},
        {"do": "wait", "seconds": 6}]})");
    const auto result = runner.run(script);
    ASSERT_TRUE(result.ok) << result.error;
    engine::World& w = runner.world();
    auto hub = clients::sandbox::SandboxHub::Current();
    ASSERT_TRUE(hub);
    ASSERT_TRUE(hub->adScreen().fullScreen());
    ASSERT_TRUE(hub->adScreen().fullScreen()->rewardEarned);

    backends::sdl::InputSource input;
    input.setLayout(backends::Letterbox::fit(540, 960), 1, 1, 540, 960);
    auto step = [&] { w.step(1.0 / 60); };
    // A click on the review's button behind the ad does nothing: the ad takes it.
    const SDL_Point behind = {270, 700};
    input.handle(mouseButton(true, behind.x, behind.y), w);
    step();
    input.handle(mouseButton(false, behind.x, behind.y), w);
    step();
    ASSERT_TRUE(hub->adScreen().fullScreen());

    const SDL_Point close = pixelOf(w, "Close");
    input.handle(mouseButton(true, close.x, close.y), w);
    step();
    input.handle(mouseButton(false, close.x, close.y), w);
    for (int i = 0; i < 10; ++i) step();
    EXPECT_FALSE(hub->adScreen().fullScreen());
    engine::GameObject* review = w.findById("ui/timeReview");
    if (!review) review = w.findById("timeReview");
    ASSERT_TRUE(review);
    EXPECT_FALSE(review->activeInHierarchy());
    // The minute runs: the review comes back only after it.
    for (int i = 0; i < 55 * 60; ++i) step();
    EXPECT_FALSE(review->activeInHierarchy());
    for (int i = 0; i < 6 * 60; ++i) step();
    EXPECT_TRUE(review->activeInHierarchy());
}

}  // namespace
