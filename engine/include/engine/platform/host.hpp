#pragma once
// Host platform services of one app instance (world.host()): the emulated Java bridge with the
// Android classes the game and runtime call, toasts, vibration, network reachability, memory size,
// system language, screen sleep timeout and opening URLs. Each service acts on the desktop and
// records what it did in the trace; the scenario runner overrides what a device would report.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/java_bridge.hpp"
#include "engine/platform/log_file.hpp"

namespace engine {

class WorldCore;
class KeyValueStore;

// ---- network reachability -------------------------------------------------------------------------

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
const char* networkReachabilityName(NetworkReachability r);

struct NetworkInterfaceInfo {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasAddress = false;  // an IPv4 or IPv6 address
};
// The machine's interfaces (getifaddrs), one entry per interface name.
std::vector<NetworkInterfaceInfo> listNetworkInterfaces();
// An up, running, non-loopback interface with an address makes the network reachable; mobile
// modem interfaces (wwan*, rmnet*, ppp*, wwp*) count as carrier data, any other as local network,
// which wins when both exist.
NetworkReachability classifyInterfaces(std::span<const NetworkInterfaceInfo> interfaces);
// How this device tells whether it is online, for every world of the process: by default its
// network interfaces (above); a front end without them (a browser page) installs its own. An
// override (setNetworkOverride, a script's "set network") still wins. Empty: the interfaces.
using NetworkProbe = std::function<NetworkReachability()>;
void setNetworkProbe(NetworkProbe probe);
// The same for the device's memory size in MB (by default /proc/meminfo); setMemoryOverride
// still wins.
using MemoryProbe = std::function<int()>;
void setMemoryProbe(MemoryProbe probe);

// ---- memory, language, sleep ----------------------------------------------------------------------

// MemTotal of /proc/meminfo text, in MB (the file states kB); nullopt when absent or unreadable.
std::optional<int> parseMemTotalMb(std::string_view meminfoText);
// "de_DE.UTF-8" -> "German"; "C", "POSIX" or empty -> "English"; a language without a name
// here -> "Unknown".
std::string languageNameFromLocale(std::string_view locale);
// From LC_ALL, else LC_MESSAGES, else LANG (the first that is set and not empty).
std::string systemLanguageFromEnvironment();

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

// ---- toasts ----------------------------------------------------------------------------------------

struct ToastView {
    uint64_t id = 0;  // the toast object's id (showing it again restarts it)
    std::string text;
    bool isLong = false;
    double duration = 0;   // seconds
    double remaining = 0;  // seconds of real time left
};

// ---- the host ---------------------------------------------------------------------------------------

class HostPlatform {
public:
    // The engine's player class; its static field "currentActivity" is the running activity.
    static constexpr const char* kPlayerClass = "org.spotless.engine.Player";
    static constexpr const char* kActivityClass = "org.spotless.engine.PlayerActivity";
    static constexpr const char* kApplicationClass = "org.spotless.engine.PlayerApplication";
    static constexpr const char* kPickWifiNetworkAction = "android.net.wifi.PICK_WIFI_NETWORK";
    // Shared-preferences key of the advertising identifier DeviceInfo answers.
    static constexpr const char* kAdvertisingIdKey = "spotless.advertising_id";
    static constexpr double kShortToastSeconds = 2.0;
    static constexpr double kLongToastSeconds = 3.5;

    // `store` is the game's store, `shared` the device's default shared preferences.
    HostPlatform(WorldCore& world, KeyValueStore& store, KeyValueStore& shared);
    ~HostPlatform();
    HostPlatform(const HostPlatform&) = delete;
    HostPlatform& operator=(const HostPlatform&) = delete;

    // ---- Java bridge (throws JavaException as the real bridge does) ----
    JavaClass javaClass(std::string_view name);
    JavaObject newJavaObject(std::string_view className, std::initializer_list<JavaValue> args = {});
    JavaObject newJavaObject(std::string_view className, std::span<const JavaValue> args);
    JavaObject currentActivity() const { return activity_; }
    // Makes later uses of that method (or static field, or "<init>") throw, for failure paths.
    void failJavaCall(std::string className, std::string member, std::string message = {});
    void clearJavaFailures();
    JavaBridge& javaBridge() { return *bridge_; }

    // ---- toasts (drawn by the backend, expiring on real time) ----
    void showToast(std::string text, bool isLong, uint64_t id = 0);
    void cancelToast(uint64_t id);
    std::vector<ToastView> visibleToasts() const;

    // ---- vibration ----
    // Records a vibration of `ms` milliseconds (the vibrator object calls this).
    void vibrate(int64_t ms);
    int vibrationCount() const;
    int64_t lastVibrationMs() const;

    // ---- network ----
    NetworkReachability networkReachability() const;
    void setNetworkOverride(std::optional<NetworkReachability> r);
    std::optional<NetworkReachability> networkOverride() const;

    // ---- memory ----
    int systemMemorySizeMb() const;
    void setMemoryOverride(std::optional<int> mb);

    // ---- language ----
    std::string systemLanguage() const;
    void setLanguageOverride(std::optional<std::string> name);

    // ---- screen sleep ----
    int sleepTimeout() const;
    void setSleepTimeout(int value);

    // ---- opening things on the desktop ----
    // Starts the system opener ($SPOTLESS_OPENER, else "xdg-open") with the URL as its one
    // argument (no shell). False, with a log line, for an empty URL, one with control
    // characters, or an opener that cannot be started.
    bool openUrl(std::string_view url);
    // A front end's own way of opening an address (a browser opens a tab) in place of the
    // system opener; the address is checked as above first. Empty: the system opener again.
    void setUrlOpener(std::function<bool(std::string_view)> opener);
    // The command that opens the desktop's network settings (argv; empty: none). Defaults to
    // $SPOTLESS_NETWORK_SETTINGS as a single program.
    void setNetworkSettingsCommand(std::vector<std::string> argv);
    // Runs that command; false (only recorded) when none is configured or it cannot start.
    bool openNetworkSettings();
    // Waits for every program started so far to exit; answers how many were waited for.
    int waitForSpawned();

    // ---- the maker's logger plugin ----
    // `<data folder>/spotless.log`, where Logger lines go besides stderr.
    // Empty for an in-memory store (nothing of such a run reaches the disk).
    std::string logFilePath() const;
    // level: 'I', 'W' or 'E'.
    void writeLogLine(char level, std::string_view line);
    // Every line of the engine's log lands here too (the world's log sink); the file opens on the
    // first line, so a world that logs nothing writes nothing.
    void appendLogFile(char level, std::string_view line);

    // The advertising identifier: a random UUID made once and kept in shared preferences.
    std::string advertisingId();

private:
    void installClasses();
    bool spawn(const std::vector<std::string>& argv, const char* what);
    void reapFinished();

    WorldCore& world_;
    KeyValueStore& store_;
    KeyValueStore& shared_;
    std::function<bool(std::string_view)> urlOpener_;
    std::shared_ptr<JavaBridge> bridge_;
    JavaObject activity_;
    JavaObject application_;
    JavaObject vibrator_;
    JavaObject wifiManager_;

    mutable std::mutex mutex_;
    struct ToastEntry {
        ToastView view;
        double expiresAt = 0;  // world real time
    };
    mutable std::vector<ToastEntry> toasts_;
    uint64_t nextToastId_ = 1ull << 40;  // apart from Java object ids
    int vibrations_ = 0;
    int64_t lastVibrationMs_ = 0;
    std::optional<NetworkReachability> networkOverride_;
    mutable std::optional<NetworkReachability> networkCached_;
    mutable std::chrono::steady_clock::time_point networkCheckedAt_{};
    std::optional<int> memoryOverride_;
    mutable std::optional<int> memoryCached_;
    std::optional<std::string> languageOverride_;
    int sleepTimeout_ = SleepTimeout::SystemSetting;
    std::vector<std::string> networkSettingsCommand_;
    std::vector<pid_t> children_;
    std::unique_ptr<LogFile> logFile_;
    bool logFileFailed_ = false;
};

}  // namespace engine
