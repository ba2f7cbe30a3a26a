/*
 * Tests the simulated Android host that a World owns: Java bridge calls, toasts, vibration,
 * network, memory, language, sleep timeout and opening of URLs. The HostTest fixture gives a test
 * its own World on a temporary store; the test drives it through JavaClass and JavaObject handles
 * or through HostPlatform's setters. Results are then read twice where possible, from the host's
 * state and from the world's trace, whose entries are picked by kind. Parameterised tables cover
 * the bridge failures and the plain functions that parse memory text, classify interfaces and name
 * languages. Process-wide state, such as environment variables, probes and stderr logging, has to
 * be put back after use.
 */
#include "engine/platform/host.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "testing/temp_dir.hpp"

using namespace engine;
namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// Sets an environment variable for the scope, restoring the earlier value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string before the change, because setenv or unsetenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        // No value removes the variable, while an empty string leaves it set but empty; the
        // language test needs both states.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Borrowed, and used again by the destructor, so the name must outlive this object. Callers
    // pass string literals.
    const char* name_;
    // Empty when the variable was not set on entry, in which case the destructor removes it
    // instead of setting it to an empty string.
    std::optional<std::string> old_;
};

// GoogleTest builds a new fixture for each test, so toasts, overrides, counters and the trace
// never carry over from one test to another.
struct HostTest : ::testing::Test {
    // The stderr switch is process-wide, hence the destructor turns it on again for tests that run
    // later.
    HostTest() { setLogToStderr(false); }
    ~HostTest() override { setLogToStderr(true); }
    // Must stay declared before host: members are initialised in declaration order and host refers
    // into this World.
    World world{WorldOptions{.temporaryStore = true}};
    HostPlatform& host = world.host();
    // Advances the world by a sixtieth of a second, so 60 calls make one second in the toast
    // tests.
    void frame() { world.step(1.0 / 60.0); }

    // Reading the static field adds no "java" entry to the trace, so tests can call this without
    // disturbing the counts they check.
    JavaObject activity() { return host.javaClass(HostPlatform::kPlayerClass).getStatic("currentActivity").asObject(); }
    std::vector<TraceEntry> calls() { return world.trace().ofKind("java"); }
    // Counts the traced log lines of one level. The default passed to value() keeps an entry
    // without a level from throwing; it just does not match.
    size_t logLines(const char* level) {
        size_t n = 0;
        for (auto& e : world.trace().ofKind("log"))
            if (e.details.value("level", "") == level) ++n;
        return n;
    }
};

// The form an object argument takes in the trace: class name and id instead of the object itself.
nlohmann::json objectJson(const JavaObject& o) { return {{"object", o.className()}, {"id", o.id()}}; }

// ---- bridge calls ---------------------------------------------------------------------------------

TEST_F(HostTest, VibrateThroughTheActivityRecordsEachCall) {
    // Drops what was traced so far, so that index 0 below is the first bridge call of this test.
    world.trace().clear();
    JavaObject act = activity();
    ASSERT_FALSE(act.isNull());
    EXPECT_TRUE(act.isInstanceOf("android.content.Context"));
    JavaObject vibrator = act.call("getSystemService", {"vibrator"}).asObject();
    ASSERT_EQ(vibrator.className(), "android.os.Vibrator");
    // The int64_t matters: the bridge matches argument types, and a plain int finds no matching
    // vibrate, as the int_where_long_expected case shows.
    vibrator.call("vibrate", {int64_t{30}});
    // The pattern alternates pauses and vibrations, starting with a pause, and -1 means no repeat.
    // Here that is wait 0, vibrate 15, wait 10, vibrate 20.
    vibrator.call("vibrate", {std::vector<int64_t>{0, 15, 10, 20}, -1});
    EXPECT_TRUE(vibrator.call("hasVibrator").asBool());
    vibrator.call("cancel");

    auto c = calls();
    // Five method calls: getSystemService, vibrate twice, hasVibrator and cancel. Looking up the
    // class, reading the static field and isInstanceOf are not recorded.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].details,
              (nlohmann::json{
                  {"class", HostPlatform::kActivityClass}, {"method", "getSystemService"}, {"args", {"vibrator"}}}));
    EXPECT_EQ(c[1].details, (nlohmann::json{{"class", "android.os.Vibrator"}, {"method", "vibrate"}, {"args", {30}}}));
    EXPECT_EQ(c[2].details["args"], (nlohmann::json{{0, 15, 10, 20}, -1}));
    EXPECT_EQ(c[3].details["method"], "hasVibrator");
    EXPECT_EQ(c[4].details["method"], "cancel");
    auto v = world.trace().ofKind("vibrate");
    // hasVibrator and cancel are bridge calls but add no "vibrate" entry.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].details["ms"], 30);
    EXPECT_EQ(v[1].details["ms"], 35);  // the odd entries of the pattern vibrate
    // The later cancel does not take anything off the count or reset the last duration.
    EXPECT_EQ(host.vibrationCount(), 2);
    EXPECT_EQ(host.lastVibrationMs(), 35);
    // The activity keeps answering the same vibrator.
    EXPECT_EQ(act.call("getSystemService", {"vibrator"}).asObject(), vibrator);
}

TEST_F(HostTest, ToastSequenceRecordsCallsAndShowsTheToast) {
    world.trace().clear();
    JavaClass toast = host.javaClass("android.widget.Toast");
    JavaObject act = activity();
    JavaValue t =
        toast.callStatic("makeText", {act, std::string("Video Ad not Available!"), toast.getStatic("LENGTH_SHORT")});
    EXPECT_TRUE(host.visibleToasts().empty());  // made, not shown yet
    t.asObject().call("show");
    JavaValue l = toast.callStatic("makeText", {act, "Sorry, No Internet Connection!", toast.getStatic("LENGTH_LONG")});
    l.asObject().call("show");

    auto c = calls();
    // Two makeText and two show calls; reading the LENGTH constants leaves no entry.
    ASSERT_EQ(c.size(), 4u);
    // The activity is compared by class and id, and LENGTH_SHORT arrives as its value 0.
    // LENGTH_LONG is 1, as checked for the third call.
    EXPECT_EQ(c[0].details, (nlohmann::json{{"class", "android.widget.Toast"},
                                            {"method", "makeText"},
                                            {"args", {objectJson(act), "Video Ad not Available!", 0}}}));
    // An instance call is recorded with the object's class, and a call without arguments still has
    // an args entry, an empty array.
    EXPECT_EQ(
        c[1].details,
        (nlohmann::json{{"class", "android.widget.Toast"}, {"method", "show"}, {"args", nlohmann::json::array()}}));
    EXPECT_EQ(c[2].details["args"][2], 1);
    auto shown = world.trace().ofKind("toast");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].details, (nlohmann::json{{"text", "Video Ad not Available!"}, {"long", false}}));
    EXPECT_EQ(shown[1].details, (nlohmann::json{{"text", "Sorry, No Internet Connection!"}, {"long", true}}));
    // Both toasts are listed together in the order they were shown; the second does not wait for
    // the first to end.
    auto visible = host.visibleToasts();
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].text, "Video Ad not Available!");
    EXPECT_DOUBLE_EQ(visible[0].duration, HostPlatform::kShortToastSeconds);
    EXPECT_TRUE(visible[1].isLong);
    EXPECT_DOUBLE_EQ(visible[1].duration, HostPlatform::kLongToastSeconds);
}

TEST_F(HostTest, ToastsExpireOnRealTimeWhileTheWorldSteps) {
    world.time().timeScale = 0;  // a frozen game does not hold toasts on screen
    host.showToast("short", false);
    host.showToast("long", true);
    // 60 steps are one second, which leaves 1.0 of the short toast's 2.0 seconds and 2.5 of the
    // long one's 3.5.
    for (int i = 0; i < 60; ++i) frame();
    auto v = host.visibleToasts();
    ASSERT_EQ(v.size(), 2u);
    // Compared with a tolerance, since 1/60 has no exact binary value and the error adds up over
    // the steps.
    EXPECT_NEAR(v[0].remaining, 1.0, 1e-6);
    EXPECT_NEAR(v[1].remaining, 2.5, 1e-6);
    // 119 steps in total, about 1.98 s, so the short toast has to be still there.
    for (int i = 0; i < 59; ++i) frame();
    EXPECT_EQ(host.visibleToasts().size(), 2u);
    // Step 120 must remove the short toast at once; a tiny rounding remainder may not keep it for
    // one more frame.
    frame();  // 2.0 s
    v = host.visibleToasts();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].text, "long");
    // 120 + 89 = 209 steps, about 3.48 s, which is one frame before the long toast ends.
    for (int i = 0; i < 89; ++i) frame();
    EXPECT_EQ(host.visibleToasts().size(), 1u);
    frame();  // 3.5 s
    EXPECT_TRUE(host.visibleToasts().empty());
}

TEST_F(HostTest, ShowingTheSameToastAgainRestartsItAndCancelHidesIt) {
    JavaClass toast = host.javaClass("android.widget.Toast");
    JavaObject t = toast.callStatic("makeText", {activity(), "again", 0}).asObject();
    t.call("show");
    // 90 steps are 1.5 s, so half a second is left when show is called again. The full 2.0 s come
    // back and the list still holds one entry.
    for (int i = 0; i < 90; ++i) frame();
    t.call("show");
    auto v = host.visibleToasts();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].remaining, 2.0, 1e-6);
    t.call("cancel");
    EXPECT_TRUE(host.visibleToasts().empty());
    // Any duration other than LENGTH_LONG shows short.
    toast.callStatic("makeText", {activity(), "odd", 7}).asObject().call("show");
    // The cancel above emptied the list, so index 0 is the "odd" toast. at() throws if it is
    // missing, where operator[] would be undefined behaviour.
    EXPECT_FALSE(host.visibleToasts().at(0).isLong);
}

TEST_F(HostTest, WifiSettingsFlowStartsTheConfiguredCommand) {
    TempDir tmp;
    const fs::path out = tmp / "settings-argv";
    // The script writes its arguments to the output file, one per line, so the test can see
    // exactly what the command was given.
    const fs::path script = tmp.write("settings.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out.string() + "'\n");
    // The script is started as a program, which needs the execute permission that a newly written
    // file normally lacks.
    fs::permissions(script, fs::perms::owner_all);
    JavaObject act = activity();
    // Repeats the whole chain, from application context to wifi service to intent to
    // startActivity, so that it can run once without and once with a configured command.
    auto run = [&] {
        JavaObject ctx = act.call("getApplicationContext").asObject();
        JavaObject wifi = ctx.call("getSystemService", {"wifi"}).asObject();
        EXPECT_EQ(wifi.className(), "android.net.wifi.WifiManager");
        JavaObject intent = host.newJavaObject("android.content.Intent", {});
        intent.call("setAction",
                    {host.javaClass("android.net.wifi.WifiManager").getStatic("ACTION_PICK_WIFI_NETWORK")});
        act.call("startActivity", {intent});
    };
    run();  // nothing configured: only recorded
    auto opened = world.trace().ofKind("network_settings");
    ASSERT_EQ(opened.size(), 1u);
    // Without a command startActivity still succeeds; the trace entry merely says that nothing was
    // opened.
    EXPECT_FALSE(opened[0].details["opened"].get<bool>());

    // The first element is the program and the rest are its arguments, so the script itself sees
    // "--page" and "wifi".
    host.setNetworkSettingsCommand({script.string(), "--page", "wifi"});
    run();
    // The command runs as a separate process, so the output file can be read only after this wait.
    // The result is the number of processes waited for.
    EXPECT_EQ(host.waitForSpawned(), 1);
    EXPECT_EQ(TempDir::read(out), "--page\nwifi\n");
    opened = world.trace().ofKind("network_settings");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[1].details["opened"].get<bool>());

    // An intent nothing handles fails as on the device.
    JavaObject other = host.newJavaObject("android.content.Intent", {"android.intent.action.DIAL"});
    try {
        act.call("startActivity", {other});
        // FAIL records the failure and returns from the test; it is not itself caught by the
        // handler below.
        FAIL() << "expected ActivityNotFoundException";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.javaClass(), "android.content.ActivityNotFoundException");
        EXPECT_NE(std::string(e.what()).find("android.intent.action.DIAL"), std::string::npos);
    }
}

TEST_F(HostTest, LoggerWritesLinesToTheLogFileAndTraces) {
    JavaClass logger = host.javaClass("com.quillmarsh.utils.Logger");
    logger.callStatic("logMessage", {"[SDK] Initializing Ads"});
    logger.callStatic("logWarning", {"[Ads] slow"});
    logger.callStatic("logError", {"[Consent] failed"});
    // Read while the world is still alive, so the lines must reach the file without waiting for
    // shutdown.
    const std::string text = TempDir::read(host.logFilePath());
    EXPECT_EQ(fs::path(host.logFilePath()).parent_path(), fs::path(world.store().directory()));
    // The level shows as a single letter, I, W or E, before the message. Whatever precedes it on
    // the line is left unchecked.
    const auto first = text.find(" I [SDK] Initializing Ads\n");
    const auto second = text.find(" W [Ads] slow\n");
    const auto third = text.find(" E [Consent] failed\n");
    // These checks must come before the order checks: npos is the largest size_t, so a missing
    // third line would otherwise pass as coming last.
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    auto c = calls();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].details, (nlohmann::json{{"class", "com.quillmarsh.utils.Logger"},
                                            {"method", "logMessage"},
                                            {"args", {"[SDK] Initializing Ads"}}}));
}

// Does not use the fixture, because it needs two Worlds, one after the other, on the same data
// directory.
TEST(HostAdvertisingId, IsAStableUuidKeptInSharedPreferences) {
    setLogToStderr(false);
    TempDir dir;
    std::string id;
    {
        // Closed at the end of this block, before the second World opens the directory, so the id
        // can survive only through what was saved there.
        World w{WorldOptions{.dataDir = dir.str()}};
        JavaObject act = w.host().currentActivity();
        id = w.host().javaClass("com.quillmarsh.utils.DeviceInfo").callStatic("getAdvertisingId", {act}).asString();
        // A UUID in text form has 32 hex digits and 4 hyphens. The first hyphen is at index 8, and
        // the third group, whose first digit is the version, starts at index 14.
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[8], '-');
        EXPECT_EQ(id[14], '4');  // version 4
        EXPECT_EQ(
            w.host().javaClass("com.quillmarsh.utils.DeviceInfo").callStatic("getAdvertisingId", {act}).asString(), id);
        EXPECT_EQ(w.sharedPreferences().getString(HostPlatform::kAdvertisingIdKey), id);
        // The id belongs to the shared preferences alone and must not appear among the keys of the
        // game's own store.
        EXPECT_FALSE(w.store().hasKey(HostPlatform::kAdvertisingIdKey));
        // A null activity fails as the plugin would.
        EXPECT_THROW(w.host().javaClass("com.quillmarsh.utils.DeviceInfo").callStatic("getAdvertisingId", {nullptr}),
                     JavaException);
    }
    // Stands for a second launch of the game: same directory, new World, and the id must be the
    // one from before.
    World relaunch{WorldOptions{.dataDir = dir.str()}};
    EXPECT_EQ(relaunch.host()
                  .javaClass("com.quillmarsh.utils.DeviceInfo")
                  .callStatic("getAdvertisingId", {relaunch.host().currentActivity()})
                  .asString(),
              id);
    setLogToStderr(true);
}

// ---- failures ---------------------------------------------------------------------------------------

struct FailureCase {
    // Becomes the suffix of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* exceptionClass;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // host as an argument.
    void (*call)(HostPlatform& host);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with the parameter interface, so each failure case runs against its own World.
class BridgeFailure : public HostTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BridgeFailure, ThrowsJavaExceptionOfTheRightKind) {
    try {
        GetParam().call(host);
        FAIL() << "expected a JavaException";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.javaClass(), GetParam().exceptionClass) << e.what();
        // what() begins with the Java class name, while message(), used further down, gives the
        // text alone.
        EXPECT_TRUE(std::string(e.what()).starts_with(GetParam().exceptionClass));
    }
    // A failed call must leave no effect behind: no vibration counted and no toast on screen.
    EXPECT_EQ(host.vibrationCount(), 0);
    EXPECT_TRUE(host.visibleToasts().empty());
}

// A free function so that the table's lambdas, which capture nothing, can reach the activity.
JavaObject act(HostPlatform& h) { return h.currentActivity(); }

INSTANTIATE_TEST_SUITE_P(
    Host, BridgeFailure,
    ::testing::Values(
        FailureCase{"unknown_class", "java.lang.ClassNotFoundException",
                    [](HostPlatform& h) { h.javaClass("android.os.Nothing"); }},
        FailureCase{"unknown_static_method", "java.lang.NoSuchMethodError",
                    [](HostPlatform& h) {
                        // Overloads are looked up by name and argument types together, so a wrong
                        // name and wrong arguments both end in NoSuchMethodError in the cases
                        // below.
                        h.javaClass("android.widget.Toast").callStatic("makeToast", {act(h), "x", 0});
                    }},
        FailureCase{"unknown_instance_method", "java.lang.NoSuchMethodError",
                    [](HostPlatform& h) { act(h).call("finishAffinity"); }},
        FailureCase{"instance_method_called_static", "java.lang.NoSuchMethodError",
                    [](HostPlatform& h) { h.javaClass("android.widget.Toast").callStatic("show"); }},
        FailureCase{"unknown_static_field", "java.lang.NoSuchFieldError",
                    [](HostPlatform& h) { h.javaClass("android.widget.Toast").getStatic("LENGTH_MEDIUM"); }},
        FailureCase{
            "int_where_long_expected", "java.lang.NoSuchMethodError",
            [](HostPlatform& h) { act(h).call("getSystemService", {"vibrator"}).asObject().call("vibrate", {30}); }},
        FailureCase{"string_where_context_expected", "java.lang.NoSuchMethodError",
                    [](HostPlatform& h) {
                        h.javaClass("android.widget.Toast").callStatic("makeText", {"ctx", "x", 0});
                    }},
        FailureCase{"wrong_object_class", "java.lang.NoSuchMethodError",
                    [](HostPlatform& h) {
                        // An Intent is a valid object but not a Context, so the bridge has to
                        // check the object's class and not just that it is an object.
                        JavaObject intent = h.newJavaObject("android.content.Intent", {});
                        h.javaClass("android.widget.Toast").callStatic("makeText", {intent, "x", 0});
                    }},
        FailureCase{"too_few_arguments", "java.lang.NoSuchMethodError",
                    [](HostPlatform& h) {
                        // The duration is left out; the bridge fills in no default for a missing
                        // argument.
                        h.javaClass("android.widget.Toast").callStatic("makeText", {act(h), "x"});
                    }},
        FailureCase{"null_context", "java.lang.NullPointerException",
                    [](HostPlatform& h) {
                        // Null is accepted as a Context when the method is looked up, so the
                        // failure is a NullPointerException and not NoSuchMethodError.
                        h.javaClass("android.widget.Toast").callStatic("makeText", {nullptr, "x", 0});
                    }},
        FailureCase{"call_on_null_object", "java.lang.NullPointerException",
                    [](HostPlatform& h) {
                        // An unknown service name gives a null object, and the exception comes
                        // from calling vibrate on it.
                        act(h).call("getSystemService", {"no-such-service"}).asObject().call("vibrate", {int64_t{5}});
                    }},
        FailureCase{"bad_repeat_index", "java.lang.ArrayIndexOutOfBoundsException",
                    [](HostPlatform& h) {
                        // A pattern of two entries can repeat from index 0 or 1, so 2 is the first
                        // index past the end.
                        act(h)
                            .call("getSystemService", {"vibrator"})
                            .asObject()
                            .call("vibrate", {std::vector<int64_t>{0, 10}, 2});
                    }},
        FailureCase{"unknown_constructor", "java.lang.NoSuchMethodError",
                    [](HostPlatform& h) {
                        // Intent can be built with no arguments or with an action string, as other
                        // tests do; two ints match no constructor.
                        h.newJavaObject("android.content.Intent", {1, 2});
                    }},
        FailureCase{"not_constructible", "java.lang.InstantiationException",
                    [](HostPlatform& h) { h.newJavaObject("android.os.Vibrator", {}); }},
        FailureCase{
            "wrong_value_cast", "java.lang.ClassCastException",
            [](HostPlatform& h) { (void)h.javaClass("android.widget.Toast").getStatic("LENGTH_LONG").asString(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, UnknownMethodExceptionIsTracedAndNamesTheMethod) {
    world.trace().clear();
    try {
        // vibrate exists, but not without arguments, so the error must name both the method and
        // its class to be of use.
        activity().call("getSystemService", {"vibrator"}).asObject().call("vibrate");
        FAIL();
    } catch (const JavaException& e) {
        EXPECT_NE(std::string(e.what()).find("vibrate"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("android.os.Vibrator"), std::string::npos);
    }
    auto ex = world.trace().ofKind("java_exception");
    // Just one entry: the getSystemService call before it succeeded and must not be traced as an
    // exception.
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0].details["method"], "vibrate");
    EXPECT_EQ(ex[0].details["exception"], "java.lang.NoSuchMethodError");
}

TEST_F(HostTest, InjectedFailureThrowsUntilCleared) {
    // Makes this one member throw with the given message until the failures are cleared; other
    // members of the class go on working.
    host.failJavaCall("android.widget.Toast", "makeText", "toast service gone");
    JavaClass toast = host.javaClass("android.widget.Toast");
    try {
        toast.callStatic("makeText", {activity(), "Logs Enabled", 0});
        FAIL();
    } catch (const JavaException& e) {
        EXPECT_EQ(e.message(), "toast service gone");
    }
    // The failure came before a toast existed, so nothing may have been traced as shown.
    EXPECT_EQ(world.trace().count("toast"), 0u);
    // Other members of the class still work.
    EXPECT_EQ(toast.getStatic("LENGTH_LONG").asInt(), 1);
    // The same hook works for static fields, here the one activity() reads, and for constructors
    // under the JVM's name for them, "<init>".
    host.failJavaCall(HostPlatform::kPlayerClass, "currentActivity");
    EXPECT_THROW(activity(), JavaException);
    host.failJavaCall("android.content.Intent", "<init>");
    EXPECT_THROW(host.newJavaObject("android.content.Intent", {}), JavaException);
    // Removes the injected failures together. The next line needs both the activity field and
    // makeText to work again.
    host.clearJavaFailures();
    toast.callStatic("makeText", {activity(), "Logs Enabled", 0}).asObject().call("show");
    EXPECT_EQ(host.visibleToasts().size(), 1u);
}

TEST(HostLifetime, HandlesKeptPastTheirWorldThrowInsteadOfCrashing) {
    setLogToStderr(false);
    // Declared outside the block so that both handles outlive the World they came from.
    JavaObject kept;
    JavaClass cls;
    {
        World w{WorldOptions{.temporaryStore = true}};
        kept = w.host().currentActivity();
        cls = w.host().javaClass("android.widget.Toast");
    }
    EXPECT_THROW(kept.call("getSystemService", {"vibrator"}), JavaException);
    EXPECT_THROW(cls.getStatic("LENGTH_SHORT"), JavaException);
    World next{WorldOptions{.temporaryStore = true}};
    // A handle from the old World must not compare equal to the same kind of object in a new one.
    EXPECT_NE(next.host().currentActivity(), kept);
    setLogToStderr(true);
}

// ---- reachability, memory, language, sleep ------------------------------------------------------

TEST_F(HostTest, ReachabilityOverrideWinsAndIsTraced) {
    host.setNetworkOverride(NetworkReachability::NotReachable);
    EXPECT_EQ(host.networkReachability(), NetworkReachability::NotReachable);
    host.setNetworkOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(host.networkReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    // Fetched once and asked twice: isWifiEnabled follows the override in force at the time of the
    // call, not at the time the service was obtained.
    JavaObject wifi = activity().call("getSystemService", {"wifi"}).asObject();
    EXPECT_FALSE(wifi.call("isWifiEnabled").asBool());
    host.setNetworkOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(wifi.call("isWifiEnabled").asBool());
    // Removes the override, so reachability comes from the machine's interfaces again. The
    // expected value is computed from them, since it differs between machines.
    host.setNetworkOverride(std::nullopt);
    EXPECT_FALSE(host.networkOverride().has_value());
    EXPECT_EQ(host.networkReachability(), classifyInterfaces(listNetworkInterfaces()));
    auto t = world.trace().ofKind("host");
    // One entry for each of the four setNetworkOverride calls, the last of them null because it
    // cleared the override.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].details["network"], "NotReachable");
    EXPECT_TRUE(t[3].details["network"].is_null());
}

TEST(HostNetworkProbe, AFrontEndsProbeIsTheDevicesNetworkUntilOverridden) {
    // The probe is set for the whole process, so it is removed by a destructor, which also runs
    // when the test is left early.
    struct Reset {
        ~Reset() { setNetworkProbe({}); }
    } reset;
    // Two different answers, so at least one differs from the machine's real state and shows that
    // the probe was asked.
    for (NetworkReachability answer :
         {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork}) {
        setNetworkProbe([answer] { return answer; });
        World w{WorldOptions{.temporaryStore = true}};
        EXPECT_EQ(w.host().networkReachability(), answer);
        w.host().setNetworkOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
        EXPECT_EQ(w.host().networkReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    // An empty function removes the probe, and a new World then falls back to the real interfaces.
    setNetworkProbe({});
    World w{WorldOptions{.temporaryStore = true}};
    EXPECT_EQ(w.host().networkReachability(), classifyInterfaces(listNetworkInterfaces()));
}

TEST(HostMemoryProbe, AFrontEndsProbeIsTheDevicesMemoryUntilOverridden) {
    struct Reset {
        ~Reset() { setMemoryProbe({}); }
    } reset;
    // The temporary World lives until the end of this statement; only the number is kept.
    const int real = World{WorldOptions{.temporaryStore = true}}.host().systemMemorySizeMb();
    // Derived from the real size so that the two can never be equal by chance. The override below
    // then has to win over the probe.
    setMemoryProbe([real] { return real + 4096; });
    World w{WorldOptions{.temporaryStore = true}};
    EXPECT_EQ(w.host().systemMemorySizeMb(), real + 4096);
    w.host().setMemoryOverride(512);
    EXPECT_EQ(w.host().systemMemorySizeMb(), 512);
}

struct InterfaceCase {
    const char* name;
    // The flags after the name are, in the order the cases use them: up, running, loopback, has an
    // address.
    std::vector<NetworkInterfaceInfo> interfaces;
    NetworkReachability expected;
};

void PrintTo(const InterfaceCase& c, std::ostream* os) { *os << c.name; }

// Needs no World, since classifyInterfaces depends only on the list it is given.
class InterfaceTable : public ::testing::TestWithParam<InterfaceCase> {};

// An interface counts if it is up, running, not loopback and has an address. Names such as wwan0,
// rmnet0 and ppp0 mean mobile data, eth0 and wlan0 a local network. A usable local network wins
// even when listed after a modem.
TEST_P(InterfaceTable, Classifies) { EXPECT_EQ(classifyInterfaces(GetParam().interfaces), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Host, InterfaceTable,
    ::testing::Values(
        InterfaceCase{"none", {}, NetworkReachability::NotReachable},
        InterfaceCase{"loopback_only", {{"lo", true, true, true, true}}, NetworkReachability::NotReachable},
        InterfaceCase{"ethernet",
                      {{"lo", true, true, true, true}, {"eth0", true, true, false, true}},
                      NetworkReachability::ReachableViaLocalAreaNetwork},
        InterfaceCase{"down", {{"eth0", false, false, false, true}}, NetworkReachability::NotReachable},
        InterfaceCase{"up_not_running", {{"wlan0", true, false, false, true}}, NetworkReachability::NotReachable},
        InterfaceCase{"no_address", {{"wlan0", true, true, false, false}}, NetworkReachability::NotReachable},
        InterfaceCase{
            "modem", {{"wwan0", true, true, false, true}}, NetworkReachability::ReachableViaCarrierDataNetwork},
        InterfaceCase{"modem_and_wifi",
                      {{"rmnet0", true, true, false, true}, {"wlan0", true, true, false, true}},
                      NetworkReachability::ReachableViaLocalAreaNetwork},
        InterfaceCase{"modem_and_dead_wifi",
                      {{"ppp0", true, true, false, true}, {"wlan0", true, false, false, true}},
                      NetworkReachability::ReachableViaCarrierDataNetwork}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostMeminfo, ParsesTheFixture) {
    const std::string text = TempDir::read(std::string(SPOTLESS_SOURCE_DIR) + "/tests/fixtures/host/meminfo.txt");
    ASSERT_FALSE(text.empty());
    // 8048260 / 1024 is about 7859.6, so the result is rounded down.
    EXPECT_EQ(parseMemTotalMb(text), 7859);  // 8048260 kB
}

struct MeminfoCase {
    const char* name;
    const char* text;
    // Empty means the text must be rejected, which is kept apart from a size of 0.
    std::optional<int> mb;
};

void PrintTo(const MeminfoCase& c, std::ostream* os) { *os << c.name; }

class MeminfoTable : public ::testing::TestWithParam<MeminfoCase> {};

// The MemTotal line may stand anywhere but its name must match in full. A size in kB, or without a
// unit, is divided by 1024 (2097152 gives 2048), while MB is taken as it is. A negative, missing
// or overflowing number gives no value.
TEST_P(MeminfoTable, Parses) { EXPECT_EQ(parseMemTotalMb(GetParam().text), GetParam().mb); }

INSTANTIATE_TEST_SUITE_P(
    Host, MeminfoTable,
    ::testing::Values(MeminfoCase{"not_first_line", "MemFree: 10 kB\nMemTotal: 2097152 kB\n", 2048},
                      MeminfoCase{"tabs_no_newline", "MemTotal:\t\t1048576\tkB", 1024},
                      MeminfoCase{"crlf", "MemTotal: 4194304 kB\r\nMemFree: 1 kB\r\n", 4096},
                      MeminfoCase{"no_unit_means_kb", "MemTotal: 3145728\n", 3072},
                      MeminfoCase{"megabytes", "MemTotal: 1500 MB\n", 1500},
                      MeminfoCase{"similar_name_ignored", "MemTotalish: 99 kB\nMemTotal: 1024 kB\n", 1},
                      MeminfoCase{"missing", "MemFree: 10 kB\n", std::nullopt}, MeminfoCase{"empty", "", std::nullopt},
                      MeminfoCase{"no_number", "MemTotal: kB\n", std::nullopt},
                      MeminfoCase{"negative", "MemTotal: -5 kB\n", std::nullopt},
                      MeminfoCase{"unknown_unit", "MemTotal: 5 pages\n", std::nullopt},
                      MeminfoCase{"absurdly_large", "MemTotal: 99999999999999999999999 kB\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, MemoryIsRealUnlessOverridden) {
    EXPECT_GT(host.systemMemorySizeMb(), 0);
    host.setMemoryOverride(1800);
    EXPECT_EQ(host.systemMemorySizeMb(), 1800);
    host.setMemoryOverride(std::nullopt);
    // The real size is not known here, so the test checks only that the override no longer
    // applies.
    EXPECT_NE(host.systemMemorySizeMb(), 1800);
}

struct LocaleCase {
    const char* locale;
    const char* language;
};

// The quotes make the empty locale visible in the output of a failing case.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << '"' << c.locale << '"'; }

class LocaleTable : public ::testing::TestWithParam<LocaleCase> {};

// Case, codeset and modifier do not matter, and the region counts for Chinese, where CN and TW
// give different names. C, POSIX and an empty string mean English; an unlisted language gives
// "Unknown".
TEST_P(LocaleTable, NamesTheLanguage) { EXPECT_EQ(languageNameFromLocale(GetParam().locale), GetParam().language); }

INSTANTIATE_TEST_SUITE_P(Host, LocaleTable,
                         ::testing::Values(LocaleCase{"en_US.UTF-8", "English"}, LocaleCase{"de_DE.UTF-8", "German"},
                                           LocaleCase{"fr_CA", "French"}, LocaleCase{"pt_BR.utf8@euro", "Portuguese"},
                                           LocaleCase{"ES", "Spanish"}, LocaleCase{"ja", "Japanese"},
                                           LocaleCase{"nb_NO.UTF-8", "Norwegian"},
                                           LocaleCase{"zh_CN.UTF-8", "ChineseSimplified"},
                                           LocaleCase{"zh_TW", "ChineseTraditional"}, LocaleCase{"C", "English"},
                                           LocaleCase{"C.UTF-8", "English"}, LocaleCase{"POSIX", "English"},
                                           LocaleCase{"", "English"}, LocaleCase{"xx_YY", "Unknown"}));

TEST_F(HostTest, LanguageFollowsTheLocaleVariablesInOrder) {
    {
        // The variables are restored at the end of each block, so the blocks do not affect one
        // another.
        ScopedEnv all("LC_ALL", std::nullopt), msg("LC_MESSAGES", std::nullopt), lang("LANG", std::nullopt);
        EXPECT_EQ(host.systemLanguage(), "English");
    }
    {
        // An empty LC_ALL is treated like an unset one, so LC_MESSAGES decides, ahead of LANG.
        ScopedEnv all("LC_ALL", ""), msg("LC_MESSAGES", "it_IT.UTF-8"), lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(host.systemLanguage(), "Italian");
    }
    {
        // LC_ALL beats the other two. The host gives a new answer in each block, so the
        // environment must be read on each call and not kept from startup.
        ScopedEnv all("LC_ALL", "ru_RU.UTF-8"), msg("LC_MESSAGES", "it_IT.UTF-8"), lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(host.systemLanguage(), "Russian");
        host.setLanguageOverride("Turkish");
        EXPECT_EQ(host.systemLanguage(), "Turkish");
        host.setLanguageOverride(std::nullopt);
        EXPECT_EQ(host.systemLanguage(), "Russian");
    }
    {
        // LANG decides once the other two are unset.
        ScopedEnv all("LC_ALL", std::nullopt), msg("LC_MESSAGES", std::nullopt), lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(host.systemLanguage(), "German");
    }
}

TEST_F(HostTest, SleepTimeoutIsTracedOnChangeOnly) {
    EXPECT_EQ(host.sleepTimeout(), SleepTimeout::SystemSetting);
    host.setSleepTimeout(SleepTimeout::NeverSleep);
    host.setSleepTimeout(SleepTimeout::NeverSleep);
    host.setSleepTimeout(30);
    host.setSleepTimeout(-9);  // not a valid value: kept 30
    EXPECT_EQ(host.sleepTimeout(), 30);
    auto t = world.trace().ofKind("host");
    // Four calls but two entries: the repeated NeverSleep changes nothing, and -9 is refused with
    // the one warning counted below.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].details["sleepTimeout"], -1);
    EXPECT_EQ(t[1].details["sleepTimeout"], 30);
    EXPECT_EQ(logLines("warning"), 1u);
}

// ---- open URL -------------------------------------------------------------------------------------

struct OpenUrlTest : HostTest {
    // Must stay the first member, because the two paths below are built from it.
    TempDir tmp;
    fs::path argvFile = tmp / "argv";
    // Writes the argument count and then the arguments, each ended by a NUL. An argument can never
    // contain a NUL, whereas a newline could be part of one.
    fs::path opener =
        tmp.write("opener.sh", "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > '" + (tmp / "argv").string() + "'\n");
    OpenUrlTest() { fs::permissions(opener, fs::perms::owner_all); }

    // The opener's arguments, split on the NUL bytes it wrote; the first entry is the count.
    std::vector<std::string> received() {
        std::vector<std::string> out;
        std::string text = TempDir::read(argvFile), cur;
        for (char c : text) {
            // The NUL ends an entry instead of separating two, so nothing is left in cur after the
            // loop, and an empty argument still gives an empty entry.
            if (c == '\0') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        return out;
    }
};

TEST_F(OpenUrlTest, UrlArrivesAsOneUntouchedArgument) {
    // Names the program that openUrl starts, so the test's script runs in place of the desktop's
    // opener.
    ScopedEnv env("SPOTLESS_OPENER", opener.string());
    const fs::path marker = tmp / "pwned";
    // Holds spaces, quotes, a semicolon, a pipe and command substitutions. If a shell ever
    // interpreted the address, the marker file would appear.
    const std::string url = "https://example.com/a b?q=\"x\"&r='y';touch " + marker.string() + " $(touch " +
                            marker.string() + ") `id` | cat";
    ASSERT_TRUE(host.openUrl(url));
    // The opener runs as a separate process, so its output may be read only after this wait.
    EXPECT_EQ(host.waitForSpawned(), 1);
    // A count of 1 shows that the spaces did not split the address into several arguments.
    EXPECT_EQ(received(), (std::vector<std::string>{"1", url}));
    EXPECT_FALSE(fs::exists(marker));
    auto t = world.trace().ofKind("open_url");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].details["url"], url);
}

TEST_F(OpenUrlTest, RefusesEmptyAndControlCharacterUrls) {
    ScopedEnv env("SPOTLESS_OPENER", opener.string());
    // The last entry is given its length, 20, because a string built from the literal alone would
    // end at the NUL and lose the part being tested.
    for (std::string bad :
         {std::string(), std::string("https://a.example/\nrm"), std::string("https://a.example/\x1b[2J"),
          std::string("https://a.example/\x7f"), std::string("https://a.example/\0x", 20)}) {
        EXPECT_FALSE(host.openUrl(bad)) << bad;
    }
    EXPECT_EQ(host.waitForSpawned(), 0);
    EXPECT_FALSE(fs::exists(argvFile));
    EXPECT_EQ(world.trace().count("open_url"), 0u);
    // One warning for each of the five refused addresses, and nothing traced as opened.
    EXPECT_EQ(logLines("warning"), 5u);
}

TEST_F(OpenUrlTest, OnlyWebAndStoreAddressesReachTheOpener) {
    ScopedEnv env("SPOTLESS_OPENER", opener.string());
    // Covers what could be taken for an option, local paths, other schemes, a missing slash or
    // host, and text before the scheme. The scheme has to start the string.
    for (std::string bad :
         {"--manual", "-h", "file:///etc/passwd", "FILE:///etc/passwd", "/etc/passwd", "javascript:alert(1)",
          "ftp://a.example/", "https:/a.example", "https://", "http:///etc/passwd", "smb://host/share",
          "mailto:a@b.example", " https://a.example/", "xhttps://a.example/"}) {
        EXPECT_FALSE(host.openUrl(bad)) << bad;
    }
    EXPECT_EQ(host.waitForSpawned(), 0);
    EXPECT_FALSE(fs::exists(argvFile));
    EXPECT_EQ(world.trace().count("open_url"), 0u);
    // The scheme is compared without regard to case, and market addresses are allowed beside http
    // and https.
    for (std::string good : {"https://play.google.com/store/apps/details?id=org.spotless.game", "HTTP://a.example",
                             "market://details?id=org.spotless.game"}) {
        ASSERT_TRUE(host.openUrl(good)) << good;
        EXPECT_EQ(host.waitForSpawned(), 1);
        // The script overwrites its file on each run, so this shows the latest address alone.
        EXPECT_EQ(received(), (std::vector<std::string>{"1", good}));
    }
}

TEST_F(OpenUrlTest, AFrontEndsOwnOpenerGetsCheckedAddressesOnly) {
    ScopedEnv env("SPOTLESS_OPENER", opener.string());
    std::vector<std::string> opened;
    // Captured by reference, so the change further down alters what the opener returns on its next
    // call.
    bool answer = true;
    host.setUrlOpener([&](std::string_view url) {
        // Copied into a string, as the view need not stay valid after the call.
        opened.emplace_back(url);
        return answer;
    });
    // Refused before the callback is reached, which is why this address is missing from the list
    // checked below.
    EXPECT_FALSE(host.openUrl("file:///etc/passwd"));
    EXPECT_TRUE(host.openUrl("https://a.example/x"));
    answer = false;
    // The address is passed on, but the callback's false becomes the result of openUrl.
    EXPECT_FALSE(host.openUrl("market://details?id=org.spotless.game"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://a.example/x", "market://details?id=org.spotless.game"}));
    EXPECT_EQ(host.waitForSpawned(), 0);  // the system opener was not started
    // An empty function brings the system opener back; the next call starts one process again.
    host.setUrlOpener({});
    ASSERT_TRUE(host.openUrl("https://a.example/y"));
    EXPECT_EQ(host.waitForSpawned(), 1);
}

TEST_F(OpenUrlTest, OpenerThatCannotStartLogsOneLine) {
    ScopedEnv env("SPOTLESS_OPENER", (tmp / "no-such-opener").string());
    // A program that cannot be started is noticed at once: openUrl returns false, logs one error
    // and leaves no process to wait for.
    EXPECT_FALSE(host.openUrl("https://example.com/"));
    EXPECT_EQ(logLines("error"), 1u);
    EXPECT_EQ(host.waitForSpawned(), 0);
}

}  // namespace
