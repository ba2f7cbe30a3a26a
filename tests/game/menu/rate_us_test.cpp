// The rate-us panel on the main menu and the store review it starts: its schedule of starts, the
// stars, the stored suppression, and the review flow's outcomes.
#include "game/flow/rate_us.hpp"

#include <gtest/gtest.h>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/assets.hpp"
#include "menu_driver.hpp"

using nlohmann::json;

namespace {

// Members are destroyed in reverse order, so the hub goes before the driver whose world it was
// built on. The destructor body runs before either, so the clients are unbound while the hub still
// exists.
class RatePanelTest : public ::testing::Test {
protected:
    RatePanelTest() { menu_test::registerAll(); }
    ~RatePanelTest() override { clients::UnbindClients(); }

    // The order matters: the driver supplies the world, the hub is built on that world, and the
    // clients are bound before the closing frame so that scene code run in that frame finds them.
    // The review argument replaces the whole review section of the default profile, so an empty
    // object drops that section's own settings.
    void open(json store, json review = json::object()) {
        d = std::make_unique<menu_test::Driver>(menu_test::options("MainMenu", {}, std::move(store)));
        json profile = clients::sandbox::LoadProfile(d->world().options().assetsRoot, "default");
        profile["review"] = std::move(review);
        hub = clients::sandbox::SandboxHub::Create(d->world(), profile);
        clients::BindClients(hub->Clients());
        d->frames(1);
    }
    bool panelUp() { return d->obj("ratePanel/rateUs").activeInHierarchy(); }
    // Compares sprite pointers, so a star counts only when its image holds the very asset found
    // under that name. Stars are numbered from 0, so star3 is the fourth.
    int litStars() {
        const engine::Sprite* lit = d->world().assets().sprite("ui_star_full");
        int n = 0;
        for (int i = 0; i < 5; ++i)
            if (d->get<engine::Image>("ratePanel/star" + std::to_string(i)).sprite == lit) ++n;
        return n;
    }
    // Yields entries such as client_call:RequestReviewFlow in trace order. A callback entry has no
    // call field, so its name is taken from the callback field instead.
    std::vector<std::string> reviewCalls() {
        std::vector<std::string> out;
        for (const auto& e : d->runner().trace())
            if ((e.kind == "client_call" || e.kind == "client_callback") && e.details.value("client", "") == "review")
                out.push_back(e.kind + ":" + e.details.value("call", e.details.value("callback", "")));
        return out;
    }
    std::unique_ptr<menu_test::Driver> d;
    std::shared_ptr<clients::sandbox::SandboxHub> hub;
};

// The store is what the launch finds, and rateAfter is the start counter once that launch has
// counted itself or left the counter alone.
struct ScheduleCase {
    const char* name;
    json store;
    bool shown;
    int rateAfter;
};

class RateSchedule : public RatePanelTest, public ::testing::WithParamInterface<ScheduleCase> {};

// With no suppression the counter goes 0 to 1, then 1 to 2, and the third start shows the panel
// and resets it to 0. Under either suppressing key the counter stays at 2 instead of advancing.
TEST_P(RateSchedule, OfferedOnEveryThirdStartWhileNothingSuppressesIt) {
    open(GetParam().store);
    EXPECT_EQ(panelUp(), GetParam().shown);
    EXPECT_EQ(d->world().store().getInt("Rate"), GetParam().rateAfter);
}

INSTANTIATE_TEST_SUITE_P(Starts, RateSchedule,
                         ::testing::Values(ScheduleCase{"First", json::object(), false, 1},
                                           ScheduleCase{"Second", {{"Rate", 1}}, false, 2},
                                           ScheduleCase{"Third", {{"Rate", 2}}, true, 0},
                                           ScheduleCase{"NeverAgain", {{"Rate", 2}, {"CanSHow", 1}}, false, 2},
                                           ScheduleCase{"AlreadyRated", {{"Rate", 2}, {"Rating", 5}}, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored 2 makes this the third start, so the panel is up. It stays up right after the tap,
// which lets the player see the lit stars, and is gone within 30 frames. The further 60 frames
// leave time for both review callbacks.
TEST_F(RatePanelTest, TheFourthStarLightsFourClosesStoresAndStartsTheReview) {
    open({{"Rate", 2}});
    ASSERT_TRUE(panelUp());
    d->tap("ratePanel/star3");
    EXPECT_EQ(litStars(), 4);
    EXPECT_TRUE(panelUp());
    d->frames(30);
    EXPECT_FALSE(panelUp());
    EXPECT_EQ(d->world().store().getInt("CanSHow"), 1);
    d->frames(60);
    EXPECT_EQ(reviewCalls(),
              (std::vector<std::string>{"client_call:RequestReviewFlow", "client_callback:RequestReviewFlow",
                                        "client_call:LaunchReviewFlow", "client_callback:LaunchReviewFlow"}));
    EXPECT_TRUE(menu_test::hasLogLine(d->runner().trace(), "info", "In app Review Successfull!"));
}

// Three stars leave CanSHow unwritten, so this rating does not suppress later offers, and no
// review request is made.
TEST_F(RatePanelTest, TheThirdStarOnlyClosesThePanel) {
    open({{"Rate", 2}});
    d->tap("ratePanel/star2");
    EXPECT_EQ(litStars(), 3);
    d->frames(60);
    EXPECT_FALSE(panelUp());
    EXPECT_FALSE(d->world().store().hasKey("CanSHow"));
    EXPECT_TRUE(reviewCalls().empty());
}

struct ReviewCase {
    const char* name;
    json review;
    std::vector<std::string> calls;
    bool logged;
};

class ReviewOutcome : public RatePanelTest, public ::testing::WithParamInterface<ReviewCase> {};

// The empty store makes this a first start, so the panel stays closed and the calls come from the
// two direct requests alone.
TEST_P(ReviewOutcome, TheFlowLaunchesOnlyAfterARequestAndLogsOnlyASuccess) {
    open(json::object(), GetParam().review);
    InAppReview* review = InAppReview::Instance();
    ASSERT_NE(review, nullptr);
    review->ShowInGameRating();
    review->ShowInGameRating();  // one flow at a time
    d->frames(60);
    std::vector<std::string> calls;
    // The prefix is 12 characters long and ends in a colon, so client_callback entries do not
    // match it and only the outgoing calls are kept.
    for (auto& c : reviewCalls())
        if (c.rfind("client_call:", 0) == 0) calls.push_back(c.substr(12));
    EXPECT_EQ(calls, GetParam().calls);
    EXPECT_EQ(menu_test::hasLogLine(d->runner().trace(), "info", "In app Review Successfull!"), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Flows, ReviewOutcome,
    ::testing::Values(
        ReviewCase{"Shown", json::object(), {"RequestReviewFlow", "LaunchReviewFlow"}, true},
        // The store may show nothing and still answer without an error.
        ReviewCase{"QuotaReached", {{"launch", "quota"}}, {"RequestReviewFlow", "LaunchReviewFlow"}, true},
        ReviewCase{"LaunchFails", {{"launch", "failure"}}, {"RequestReviewFlow", "LaunchReviewFlow"}, false},
        ReviewCase{"RequestFails", {{"request", "failure"}}, {"RequestReviewFlow"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
