/*
 * Follows a log line from the static Message calls to its destination. A tag is put in front of
 * the text and the current logger passes the line on, by default to a Java plugin and, after
 * SetLogger, to the engine console. The checks tell these routes apart by trace kind: "java" for
 * bridge calls, "runtime_log" for the runtime's own lines and "log" for the console. The chosen
 * logger is shared state that a new world resets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine//platform/host.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/java_bridge.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/logger/monetization_logger_editor.hpp"
#include "monetization/logger/tag.hpp"
#include "runtime_fixture.hpp"

using Monetization::Runtime::Logger::FormatLine;
using Monetization::Runtime::Logger::Message;
using Monetization::Runtime::Logger::MonetizationLoggerEditor;
using Monetization::Runtime::Logger::Tag;
using Monetization::Runtime::Logger::TagName;
using Monetization::Runtime::Utilities::Exception;

namespace {

class LoggerTest : public runtime_testing::RuntimeTest {
protected:
    // The Logger plugin calls the bridge recorded, as (method, line).
    std::vector<std::pair<std::string, std::string>> pluginCalls() {
        // Entries keep their trace order, so comparing the whole vector also checks the order of
        // the calls. A plugin call without a first text argument would throw here and fail the
        // test.
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : world.trace().ofKind("java"))
            if (e.details.at("class") == "com.quillmarsh.utils.Logger")
                out.emplace_back(e.details.at("method").get<std::string>(),
                                 e.details.at("args").at(0).get<std::string>());
        return out;
    }
};

TEST(TagTest, EveryTagPrintsItsNameAndUnknownValuesTheirNumber) {
    // The last two rows cast numbers that have no name, and TagName then answers with the digits,
    // sign included.
    const std::vector<std::pair<Tag, std::string>> cases{
        {Tag::SDK, "SDK"},
        {Tag::Admob, "Admob"},
        {Tag::Applovin, "Applovin"},
        {Tag::Consent, "Consent"},
        {Tag::Firebase, "Firebase"},
        {Tag::Adjust, "Adjust"},
        {Tag::Appmetrica, "Appmetrica"},
        {Tag::GameAnalytics, "GameAnalytics"},
        {Tag::CustomEvent, "CustomEvent"},
        {Tag::InAppPurchasing, "InAppPurchasing"},
        {Tag::InAppReview, "InAppReview"},
        {Tag::Dispatcher, "Dispatcher"},
        {Tag::AppCycle, "AppCycle"},
        {static_cast<Tag>(13), "13"},
        {static_cast<Tag>(-1), "-1"},
    };
    for (const auto& [tag, name] : cases) EXPECT_EQ(TagName(tag), name);
    EXPECT_EQ(FormatLine(Tag::SDK, "Initializing Ads"), "[SDK] Initializing Ads");
    // An empty message still gets the separating space after the bracket.
    EXPECT_EQ(FormatLine(Tag::AppCycle, ""), "[AppCycle] ");
}

TEST_F(LoggerTest, EachLevelCallsItsPluginMethodWithTheTaggedLine) {
    // Each call uses a different tag, so a line sent to the wrong level's method shows up in the
    // comparison.
    Message::Log(Tag::SDK, "Initializing Ads");
    Message::LogWarning(Tag::Admob, "no fill");
    Message::LogError(Tag::Firebase, "fetch failed");

    EXPECT_EQ(pluginCalls(), (std::vector<std::pair<std::string, std::string>>{
                                 {"logMessage", "[SDK] Initializing Ads"},
                                 {"logWarning", "[Admob] no fill"},
                                 {"logError", "[Firebase] fetch failed"},
                             }));
    const auto levels = linesOf("runtime_log", "level");
    EXPECT_EQ(levels, (std::vector<std::string>{"info", "warning", "error"}));
    EXPECT_EQ(linesOf("runtime_log", "line")[0], "[SDK] Initializing Ads");
}

TEST_F(LoggerTest, ExceptionsAreWrittenAsOneErrorLineWithMessageAndStackTrace) {
    // Message and stack trace are joined into one text and sent through the error method, so a
    // single plugin call carries both.
    Message::LogException(Tag::Consent, Exception("form failed", "at ConsentForm.Show"));
    EXPECT_EQ(pluginCalls(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"logError", "[Consent] Exception > Message : form failed, StackTrace : at ConsentForm.Show"}}));
}

TEST_F(LoggerTest, TheSwitchDoesNotFilterLines) {
    // Storing 0 turns the switch off, yet the line still reaches the plugin: Message does not
    // consult UseLogs.
    world.store().setInt("UseLogs", 0);
    Message::Log(Tag::SDK, "still written");
    EXPECT_EQ(pluginCalls().size(), 1u);
}

TEST_F(LoggerTest, TheEditorLoggerWritesToTheEngineConsoleOnlyWhenSelected) {
    Message::SetLogger(std::make_shared<MonetizationLoggerEditor>());
    Message::LogWarning(Tag::Applovin, "slow start");
    EXPECT_TRUE(pluginCalls().empty());
    // The console trace can hold entries from elsewhere, so the loop looks for one entry whose
    // text and level both match.
    bool found = false;
    for (const auto& e : world.trace().ofKind("log"))
        if (e.details.at("message") == "[Applovin] slow start" && e.details.at("level") == "warning") found = true;
    EXPECT_TRUE(found);

    // A new app instance goes back to the plugin.
    engine::World next{engine::WorldOptions{.temporaryStore = true}};
    engine::setLogToStderr(false);
    Message::Log(Tag::SDK, "second launch");
    EXPECT_EQ(next.trace().count("runtime_log"), 1u);
}

TEST_F(LoggerTest, PluginFailuresReachTheCaller) {
    // The failure is set for logMessage alone, the method behind Log. The bridge's exception
    // passes through the logger and Message uncaught, so code that logs has to expect it.
    world.host().failJavaCall("com.quillmarsh.utils.Logger", "logMessage", "plugin missing");
    EXPECT_THROW(Message::Log(Tag::SDK, "x"), engine::JavaException);
}

TEST(ExceptionTest, CaughtErrorsKeepTheirMessageAndNameTheirTypeAndPlace) {
    // The out_of_range is a temporary that is gone after this statement, so the Exception has to
    // own its text for the reads below to be valid.
    const Exception e = Exception::FromException(std::out_of_range("index 7"), "CustomDispatcher.Tick");
    EXPECT_EQ(e.Message(), "index 7");
    EXPECT_NE(e.StackTrace().find("std::out_of_range"), std::string::npos) << e.StackTrace();
    EXPECT_NE(e.StackTrace().find("CustomDispatcher.Tick"), std::string::npos) << e.StackTrace();
}

}  // namespace
