// A sandbox profile is taken whole or refused with one message naming the file and the field: no
// value reaches a client that its reader cannot hold (a wrong type there threw on a client's
// thread and ended the program; a huge error code was an undefined conversion).
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scenario/scenario.hpp"

using nlohmann::json;

namespace {

// The message ParseProfile throws for `text`, or "" when it takes it.
std::string refusal(const std::string& text, const json& base = json::object()) {
    // Only runtime_error counts as a refusal. An exception of another type, such as one from the
    // JSON library, escapes and fails the test, which proves that the parser turns those into its
    // own message.
    try {
        clients::sandbox::ParseProfile(base, text, "p.json");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(SandboxProfileText, TextThatIsNotAProfileIsRefusedNamingTheFileAndPlace) {
    // The reason is a fragment of the expected message, so the wording around it may change
    // freely.
    struct Case {
        std::string text, reason;
    };
    // In order: a number too large for a double, 300 nested arrays that exceed the depth limit,
    // text that stops before its value, and valid JSON whose top level is an array. Where the text
    // can't be read, the message gives a line and column.
    const Case cases[] = {
        {R"({"firebase": {"readyDelay": 1e999}})", "line 1, column"},
        {std::string(300, '[') + std::string(300, ']'), "deeper than"},
        {R"({"firebase": )", "line 1, column"},
        {R"(["firebase"])", "expected an object"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.text);
        // rfind with position 0 matches only at the start, so this is a prefix test. The texts are
        // cut to 40 characters because the nested one is 600 long.
        EXPECT_EQ(message.rfind("sandbox profile p.json", 0), 0u) << c.text.substr(0, 40) << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.text.substr(0, 40) << ": " << message;
    }
}

TEST(SandboxProfileText, AFieldItsClientCannotReadIsRefusedWithTheFieldNamed) {
    struct Case {
        const char* text;
        const char* field;  // "" when the profile is taken
    };
    // The refused rows mix three kinds of mistake: a wrong type, a number out of range and a word
    // outside the known set. Some pair up with a taken row to pin a limit: memoryMB refuses 0 and
    // takes 1, fill refuses 2 and takes 0 and 1. A new range check needs a row on each side of its
    // edge.
    const Case cases[] = {
        {R"({"device": {"network": 5}})", "device.network"},
        {R"({"device": {"network": "4g"}})", "device.network"},
        {R"({"device": {"memoryMB": "lots"}})", "device.memoryMB"},
        {R"({"device": {"memoryMB": 1e12}})", "device.memoryMB"},
        {R"({"device": {"memoryMB": 0}})", "device.memoryMB"},
        {R"({"device": "wifi"})", "device"},
        {R"({"user": {"acceptsPrivacyPolicy": "yes"}})", "user.acceptsPrivacyPolicy"},
        {R"({"firebase": {"dependencies": 1}})", "firebase.dependencies"},
        {R"({"firebase": {"readyDelay": "slow"}})", "firebase.readyDelay"},
        {R"({"firebase": {"readyDelay": -1}})", "firebase.readyDelay"},
        {R"({"remoteConfig": {"fetch": true}})", "remoteConfig.fetch"},
        {R"({"remoteConfig": {"fetchDelay": 1e9}})", "remoteConfig.fetchDelay"},
        {R"({"remoteConfig": {"fetchTimeBase": -1}})", "remoteConfig.fetchTimeBase"},
        {R"({"remoteConfig": {"fetchTimeBase": 1e300}})", "remoteConfig.fetchTimeBase"},
        {R"({"remoteConfig": {"values": [1]}})", "remoteConfig.values"},
        {R"({"adjust": {"attribution": {"network": 5}}})", "adjust.attribution.network"},
        {R"({"consent": {"formRequired": "yes"}})", "consent.formRequired"},
        {R"({"consent": {"answer": 0}})", "consent.answer"},
        {R"({"consent": {"purposes": "abc"}})", "consent.purposes"},
        {R"({"consent": {"geography": "mars"}})", "consent.geography"},
        {R"({"review": {"launch": 1}})", "review.launch"},
        {R"({"max": {"start": "later"}})", "max.start"},
        {R"({"max": {"interstitial": {"errorCode": 1e300}}})", "max.interstitial.errorCode"},
        {R"({"max": {"banner": {"fill": 2}}})", "max.banner.fill"},
        {R"({"admob": {"rewarded": {"revenue": -1}}})", "admob.rewarded.revenue"},
        {R"({"admob": {"banner": {"collapsible": "no"}}})", "admob.banner.collapsible"},
        {R"({"admob": {"networkName": 7}})", "admob.networkName"},
        {R"({"ads": {"autoClose": "soon"}})", "ads.autoClose"},
        {R"({"errors": ["ump.RequestConsentInfoUpdate"]})", "errors"},
        // Taken: the edges of each range, null for "not set", fields the clients do not read.
        {R"({"device": {"network": "real", "memoryMB": 1}, "max": {"banner": {"fill": 0}, "mrec": {"fill": 1}}})", ""},
        {R"({"ads": {"autoClose": null, "countdown": 0}, "firebase": {"readyDelay": 86400}})", ""},
        {R"({"remoteConfig": {"fetchTimeBase": 0, "values": {"n": 1, "o": {"a": [1]}}}, "notes": "x"})", ""},
        {R"({"consent": {"answer": "custom", "purposes": "10100000001"}, "errors": {"ump.X": {"code": 1}}})", ""},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.text);
        // An empty field marks a profile that must be taken. The search below would make no sense
        // for it, as there is no message to look in.
        if (!*c.field) {
            EXPECT_EQ(message, "") << c.text;
            continue;
        }
        // The colons on both sides make the path match whole. A message about device.network can't
        // satisfy the row that expects plain device.
        EXPECT_NE(message.find(std::string("p.json: ") + c.field + ": "), std::string::npos)
            << c.text << " gave \"" << message << "\"";
    }
}

TEST(SandboxProfileText, TheMergedProfileIsCheckedSoABadShippedDefaultIsNamedToo) {
    // The fault sits in the base, while the first patch touches only review.delay. Checking the
    // patch alone would let it through.
    const json base = {{"consent", {{"formRequired", "sometimes"}}}};
    EXPECT_NE(refusal(R"({"review": {"delay": 1}})", base).find("consent.formRequired"), std::string::npos);
    // A patch may mend the default by setting the field.
    EXPECT_EQ(refusal(R"({"consent": {"formRequired": true}})", base), "");
}

TEST(SandboxProfileHub, AHubRefusesAProfileItsClientsCannotRead) {
    engine::setLogToStderr(false);
    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    try {
        // The check runs in Create itself, so a caller that builds its profile in code, without
        // ParseProfile, gets the same refusal.
        clients::sandbox::SandboxHub::Create(world, {{"device", {{"network", 5}}}});
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below can't swallow it.
        FAIL() << "a hub must not run on a profile its clients cannot read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("device.network"), std::string::npos) << e.what();
    }
}

TEST(SandboxProfileHub, TheSandboxStepRefusesAPatchThatWouldBreakTheProfileAndKeepsIt) {
    engine::setLogToStderr(false);
    // The script below uses the "sandbox" step, which has to be registered before the runner meets
    // it.
    clients::sandbox::RegisterSandboxStep();
    engine::ScenarioOptions options;
    options.world.temporaryStore = true;
    // Declared outside the launch callback so that the hub, and with it the profile, can still be
    // read after the run.
    std::shared_ptr<clients::sandbox::SandboxHub> hub;
    // The runner supplies the world, so the hub can be created only once this callback is given
    // it.
    options.onLaunch = [&](engine::World& w) {
        hub = clients::sandbox::SandboxHub::Create(w, {{"consent", {{"formRequired", true}}}});
        clients::BindClients(hub->Clients());
    };
    engine::ScenarioRunner runner(options);
    auto r = runner.run(engine::ScenarioScript::parseText(
        R"({"steps": [{"do": "sandbox", "set": {"consent": {"formRequired": "yes"}}}]})"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("consent.formRequired"), std::string::npos) << r.error;
    // Stops here if the launch callback never ran, before the pointer is used.
    ASSERT_TRUE(hub);
    // The refused patch left no trace: the value is still the boolean from launch, not the string.
    EXPECT_EQ(hub->profile()["consent"]["formRequired"], true);
    // This test has no fixture whose destructor would unbind the clients, so it does so itself to
    // leave none bound for the next test.
    clients::UnbindClients();
}

}  // namespace
