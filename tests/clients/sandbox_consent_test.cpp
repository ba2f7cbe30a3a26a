// The sandbox messaging-platform and review clients: answers from their own threads after the
// profile's latency, the form and its answers in the device's shared preferences, a returning
// user, and the review's outcomes.
#include "clients/sandbox/sandbox_consent.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "clients/sandbox/client_thread.hpp"
#include "engine/platform/store.hpp"
#include "sandbox_fixture.hpp"

using nlohmann::json;

namespace {

// Each test calls bind() before anything else, since hub is null until then. Time moves only
// through seconds() and frames(), so a request stays unanswered until the test steps the world.
class SandboxConsentTest : public sandbox_testing::SandboxTest {
protected:
    // Requests an update; answers whether it succeeded, once handed over.
    std::optional<bool> update(clients::ump::ConsentRequestParameters p = {}) {
        // Stays empty when neither callback has run in the 30 frames below. Comparing the result
        // with true or false then fails too, so a missing answer can't pass for a refusal.
        std::optional<bool> ok;
        hub->consent().RequestConsentInfoUpdate(
            p, [&] { ok = true; }, [&](const clients::ump::FormError&) { ok = false; });
        seconds(0.5);
        return ok;
    }
};

TEST_F(SandboxConsentTest, TheUpdateAnswersOnTheConsentThreadAfterItsDelay) {
    bind({{"consent", {{"updateDelay", 0.5}}}});
    std::string thread;
    // Set after the name is written and read before it, so the atomic flag also orders the access
    // to the plain string between the two threads.
    std::atomic<bool> done{false};
    hub->consent().RequestConsentInfoUpdate(
        {},
        [&] {
            thread = clients::sandbox::currentThreadName();
            done = true;
        },
        nullptr);
    // 0.45 s is 27 frames, just short of the 0.5 s delay. The 6 frames after it reach 0.55 s, so
    // the pair brackets the moment of the answer.
    seconds(0.45);
    EXPECT_FALSE(done);
    seconds(0.1);
    ASSERT_TRUE(done);
    EXPECT_EQ(thread, "ump thread");
    EXPECT_TRUE(hub->consent().CanRequestAds()) << "outside the area no form is needed";
}

TEST_F(SandboxConsentTest, InTheAreaTheFormIsRequiredAndItsAnswerGoesToTheSharedPreferences) {
    bind({{"consent", {{"geography", "eea"}}}});
    ASSERT_EQ(update(), true);
    EXPECT_FALSE(hub->consent().CanRequestAds());
    EXPECT_EQ(hub->consent().GetConsentStatus(), clients::ump::ConsentStatus::REQUIRED);
    // The outer optional tells whether the listener ran, the inner one carries its error. A clean
    // dismissal is therefore a set outer value holding an empty inner one.
    std::optional<std::optional<clients::ump::FormError>> dismissed;
    hub->consent().LoadAndShowConsentFormIfRequired([&](const auto& e) { dismissed = e; });
    EXPECT_FALSE(hub->consent().Answer("acceptAll")) << "no form is up yet";
    seconds(0.5);
    ASSERT_TRUE(hub->consent().formShown());
    EXPECT_FALSE(world.applicationFocused());
    // A refused answer leaves the form up: the valid text on the next line is still accepted.
    EXPECT_FALSE(hub->consent().Answer("custom", "12")) << "not a purposes text";
    ASSERT_TRUE(hub->consent().Answer("custom", "1111000011"));
    EXPECT_TRUE(world.applicationFocused());
    EXPECT_FALSE(dismissed.has_value()) << "the listener runs on the client's thread, at the next hand-over";
    seconds(0.1);
    ASSERT_TRUE(dismissed.has_value());
    EXPECT_FALSE(dismissed->has_value());
    EXPECT_EQ(world.sharedPreferences().getString("IABTCF_PurposeConsents"), "1111000011");
    EXPECT_EQ(world.sharedPreferences().getInt("IABTCF_gdprApplies"), 1);
    EXPECT_FALSE(world.store().hasKey("IABTCF_PurposeConsents")) << "the device's store, not the game's";
    EXPECT_TRUE(hub->consent().CanRequestAds());
}

TEST_F(SandboxConsentTest, AReturningUserNeedsNoForm) {
    bind({{"consent", {{"geography", "eea"}}}});
    // The stored status has to be in place before the update, which takes it up and reports
    // OBTAINED although the region alone would ask for a form.
    world.sharedPreferences().setInt(clients::sandbox::SandboxConsent::kStatusKey, 3);
    ASSERT_EQ(update(), true);
    EXPECT_TRUE(hub->consent().CanRequestAds());
    EXPECT_EQ(hub->consent().GetConsentStatus(), clients::ump::ConsentStatus::OBTAINED);
}

TEST_F(SandboxConsentTest, ADebugGeographyOverridesTheRegion) {
    bind({{"consent", {{"geography", "other"}}}});
    clients::ump::ConsentRequestParameters p;
    // The profile's region "other" needs no form, so REQUIRED below can only come from these debug
    // settings.
    p.DebugSettings = clients::ump::ConsentDebugSettings{clients::ump::DebugGeography::DEBUG_GEOGRAPHY_EEA, {"X"}};
    ASSERT_EQ(update(p), true);
    EXPECT_EQ(hub->consent().GetConsentStatus(), clients::ump::ConsentStatus::REQUIRED);
    EXPECT_EQ(hub->consent().GetPrivacyOptionsRequirementStatus(),
              clients::ump::PrivacyOptionsRequirementStatus::REQUIRED);
}

TEST_F(SandboxConsentTest, AnInjectedErrorFailsTheUpdate) {
    // Errors are keyed by client and method name, and the text becomes the failure of that call.
    bind({{"errors", {{"ump.RequestConsentInfoUpdate", "no network"}}}});
    EXPECT_EQ(update(), false);
    // A failed update leaves the requirement undecided rather than falling back to a yes or no.
    EXPECT_EQ(hub->consent().GetPrivacyOptionsRequirementStatus(),
              clients::ump::PrivacyOptionsRequirementStatus::UNKNOWN);
}

TEST_F(SandboxConsentTest, TheProfileCanAnswerTheFormByItself) {
    bind({{"consent", {{"geography", "eea"}, {"answer", "rejectAll"}, {"answerDelay", 0.5}}}});
    ASSERT_EQ(update(), true);
    bool dismissed = false;
    // Turns true only when the listener runs without an error, so one flag covers both conditions.
    hub->consent().LoadAndShowConsentFormIfRequired([&](const auto& e) { dismissed = !e; });
    // After 36 frames the form is up and still waiting. The next 30 frames cover the 0.5 s answer
    // delay, and no Answer() call is made in this test.
    seconds(0.6);
    EXPECT_TRUE(hub->consent().formShown());
    seconds(0.5);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(world.sharedPreferences().getString("IABTCF_PurposeConsents"), "00000000000");
}

// One row of the outcome table: the profile's review section and what the two calls must then
// give. When requestOk is false the test ends early, so launchOk and shown are not looked at.
struct ReviewCase {
    const char* name;
    json review;
    bool requestOk, launchOk;
    int shown;
};
class SandboxReviewTest : public sandbox_testing::SandboxTest, public ::testing::WithParamInterface<ReviewCase> {};

TEST_P(SandboxReviewTest, RequestThenLaunchCompleteOnTheReviewThread) {
    bind({{"review", GetParam().review}});
    auto request = hub->review().RequestReviewFlow();
    // The call itself never completes the future. It needs the 21 frames stepped below.
    EXPECT_EQ(request.status(), clients::kFutureStatusPending);
    seconds(0.35);
    ASSERT_EQ(request.status(), clients::kFutureStatusComplete);
    EXPECT_EQ(request.error() == 0, GetParam().requestOk);
    // A failed request has no review info to launch with, so result() is dereferenced only past
    // this point.
    if (!GetParam().requestOk) return;
    auto launch = hub->review().LaunchReviewFlow(*request.result());
    seconds(0.35);
    ASSERT_EQ(launch.status(), clients::kFutureStatusComplete);
    EXPECT_EQ(launch.error() == 0, GetParam().launchOk);
    EXPECT_EQ(hub->review().shownCount(), GetParam().shown);
}

// Quota is the subtle row: the launch completes without an error though nothing was shown, so only
// the shown count tells it from Shown.
INSTANTIATE_TEST_SUITE_P(Outcomes, SandboxReviewTest,
                         ::testing::Values(ReviewCase{"Shown", json::object(), true, true, 1},
                                           ReviewCase{"Quota", {{"launch", "quota"}}, true, true, 0},
                                           ReviewCase{"LaunchFails", {{"launch", "failure"}}, true, false, 0},
                                           ReviewCase{"RequestFails", {{"request", "failure"}}, false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SandboxConsentTest, AReviewInfoThatDidNotComeFromARequestFailsTheLaunch) {
    bind();
    // The info is built by hand with no request before it. The launch still completes through its
    // future, with an error instead of an exception.
    auto launch = hub->review().LaunchReviewFlow(clients::review::ReviewInfo{"made-up"});
    seconds(0.35);
    EXPECT_NE(launch.error(), 0);
}

}  // namespace
