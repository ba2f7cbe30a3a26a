// The Android classes the game and the runtime reach through the Java bridge, as the desktop
// host emulates them: the activity and application, the vibrator, toasts, intents, Wi-Fi, the
// maker's logger and device-info plugins. Each records its calls in the trace and acts on the
// desktop (toasts drawn, links opened, the log written).
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world_core.hpp"
#include "engine/platform/host.hpp"

namespace engine {

namespace {

// Gives the emulated methods the exception a Java caller expects for a null argument. Being
// noreturn, it lets the code after a check go on as if the value were present.
[[noreturn]] void throwNull(const std::string& what) { throw JavaException("java.lang.NullPointerException", what); }

JavaParam obj(std::string cls = {}) { return {JavaType::Object, std::move(cls)}; }
// These shared parameter types form the signatures below. They tell overloads apart, such as the
// two vibrate methods.
const JavaParam kString{JavaType::String, {}};
const JavaParam kInt{JavaType::Int, {}};
const JavaParam kLong{JavaType::Long, {}};
const JavaParam kLongArray{JavaType::LongArray, {}};

}  // namespace

// Runs once from the constructor, when bridge_ exists. The methods capture this host and read its
// members when called, so getSystemService may name vibrator_ and wifiManager_ although both are
// created further down.
void HostPlatform::installClasses() {
    JavaBridge& b = *bridge_;

    // Contexts: the activity and the application share the service lookups.
    b.defineClass("android.content.Context")
        .method("getSystemService", {kString},
                [this](JavaCall& c) -> JavaValue {
                    if (c.args[0].isNull()) throwNull("getSystemService(null)");
                    const std::string& name = c.args[0].asString();
                    // Each call hands out the same object, made once below.
                    if (name == "vibrator") return vibrator_;
                    if (name == "wifi") return wifiManager_;
                    return {};  // unknown services answer null
                })
        .method("getApplicationContext", {}, [this](JavaCall&) -> JavaValue { return application_; })
        .method("getPackageName", {}, [](JavaCall&) -> JavaValue { return "org.spotless.game"; })
        .method("startActivity", {obj("android.content.Intent")}, [this](JavaCall& c) -> JavaValue {
            const JavaObject intent = c.args[0].asObject();
            if (intent.isNull()) throwNull("startActivity(null)");
            const JavaValue action = intent.field("action");
            // An Intent built without an action has a null field, which becomes empty text and
            // ends in the exception below with act=null.
            const std::string act = action.isNull() ? std::string() : action.asString();
            if (act == kPickWifiNetworkAction || act == "android.settings.WIFI_SETTINGS") {
                // The result is dropped: the caller sees a normal return even if no settings
                // program could be started. The trace record tells the difference.
                openNetworkSettings();
                return {};
            }
            throw JavaException(
                "android.content.ActivityNotFoundException",
                "No Activity found to handle Intent { act=" + (act.empty() ? std::string("null") : act) + " }");
        });
    b.defineClass("android.app.Activity").extends("android.content.Context");
    b.defineClass("android.app.Application").extends("android.content.Context");
    b.defineClass(kActivityClass).extends("android.app.Activity");
    b.defineClass(kApplicationClass).extends("android.app.Application");
    // Made once their classes are defined, and before the player class, whose currentActivity
    // field takes the activity as its value.
    activity_ = b.makeObject(kActivityClass);
    application_ = b.makeObject(kApplicationClass);
    b.defineClass(kPlayerClass).staticField("currentActivity", activity_);

    b.defineClass("android.os.Vibrator")
        .method("vibrate", {kLong},
                [this](JavaCall& c) -> JavaValue {
                    // Only a positive duration reaches vibrate, so an ignored one changes neither
                    // the count nor the trace.
                    const int64_t ms = c.args[0].asLong();
                    // The platform logs and ignores a non-positive duration.
                    if (ms <= 0)
                        logWarning("Vibrator: ignored a vibration of " + std::to_string(ms) + " ms");
                    else
                        vibrate(ms);
                    return {};
                })
        .method("vibrate", {kLongArray, kInt},
                [this](JavaCall& c) -> JavaValue {
                    if (c.args[0].isNull()) throwNull("vibrate(null pattern)");
                    const auto& pattern = c.args[0].asLongArray();
                    const int repeat = c.args[1].asInt();
                    // -1 means no repeat; otherwise it must be an index into the pattern. Four
                    // entries allow -1 to 3, and an empty pattern only -1. The cast keeps the
                    // comparison signed, as -1 against an unsigned size would turn into a huge
                    // number and be refused.
                    if (repeat < -1 || repeat >= static_cast<int>(pattern.size()))
                        throw JavaException("java.lang.ArrayIndexOutOfBoundsException",
                                            "repeat index " + std::to_string(repeat) + " for a pattern of " +
                                                std::to_string(pattern.size()));
                    // Even entries wait, odd entries vibrate.
                    int64_t on = 0;
                    // The pattern {0, 200, 100, 300} gives 200 + 300 = 500 ms. Negative entries
                    // count as 0, and repeats are not added in.
                    for (size_t i = 1; i < pattern.size(); i += 2) on += std::max<int64_t>(0, pattern[i]);
                    {
                        // Updates the counters directly instead of calling vibrate, which would
                        // add a second trace record without the pattern and the repeat index.
                        std::lock_guard lock(mutex_);
                        ++vibrations_;
                        lastVibrationMs_ = on;
                    }
                    world_.trace().record("vibrate", {{"ms", on}, {"pattern", pattern}, {"repeat", repeat}});
                    return {};
                })
        .method("cancel", {}, [](JavaCall&) -> JavaValue { return {}; })
        .method("hasVibrator", {}, [](JavaCall&) -> JavaValue { return true; });
    vibrator_ = b.makeObject("android.os.Vibrator");

    b.defineClass("android.net.wifi.WifiManager")
        .staticField("ACTION_PICK_WIFI_NETWORK", kPickWifiNetworkAction)
        .method("isWifiEnabled", {}, [this](JavaCall&) -> JavaValue {
            // Follows the host's network state, so an override shows here too, and a wired
            // connection also counts as enabled.
            return networkReachability() == NetworkReachability::ReachableViaLocalAreaNetwork;
        });
    wifiManager_ = b.makeObject("android.net.wifi.WifiManager");

    // An Intent is only a holder for its action field, which startActivity on the context reads
    // later. The constructor without arguments leaves that field unset.
    b.defineClass("android.content.Intent")
        .constructor({})
        .constructor({kString},
                     [](JavaCall& c) -> JavaValue {
                         c.self.setField("action", c.args[0]);
                         return {};
                     })
        .method("setAction", {kString},
                [](JavaCall& c) -> JavaValue {
                    c.self.setField("action", c.args[0]);
                    // Returning the object itself lets calls be chained, as in Java.
                    return c.self;
                })
        .method("getAction", {}, [](JavaCall& c) -> JavaValue { return c.self.field("action"); });

    // makeText only builds an object with its text and duration. Nothing appears until show passes
    // both to showToast under the object's id. Showing the same object again therefore restarts
    // its one entry instead of adding another.
    b.defineClass("android.widget.Toast")
        .staticField("LENGTH_SHORT", 0)
        .staticField("LENGTH_LONG", 1)
        .staticMethod("makeText", {obj("android.content.Context"), kString, kInt},
                      [](JavaCall& c) -> JavaValue {
                          if (c.args[0].isNull()) throwNull("Toast.makeText with a null context");
                          JavaObject t = c.bridge.makeObject("android.widget.Toast");
                          // Null text is stored as an empty string, since show reads the field
                          // with asString and makes no null check.
                          t.setField("text", c.args[1].isNull() ? JavaValue("") : c.args[1]);
                          t.setField("duration", c.args[2]);
                          return t;
                      })
        .method("show", {},
                [this](JavaCall& c) -> JavaValue {
                    // Any duration but LENGTH_LONG shows as short, as on the device.
                    showToast(c.self.field("text").asString(), c.self.field("duration").asInt() == 1, c.self.id());
                    return {};
                })
        .method("cancel", {},
                [this](JavaCall& c) -> JavaValue {
                    // The object id is the one show used, so just this toast goes. Cancelling one
                    // that is not on screen does nothing.
                    cancelToast(c.self.id());
                    return {};
                })
        .method("setText", {kString},
                [](JavaCall& c) -> JavaValue {
                    // Changes the object only. A toast already on screen keeps the text it was
                    // shown with until show is called again.
                    c.self.setField("text", c.args[0].isNull() ? JavaValue("") : c.args[0]);
                    return {};
                })
        .method("setDuration", {kInt},
                [](JavaCall& c) -> JavaValue {
                    // Takes effect at the next show; a toast already on screen keeps its end time.
                    c.self.setField("duration", c.args[0]);
                    return {};
                })
        .method("getDuration", {}, [](JavaCall& c) -> JavaValue { return c.self.field("duration"); });

    // A null message is logged as the word null instead of raising an exception. The helper is a
    // local, so the methods below capture it by value and it lives on after installClasses
    // returns.
    auto logLineOf = [](JavaCall& c) { return c.args[0].isNull() ? std::string("null") : c.args[0].asString(); };
    b.defineClass("com.quillmarsh.utils.Logger")
        .staticMethod("logMessage", {kString},
                      [this, logLineOf](JavaCall& c) -> JavaValue {
                          writeLogLine('I', logLineOf(c));
                          return {};
                      })
        .staticMethod("logWarning", {kString},
                      [this, logLineOf](JavaCall& c) -> JavaValue {
                          writeLogLine('W', logLineOf(c));
                          return {};
                      })
        .staticMethod("logError", {kString}, [this, logLineOf](JavaCall& c) -> JavaValue {
            writeLogLine('E', logLineOf(c));
            return {};
        });

    b.defineClass("com.quillmarsh.utils.DeviceInfo")
        .staticMethod("getAdvertisingId", {obj("android.content.Context")}, [this](JavaCall& c) -> JavaValue {
            // The context is only checked for null and not used further.
            if (c.args[0].isNull()) throwNull("getAdvertisingId with a null context");
            // The identifier is created on first use and stored, so repeated calls agree.
            return advertisingId();
        });
}

// ---- toasts ---------------------------------------------------------------------------------------

}  // namespace engine
