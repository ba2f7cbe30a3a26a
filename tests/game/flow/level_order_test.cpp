/*
 * Tests the JSON form of OrderStructure and the way LevelOrder chooses between a remote text, a
 * copy cached in the store and its built-in order. The first part calls toJson and fromJson
 * directly. The second part runs the "Selection" scene in a ScenarioRunner whose launch hook
 * installs a FixedRemote service, then looks at LevelOrder::Instance, the store and the trace. The
 * first text taken is cached and wins on later launches, so what a test expects depends on what
 * the client held at the first launch.
 */
#include "game/flow/level_order.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "monetization/remote/base_remote_config_service.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "session_fixture.hpp"
#include "testing/fixed_remote.hpp"

using nlohmann::json;
namespace rc = Monetization::Runtime::RemoteConfig;

namespace {

// ---- the record ------------------------------------------------------------------------------------

TEST(OrderStructureJson, IsCompactWithItsTwoMembersInOrder) {
    // The exact text matters, because the cached default is compared with kBuiltInText character
    // by character. The parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((OrderStructure{"Default", {0, 1, 2, 3}}.toJson()), R"({"SetCode":"Default","SetSequence":[0,1,2,3]})");
    EXPECT_EQ((OrderStructure{"", {}}.toJson()), R"({"SetCode":"","SetSequence":[]})");
    // A code with a quote stays valid JSON.
    EXPECT_EQ((OrderStructure{R"(a"b)", {1}}.toJson()), R"({"SetCode":"a\"b","SetSequence":[1]})");
}

TEST(OrderStructureJson, ReadsWhatItWritesAndMembersInAnyOrder) {
    // The sequence is not sorted, so the round trip also shows that its order is kept.
    const auto a = OrderStructure::fromJson(OrderStructure{"B", {3, 1, 2, 0}}.toJson());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->SetCode, "B");
    EXPECT_EQ(a->SetSequence, (std::vector<int32_t>{3, 1, 2, 0}));
    // Surrounding spaces and an unknown member are accepted.
    const auto b = OrderStructure::fromJson(R"( {"SetSequence": [2, 0], "SetCode": "C", "extra": 1} )");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->SetCode, "C");
    EXPECT_EQ(b->SetSequence, (std::vector<int32_t>{2, 0}));
}

TEST(OrderStructureJson, RefusesTextsThatAreNotAWholeRecordNamingTheValueAndThePlace) {
    struct Case {
        const char* text;
        const char* why;  // the whole message, or its start when it ends with "..."
    };
    const Case cases[] = {
        // Text that does not parse: the line and column, as for a file.
        {"", "Level_Order: line 1, column 1: ..."},
        {"not json", "Level_Order: line 1, column 2: ..."},
        {"{\"SetCode\":\"A\",\"SetSequence\":[0,1]", "Level_Order: line 1, column 35: ..."},
        {"{\n  \"SetCode\": \"A\",\n  \"SetSequence\": [0, 1,]\n}", "Level_Order: line 3, column 24: ..."},
        {"{\"SetCode\": \"A\", \"SetSequence\": [1e999]}", "Level_Order: line 1, column 34: number overflow ..."},
        // Text that parses but is no record: the member named.
        {"[0,1,2]", "Level_Order: expected an object {\"SetCode\": ..., \"SetSequence\": [...]}, got [0,1,2]"},
        {"\"Default\"", "Level_Order: expected an object ..."},
        {R"({"SetCode":"A"})", "Level_Order: \"SetSequence\" must be an array of integers"},
        {R"({"SetSequence":[0,1]})", "Level_Order: \"SetCode\" must be a string"},
        {R"({"SetCode":7,"SetSequence":[0]})", "Level_Order: \"SetCode\" must be a string"},
        {R"({"SetCode":"A","SetSequence":"0,1"})", "Level_Order: \"SetSequence\" must be an array of integers"},
        {R"({"SetCode":"A","SetSequence":[0,"1"]})", "Level_Order: \"SetSequence\"[1]: expected an integer, got \"1\""},
        {R"({"SetCode":"A","SetSequence":[0.5]})", "Level_Order: \"SetSequence\"[0]: expected an integer, got 0.5"},
        {R"({"SetCode":"A","SetSequence":[0,4294967296]})",
         "Level_Order: \"SetSequence\"[1]: expected an integer from -2147483648 to 2147483647, got 4294967296"},
        {R"({"SetCode":"A","SetSequence":[18446744073709551615]})",
         "Level_Order: \"SetSequence\"[0]: expected an integer from -2147483648 to 2147483647, got "
         "18446744073709551615"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(OrderStructure::fromJson(c.text, &why)) << c.text;
        std::string want = c.why;
        // An expectation ending in dots is cut by those three characters and compared as a prefix,
        // which leaves the parser's own wording out of the test.
        if (want.ends_with("...")) {
            want.resize(want.size() - 3);
            EXPECT_EQ(why.substr(0, want.size()), want) << c.text << " gave " << why;
        } else {
            EXPECT_EQ(why, want) << c.text;
        }
    }
    // The remote key the text came under names it.
    std::string why;
    // The third argument replaces the default "Level_Order" at the start of the message.
    EXPECT_FALSE(OrderStructure::fromJson("{", &why, "Level_Order_B"));
    EXPECT_EQ(why.rfind("Level_Order_B: line 1, column 2: ", 0), 0u) << why;
    // Both ends of the int32_t range are still accepted.
    EXPECT_EQ(OrderStructure::fromJson(R"({"SetCode":"A","SetSequence":[-2147483648,2147483647]})")->SetSequence,
              (std::vector<int32_t>{INT32_MIN, INT32_MAX}));
}

// ---- LevelOrder over the cached remote string ---------------------------------------------------------

using testing_support::FixedRemote;

constexpr const char* kKey = "LevelOrderKey";
// The store key is the remote key with "Remote_" in front.
constexpr const char* kCache = "Remote_LevelOrderKey";
const std::vector<int32_t> kBuiltIn = {0, 1, 2, 3};
const std::string kBuiltInText = R"({"SetCode":"Default","SetSequence":[0,1,2,3]})";
// The built-in order reversed: no position holds the same number in both, so the two cannot be
// mistaken for each other.
const std::string kRemoteText = R"({"SetCode":"SetB","SetSequence":[3,2,1,0]})";

class LevelOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_test::registerAll();
        // This quiets stderr alone; log lines still reach the trace, where the DebugData test
        // looks for them.
        engine::setLogToStderr(false);
    }
    void TearDown() override { engine::setLogToStderr(true); }

    // Every launch opens the level map ("Selection") with a client holding `client` (when not
    // empty) for the order key; `seedCache` is stored before the first launch.
    void launch(const std::string& clientText, const std::string& seedCache = {}) {
        // Kept in a member because the hook below reads it again at each launch, which lets a test
        // change the client's text before relaunch().
        client = clientText;
        auto o = session_test::options("Selection");
        // The flag sits behind a shared_ptr so that copies of the hook share it, and so that the
        // lambda can change it without being mutable.
        o.onLaunch = [this, seedCache, first = std::make_shared<bool>(true)](engine::World& w) {
            std::map<std::string, std::string> texts;
            // An empty text leaves the key out of the map, so the service has no value for it
            // rather than an empty one.
            if (!client.empty()) texts[kKey] = client;
            rc::RemoteConfigManager::UseService(std::make_unique<FixedRemote>(texts));
            // Seeding again on a relaunch would overwrite what LevelOrder had cached in the launch
            // before.
            if (*first && !seedCache.empty()) w.store().setString(kCache, seedCache);
            *first = false;
        };
        runner = std::make_unique<engine::ScenarioRunner>(o);
        runner->launch();
        runner->stepFrames(1);  // start asks once more
    }
    // The store carries over to the new launch, while the hook installs a new service with the
    // current `client`.
    void relaunch() {
        runner->relaunch();
        runner->stepFrames(1);
    }
    LevelOrder& order() {
        LevelOrder* o = LevelOrder::Instance;
        // Throwing makes the test fail with a message instead of dereferencing a null pointer.
        if (!o) throw std::runtime_error("no LevelOrder");
        return *o;
    }
    // The parameters of the analytics events named "Extras", in trace order; the tests expect one
    // when a remote order is taken and none when the built-in order is used.
    std::vector<json> orderEvents() const {
        std::vector<json> out;
        for (const auto& e : runner->trace())
            if (e.kind == "analytics" && e.details.value("event", "") == "Extras") out.push_back(e.details["params"]);
        return out;
    }
    std::string client;
    std::unique_ptr<engine::ScenarioRunner> runner;
};

TEST_F(LevelOrderTest, WithoutRemoteValueTheBuiltInOrderIsUsedAndCached) {
    launch("");
    EXPECT_EQ(order().code, "Default");
    EXPECT_EQ(order().sequence, kBuiltIn);
    EXPECT_EQ(runner->world().store().getString(kCache), kBuiltInText);
    // One write, although start asks for the order a second time: by then the cache holds it.
    EXPECT_EQ(session_test::storeWrites(runner->trace(), kCache), std::vector<json>{kBuiltInText});
    EXPECT_TRUE(orderEvents().empty());
}

TEST_F(LevelOrderTest, ARemoteOrderIsTakenOnceReportedOnceAndKeptOnTheNextLaunch) {
    launch(kRemoteText);
    EXPECT_EQ(order().code, "SetB");
    EXPECT_EQ(order().sequence, (std::vector<int32_t>{3, 2, 1, 0}));
    // The space at the end of "Level_Order " is part of the expected parameter.
    EXPECT_EQ(orderEvents(), std::vector<json>{json::array({"Level_Order ", "SetB"})});

    relaunch();
    EXPECT_EQ(order().code, "SetB");
    EXPECT_EQ(order().sequence, (std::vector<int32_t>{3, 2, 1, 0}));
    // Still one event: an order that comes from the cache is not reported again.
    EXPECT_EQ(orderEvents().size(), 1u);
    EXPECT_EQ(session_test::storeWrites(runner->trace(), kCache), std::vector<json>{kRemoteText});
}

TEST_F(LevelOrderTest, TheFirstOrderTakenStaysEvenWhenARemoteValueArrivesLater) {
    launch("");
    client = kRemoteText;  // the next launch's client holds a remote order; the cached default wins
    relaunch();
    // The first launch cached the default text, and that is found before the client's order is
    // considered.
    EXPECT_EQ(order().code, "Default");
    EXPECT_EQ(order().sequence, kBuiltIn);
    EXPECT_TRUE(orderEvents().empty());
}

// `clientText` is what the remote service holds and `cachedText` is what the store holds before
// the first launch; an empty cached text seeds nothing.
struct InvalidCase {
    std::string name;
    std::string clientText;
    std::string cachedText;
};

class LevelOrderInvalid : public LevelOrderTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(LevelOrderInvalid, AnOrderThatDoesNotParseKeepsTheBuiltInOrderAndSendsNothing) {
    launch(GetParam().clientText, GetParam().cachedText);
    EXPECT_EQ(order().code, "Default");
    EXPECT_EQ(order().sequence, kBuiltIn);
    EXPECT_TRUE(orderEvents().empty());
}

// In CachedNotJson the remote order is valid, but the cached text comes first. As it does not
// parse, the built-in order stays and the remote one is not tried.
INSTANTIATE_TEST_SUITE_P(Texts, LevelOrderInvalid,
                         ::testing::Values(InvalidCase{"RemoteNotJson", "{SetCode: SetB", ""},
                                           InvalidCase{"RemoteMissingSequence", R"({"SetCode":"SetB"})", ""},
                                           InvalidCase{"CachedNotJson", kRemoteText, "[broken"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LevelOrderTest, AnInvalidOrderTakenOnTheFirstLaunchPinsTheBuiltInOrderOnLaterLaunches) {
    launch("{SetCode: SetB");  // the remote value of the first launch does not parse
    // The text is cached as received, even though it does not parse, and this is what blocks the
    // valid order on the later launches.
    EXPECT_EQ(runner->world().store().getString(kCache), "{SetCode: SetB");
    client = kRemoteText;  // a valid remote order is there by the next launch
    relaunch();
    EXPECT_EQ(order().code, "Default");
    EXPECT_EQ(order().sequence, kBuiltIn);
    EXPECT_TRUE(orderEvents().empty());
    relaunch();
    EXPECT_EQ(order().sequence, kBuiltIn);
    // Three launches and a single write: the bad text is neither replaced by the remote order nor
    // by the default.
    EXPECT_EQ(session_test::storeWrites(runner->trace(), kCache), std::vector<json>{"{SetCode: SetB"});
}

TEST_F(LevelOrderTest, DebugDataLogsTheKeyAndTheCurrentOrder) {
    launch("");
    // The search starts at this size, so a similar line logged during the launch cannot satisfy
    // the test.
    const size_t before = runner->trace().size();
    order().DebugData();
    const auto all = runner->trace();
    bool found = false;
    for (size_t i = before; i < all.size(); ++i)
        if (all[i].kind == "log" && all[i].details.value("level", "") == "error" &&
            all[i].details.value("message", "") == "Key :LevelOrderKey\n Data :" + kBuiltInText)
            found = true;
    EXPECT_TRUE(found);
}

}  // namespace
