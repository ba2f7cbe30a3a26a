/*
 * Drives the stored log switch from three sides: the constants that read and set it, the toasts
 * that announce it, and the hidden button that sets it after repeated presses. Input is fed to the
 * world and frames are stepped, then the outcome is read back from the store and from the trace,
 * where toasts and Java calls leave entries. The persistence case opens two worlds on one folder
 * in turn, while the fixture cases run on a temporary store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/gui.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/camera.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/utilities/mobile_toast.hpp"
#include "monetization/utilities/monetization_constants.hpp"
#include "monetization/utilities/monetization_debugger.hpp"
#include "runtime_fixture.hpp"
#include "testing/temp_dir.hpp"

using Monetization::Runtime::Utilities::MobileToast;
using Monetization::Runtime::Utilities::MonetizationConstants;
using Monetization::Runtime::Utilities::MonetizationDebugger;

namespace {

class LogSwitchTest : public runtime_testing::RuntimeTest {
protected:
    // A press and release over a screen point: the button reports on the release frame.
    void tap(engine::Vec2 at) {
        // Press and release each get a frame of their own, so one tap costs two frames, or 1/30 s,
        // of the button's lifetime.
        world.input().feedPointer(true, at);
        world.step(1.0 / 60.0);
        world.input().feedPointer(false, at);
        world.step(1.0 / 60.0);
    }
    std::vector<std::string> toasts() { return linesOf("toast", "text"); }
};

TEST_F(LogSwitchTest, UseLogsIsTrueOnlyForAStoredOne) {
    EXPECT_FALSE(MonetizationConstants::UseLogs()) << "absent";
    for (const auto& [stored, expected] :
         std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {2, false}, {-1, false}}) {
        // The value 2 separates a test for equality with one from a test for non-zero or positive,
        // both of which would answer true here.
        world.store().setInt("UseLogs", stored);
        EXPECT_EQ(MonetizationConstants::UseLogs(), expected) << stored;
    }
    world.store().setString("UseLogs", "1");
    EXPECT_FALSE(MonetizationConstants::UseLogs()) << "a text entry is not the int 1";
}

TEST(LogSwitchPersistenceTest, EnableLogsShowsTheShortToastAndPersistsAcrossLaunches) {
    engine::setLogToStderr(false);
    testing_support::TempDir dir;
    {
        // The inner scope destroys this world before the second opens the same folder, so the
        // switch can reach the second one only through what was saved there.
        engine::World first{engine::WorldOptions{.dataDir = dir.path().string()}};
        engine::setLogToStderr(false);
        EXPECT_FALSE(MonetizationConstants::UseLogs());
        MonetizationConstants::EnableLogs();
        const auto shown = first.trace().ofKind("toast");
        // Stops the test here on a wrong count, because the next lines index the first entry.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].details.at("text"), "Logs Enabled");
        EXPECT_FALSE(shown[0].details.at("long").get<bool>());
        EXPECT_EQ(first.store().getInt("UseLogs"), 1);
    }
    engine::World second{engine::WorldOptions{.dataDir = dir.path().string()}};
    EXPECT_TRUE(MonetizationConstants::UseLogs());
}

TEST_F(LogSwitchTest, ToastsGoThroughTheBridgeWithTheRequestedLength) {
    MobileToast::Show("Video Ad not Available!", false);
    MobileToast::Show("Sorry, No Internet Connection!", true);
    std::vector<std::string> calls;
    // Keeps only the Toast class, so other bridge calls in the trace cannot disturb the expected
    // makeText, show pairs.
    for (const auto& e : world.trace().ofKind("java"))
        if (e.details.at("class") == "android.widget.Toast") calls.push_back(e.details.at("method"));
    EXPECT_EQ(calls, (std::vector<std::string>{"makeText", "show", "makeText", "show"}));
    const auto shown = world.trace().ofKind("toast");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].details.at("long").get<bool>());
    EXPECT_TRUE(shown[1].details.at("long").get<bool>());
    EXPECT_EQ(shown[1].details.at("text"), "Sorry, No Internet Connection!");
}

TEST_F(LogSwitchTest, TheButtonCoversTheBottomRightCornerOfTheScreen) {
    MonetizationDebugger d;
    const engine::Vec2 s = world.camera().screenSize();
    // Position and size add up to the screen edges: 0.8 + 0.2 of the width and 0.75 + 0.25 of the
    // height.
    EXPECT_FLOAT_EQ(d.bottomRight.x, 0.8f * s.x);
    EXPECT_FLOAT_EQ(d.bottomRight.y, 0.75f * s.y);
    EXPECT_FLOAT_EQ(d.bottomRight.w, 0.2f * s.x);
    EXPECT_FLOAT_EQ(d.bottomRight.h, 0.25f * s.y);
    EXPECT_EQ(d.transparent.a, 0.0f);
}

TEST_F(LogSwitchTest, TheFifthHiddenPressEnablesLogsTheSixthDoesNothingAndTheButtonGoesAfterTenSeconds) {
    auto* obj = world.createObject("Debugger");
    auto* d = obj->addComponent<MonetizationDebugger>();
    const engine::Vec2 s = world.camera().screenSize();
    // At 0.9 of both axes the point lies inside the button, which spans 0.8 to 1.0 across and 0.75
    // to 1.0 down.
    const engine::Vec2 corner{0.9f * s.x, 0.9f * s.y};

    tap({0.1f * s.x, 0.1f * s.y});  // elsewhere: not counted
    EXPECT_EQ(d->logsCount, 0);

    // Four presses stay one short of the threshold, so neither the toast nor the stored switch may
    // appear yet.
    for (int i = 0; i < 4; ++i) tap(corner);
    EXPECT_EQ(d->logsCount, 4);
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(MonetizationConstants::UseLogs());

    tap(corner);
    EXPECT_EQ(d->logsCount, 5);
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Logs Enabled"}));
    EXPECT_TRUE(MonetizationConstants::UseLogs());

    tap(corner);
    EXPECT_EQ(toasts().size(), 1u) << "the sixth press must not enable again";

    // The ref is taken while the object lives; afterwards obj and d may dangle, whereas resolving
    // the ref gives null. Seven taps used 14 frames, so 600 more bring the age to 614 / 60, about
    // 10.2 s, just past the limit.
    const auto ref = obj->ref();
    for (int i = 0; i < 600; ++i) world.step(1.0 / 60.0);
    EXPECT_EQ(world.resolve(ref), nullptr) << "the button lives for 10 s";
}

TEST_F(LogSwitchTest, TheDebuggerIsRegisteredForScenes) {
    // Creation by name depends on this registration, and the cast below proves that the name leads
    // to the right class and not just to some component.
    Monetization::Runtime::registerRuntimeTypes();
    auto c = engine::TypeRegistry::instance().create("MonetizationDebugger");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<MonetizationDebugger*>(c.get()), nullptr);
    EXPECT_NE(engine::TypeRegistry::instance().create("EventSystemEnabler"), nullptr);
}

}  // namespace
