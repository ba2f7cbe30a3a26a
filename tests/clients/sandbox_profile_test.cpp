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
#include "engine/scenario/scenario.hpp"
#include "engine/world/world.hpp"

using nlohmann::json;

namespace {

// The message ParseProfile throws for `text`, or "" when it takes it.
std::string refusal(const std::string& text, const json& base = json::object()) {
    // Only std::runtime_error is turned into text. The JSON library's own exceptions do not derive
    // from it, so one that got through ParseProfile untranslated would fail the test instead of
    // passing as a refusal.
    try {
        clients::sandbox::ParseProfile(base, text, "p.json");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(SandboxProfileText, TextThatIsNotAProfileIsRefusedNamingTheFileAndPlace) {
    struct Case {
        std::string text, reason;
    };
    // In order: a number too large for a double, 300 nested arrays, text that breaks off, and
    // valid JSON whose top level is not an object. The first and third must also give the place in
    // the text.
    const Case cases[] = {
        {R"({"firebase": {"readyDelay": 1e999}})", "line 1, column"},
        {std::string(300, '[') + std::string(300, ']'), "deeper than"},
        {R"({"firebase": )", "line 1, column"},
        {R"(["firebase"])", "expected an object"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.text);
        // The prefix must stand at position 0. Only the first 40 characters of the text are
        // printed on failure, as the nested case is 600 long.
        EXPECT_EQ(message.rfind("sandbox profile p.json", 0), 0u) << c.text.substr(0, 40) << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.text.substr(0, 40) << ": " << message;
    }
}

// Each refused row breaks one field by its type, its range or a word that is not known. The error
// must give the full dotted path, down to the innermost field.
TEST(SandboxProfileText, AFieldItsClientCannotReadIsRefusedWithTheFieldNamed) {
    struct Case {
        const char* text;
        const char* field;  // "" when the profile is taken
    };
    // Refused and taken rows together mark the ranges: a fill of 0 or 1 is taken and 2 refused,
    // memoryMB is taken at 1 and refused at 0 and 1e12, and readyDelay is taken at 86400 and
    // refused at -1. A change to a limit in the reader has to be matched here.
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
        {R"({"remoteConfig": {"fetchTimeBase": 0, "values": {"n": 1, "o": {"a": [1]}}}, "comment": "x"})", ""},
        {R"({"consent": {"answer": "custom", "purposes": "10100000001"},
             "errors": {"ump.RequestConsentInfoUpdate": {"code": 1}}})",
         ""},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.text);
        // An empty field name marks a row that must be taken, so no message at all may come back.
        if (!*c.field) {
            EXPECT_EQ(message, "") << c.text;
            continue;
        }
        // The colons on both sides keep a longer path from matching a shorter one: a complaint
        // about "device.network" would not satisfy the row that expects "device".
        EXPECT_NE(message.find(std::string("p.json: ") + c.field + ": "), std::string::npos)
            << c.text << " gave \"" << message << "\"";
    }
}

// A misspelt name used to be taken and ignored, so the profile quietly played something else.
TEST(SandboxProfileText, ANameTheClientsDoNotReadIsRefusedWithTheNameAndTheKnownOnes) {
    struct Case {
        const char* text;
        const char* message;  // after "sandbox profile p.json: "
    };
    // Messages are compared whole, including the order of the known names. Adding, renaming or
    // moving a field in the reader's tables therefore means changing the text here. In the errors
    // section the dot belongs to the key: "ump.RequestConsentUpdate" is one name and not a section
    // with a field.
    const Case cases[] = {
        {R"({"devise": {"network": "none"}})",
         "devise: unknown section (known: comment, device, user, firebase, remoteConfig, adjust, consent, review, "
         "max, admob, ads, errors)"},
        {R"({"device": {"netwrok": "none"}})", "device.netwrok: unknown field (known: network, memoryMB)"},
        {R"({"user": {"acceptPrivacyPolicy": true}})",
         "user.acceptPrivacyPolicy: unknown field (known: acceptsPrivacyPolicy)"},
        {R"({"remoteConfig": {"fetchDelays": 1}})",
         "remoteConfig.fetchDelays: unknown field (known: setDefaultsDelay, fetchDelay, activateDelay, fetch, values, "
         "fetchTimeBase)"},
        {R"({"consent": {"geo": "eea"}})",
         "consent.geo: unknown field (known: geography, formRequired, answer, purposes, updateDelay, formDelay, "
         "answerDelay)"},
        {R"({"review": {"delays": 1}})", "review.delays: unknown field (known: request, launch, delay)"},
        {R"({"ads": {"countDown": 1}})",
         "ads.countDown: unknown field (known: countdown, rewardedCountdown, autoClose)"},
        {R"({"max": {"intersitial": {"fill": 0}}})",
         "max.intersitial: unknown field (known: start, startDelay, networkName, interstitial, rewarded, appOpen, "
         "banner, mrec)"},
        {R"({"admob": {"banner": {"fil": 0}}})",
         "admob.banner.fil: unknown field (known: fill, latency, revenue, errorCode, errorMessage, showError, refresh, "
         "collapsible)"},
        {R"({"adjust": {"attribution": {"tracker": "t"}}})",
         "adjust.attribution.tracker: unknown field (known: trackerToken, trackerName, network, campaign, adgroup, "
         "creative, clickLabel)"},
        {R"({"errors": {"ump.RequestConsentUpdate": "offline"}})",
         "errors.ump.RequestConsentUpdate: unknown call (known: remoteconfig.SetDefaults, appmetrica.ReportEvent, "
         "appmetrica.ReportAdRevenue, appmetrica.ReportExternalAttribution, appmetrica.ReportUnhandledException, "
         "ump.RequestConsentInfoUpdate, ump.LoadAndShowConsentFormIfRequired)"},
        {R"({"comment": 3})", "comment: expected text"},
    };
    // Equality, not a search, so that stray text before or after the message fails too.
    for (const auto& c : cases) EXPECT_EQ(refusal(c.text), std::string("sandbox profile p.json: ") + c.message);
    // Every name of the tables is taken, with every call `errors` can refuse.
    EXPECT_EQ(refusal(R"({"comment": "all of it", "user": {"acceptsPrivacyPolicy": true},
        "adjust": {"attribution": {"trackerToken": "a", "trackerName": "b", "network": "c", "campaign": "d",
                                   "adgroup": "e", "creative": "f", "clickLabel": "g"}},
        "max": {"mrec": {"fill": 1, "latency": 1, "revenue": 0, "errorCode": 2, "errorMessage": "m", "showError": "s",
                         "refresh": 5, "collapsible": false}},
        "errors": {"remoteconfig.SetDefaults": "a", "appmetrica.ReportEvent": "b", "appmetrica.ReportAdRevenue": "c",
                   "appmetrica.ReportExternalAttribution": "d", "appmetrica.ReportUnhandledException": "e",
                   "ump.RequestConsentInfoUpdate": "f", "ump.LoadAndShowConsentFormIfRequired": "g"}})"),
              "");
}

TEST(SandboxProfileText, TheMergedProfileIsCheckedSoABadShippedDefaultIsNamedToo) {
    // The fault sits in the base, while the text laid over it touches another section and is
    // correct in itself. The refusal can only come from a check made after the merge, and the
    // second expectation passes for the same reason: the bad value has been replaced by then.
    const json base = {{"consent", {{"formRequired", "sometimes"}}}};
    EXPECT_NE(refusal(R"({"review": {"delay": 1}})", base).find("consent.formRequired"), std::string::npos);
    // A patch may mend the default by setting the field.
    EXPECT_EQ(refusal(R"({"consent": {"formRequired": true}})", base), "");
}

// Here the profile goes to the hub as a JSON value and does not pass through ParseProfile, so
// Create has to make the same check itself and throw before it returns a hub.
TEST(SandboxProfileHub, AHubRefusesAProfileItsClientsCannotRead) {
    engine::setLogToStderr(false);
    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    const std::pair<json, const char*> cases[] = {
        {{{"device", {{"network", 5}}}}, "device.network"},
        // A profile handed over whole keeps its nulls; the Adjust client would read this one as text.
        {{{"adjust", {{"attribution", {{"network", nullptr}}}}}}, "adjust.attribution.network"},
        {{{"devices", json::object()}}, "devices: unknown section"},
    };
    for (const auto& [profile, field] : cases) {
        try {
            clients::sandbox::SandboxHub::Create(world, profile);
            // Unlike FAIL, this records the failure and goes on, so the remaining profiles are
            // still tried.
            ADD_FAILURE() << "a hub must not run on a profile its clients cannot read: " << profile.dump();
        } catch (const std::runtime_error& e) {
            // Only the field or section is looked for, so the wording around it can change freely.
            EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
        }
    }
}

// The patch is well formed as a script, so parsing accepts it and the refusal comes when the step
// runs: the run ends with ok false and the field's path in its error. The profile in use must be
// left as it was, with no part of the patch applied.
TEST(SandboxProfileHub, TheSandboxStepRefusesAPatchThatWouldBreakTheProfileAndKeepsIt) {
    engine::setLogToStderr(false);
    clients::sandbox::RegisterSandboxStep();
    engine::ScenarioOptions options;
    options.world.temporaryStore = true;
    std::shared_ptr<clients::sandbox::SandboxHub> hub;
    options.onLaunch = [&](engine::World& w) {
        // The starting value is true and the patch says "yes", so a patch that had been merged
        // before its check would show in the last comparison.
        hub = clients::sandbox::SandboxHub::Create(w, {{"consent", {{"formRequired", true}}}});
        clients::BindClients(hub->Clients());
    };
    engine::ScenarioRunner runner(options);
    auto r = runner.run(engine::ScenarioScript::parseText(
        R"({"steps": [{"do": "sandbox", "set": {"consent": {"formRequired": "yes"}}}]})"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("consent.formRequired"), std::string::npos) << r.error;
    // The hub is made in the launch callback. If the run failed before that, the next line would
    // read through a null pointer.
    ASSERT_TRUE(hub);
    EXPECT_EQ(hub->profile()["consent"]["formRequired"], true);
    clients::UnbindClients();
}

}  // namespace
