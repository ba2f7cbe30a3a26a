/*
 * Answers the engine's questions about the machine (network, memory, language, advertising
 * identifier) and carries out its requests on the desktop: toasts, vibration, links, log lines.
 * Free functions do the parsing and classifying, while HostPlatform adds overrides, caches and
 * records in the world's trace. For network and memory an override wins, then a cached value, then
 * an installed probe, and last the system itself. mutex_ guards the overrides, caches, toast list
 * and process list, and a method that needs another locking method calls it without holding the
 * lock. Started programs stay in children_ until they are reaped.
 */
#include "engine/platform/host.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world_core.hpp"
#include "engine/platform/paths.hpp"
#include "engine/platform/store.hpp"

// posix_spawnp below is handed this array, so started programs inherit the engine's environment.
extern char** environ;

namespace engine {
namespace fs = std::filesystem;

// ---- network --------------------------------------------------------------------------------------

const char* networkReachabilityName(NetworkReachability r) {
    switch (r) {
        case NetworkReachability::NotReachable:
            return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork:
            return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork:
            return "ReachableViaLocalAreaNetwork";
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // still warn when a new enumerator has no name here.
    return "NotReachable";
}

// getifaddrs gives one entry per address, so one interface can appear several times. Entries are
// merged by name, and a flag or address seen in any of them counts for the whole interface. A
// failed query gives an empty list, which classifyInterfaces reads as NotReachable.
std::vector<NetworkInterfaceInfo> listNetworkInterfaces() {
    std::vector<NetworkInterfaceInfo> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        auto it =
            std::find_if(out.begin(), out.end(), [&](const NetworkInterfaceInfo& i) { return i.name == a->ifa_name; });
        if (it == out.end()) {
            out.push_back({a->ifa_name});
            // push_back may move the vector's storage, so the iterator is taken afresh.
            it = out.end() - 1;
        }
        it->up = it->up || (a->ifa_flags & IFF_UP);
        it->running = it->running || (a->ifa_flags & IFF_RUNNING);
        it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK);
        // An interface without an address has a null ifa_addr. Its flags above are still worth
        // keeping, so the check comes after them.
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_INET) {
            it->hasAddress = true;
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            // A link-local address alone (fe80::/10) reaches no network beyond the cable.
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) it->hasAddress = true;
        }
    }
    freeifaddrs(list);
    return out;
}

// A usable interface is up, running, not loopback and has an address. The first usable one that is
// no modem decides at once, so the order of the list does not matter: wwan0 with eth0 gives the
// local network, wwan0 alone gives the carrier network.
NetworkReachability classifyInterfaces(std::span<const NetworkInterfaceInfo> interfaces) {
    bool carrier = false;
    for (const auto& i : interfaces) {
        if (!i.up || !i.running || i.loopback || !i.hasAddress) continue;
        const std::string_view n = i.name;
        // The kind is judged by name prefix alone. A name outside these four, such as tun0, counts
        // as local network.
        const bool modem =
            n.starts_with("wwan") || n.starts_with("wwp") || n.starts_with("rmnet") || n.starts_with("ppp");
        if (!modem) return NetworkReachability::ReachableViaLocalAreaNetwork;
        carrier = true;
    }
    return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

// ---- memory -----------------------------------------------------------------------------------------

std::optional<int> parseMemTotalMb(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline runs to the end of the text. pos then becomes size + 1,
        // which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Moved on before the line is examined, because the continue below would otherwise read
        // the same line for ever.
        pos = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with("MemTotal:")) continue;
        line.remove_prefix(9);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        uint64_t value = 0;
        size_t digits = 0;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) {
            // Checked before the multiplication: up to this limit, value * 10 + 9 still fits in 64
            // bits.
            if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
            value = value * 10 + static_cast<uint64_t>(line[digits] - '0');
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        line.remove_prefix(digits);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        std::string unit;
        for (char c : line) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A missing unit is read as kB. An oversized GB amount is pinned to UINT64_MAX rather than
        // wrapping round to a small number, and the range check below then rejects it.
        uint64_t mb;
        if (unit.empty() || unit == "kb")
            mb = value / 1024;
        else if (unit == "mb")
            mb = value;
        else if (unit == "gb")
            mb = value > UINT64_MAX / 1024 ? UINT64_MAX : value * 1024;
        else if (unit == "b")
            mb = value / (1024 * 1024);
        else
            return std::nullopt;
        if (mb > static_cast<uint64_t>(INT32_MAX)) return std::nullopt;
        return static_cast<int>(mb);
    }
    return std::nullopt;
}

// ---- language ------------------------------------------------------------------------------------

std::string languageNameFromLocale(std::string_view locale) {
    // "ll[_RR][.encoding][@modifier]"
    if (auto cut = locale.find_first_of(".@"); cut != std::string_view::npos) locale = locale.substr(0, cut);
    // Tested after the cut, so "C.UTF-8" also lands here.
    if (locale.empty() || locale == "C" || locale == "POSIX") return "English";
    std::string lang, region;
    size_t i = 0;
    for (; i < locale.size() && locale[i] != '_' && locale[i] != '-'; ++i)
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i])));
    // The first ++i steps over the separator. Without one, i is already past the end and region
    // stays empty.
    for (++i; i < locale.size(); ++i) region += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i])));
    // Chinese is the one language where the region changes the answer, so it is settled before the
    // table: "zh_TW" gives ChineseTraditional, and plain "zh" gives Chinese.
    if (lang == "zh") {
        if (region == "TW" || region == "HK" || region == "MO" || region == "HANT") return "ChineseTraditional";
        if (region == "CN" || region == "SG" || region == "HANS") return "ChineseSimplified";
        return "Chinese";
    }
    static const std::map<std::string, const char*, std::less<>> names = {
        {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},        {"be", "Belarusian"},
        {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"cs", "Czech"},         {"da", "Danish"},
        {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},      {"fo", "Faroese"},
        {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},        {"el", "Greek"},
        {"he", "Hebrew"},        {"iw", "Hebrew"},        {"hu", "Hungarian"},     {"is", "Icelandic"},
        {"id", "Indonesian"},    {"in", "Indonesian"},    {"it", "Italian"},       {"ja", "Japanese"},
        {"ko", "Korean"},        {"lv", "Latvian"},       {"lt", "Lithuanian"},    {"nb", "Norwegian"},
        {"nn", "Norwegian"},     {"no", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"},
        {"ro", "Romanian"},      {"ru", "Russian"},       {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
        {"bs", "SerboCroatian"}, {"sh", "SerboCroatian"}, {"sk", "Slovak"},        {"sl", "Slovenian"},
        {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},          {"tr", "Turkish"},
        {"uk", "Ukrainian"},     {"vi", "Vietnamese"},    {"hi", "Hindi"},
    };
    auto it = names.find(lang);
    return it == names.end() ? "Unknown" : it->second;
}

// The first variable that is set and not empty decides, in the POSIX order of precedence. LC_ALL=C
// therefore gives English even when LANG names French.
std::string systemLanguageFromEnvironment() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return languageNameFromLocale(v);
    return "English";
}

// ---- helpers --------------------------------------------------------------------------------------

namespace {

// Two 64-bit draws fill the 16 bytes, lowest byte first, so a given generator state yields the
// same text whatever the machine's byte order.
std::string makeUuid(std::mt19937_64& gen) {
    uint8_t b[16];
    for (int i = 0; i < 16; i += 8) {
        const uint64_t r = gen();
        for (int k = 0; k < 8; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    // Only the high four bits are replaced: 0xa7 becomes 0x47.
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
    // Only the top two bits are replaced: 0xff becomes 0xbf.
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    // 32 hex digits, 4 dashes and the closing NUL.
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

// Checks shape only: 36 characters, dashes at the four fixed places and hex digits of either case
// elsewhere. Version and variant bits are not looked at.
bool looksLikeUuid(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

}  // namespace

// ---- the host ---------------------------------------------------------------------------------------

HostPlatform::HostPlatform(WorldCore& world, KeyValueStore& store, KeyValueStore& shared)
    : world_(world), store_(store), shared_(shared), bridge_(JavaBridge::create(&world.trace())) {
    // The whole value becomes the program name and is not split at spaces. A command with
    // arguments has to come through setNetworkSettingsCommand.
    if (const char* cmd = std::getenv("SPOTLESS_NETWORK_SETTINGS"); cmd && *cmd) networkSettingsCommand_ = {cmd};
    // Comes last because it defines its classes on bridge_ and fills the activity, application,
    // vibrator and Wi-Fi handles.
    installClasses();
}

HostPlatform::~HostPlatform() {
    // Collects only programs that have already ended. Those still running are left to run, so
    // closing never waits for a browser.
    reapFinished();
    // Handles kept elsewhere (static service state) go stale with the bridge.
    activity_ = {};
    application_ = {};
    vibrator_ = {};
    wifiManager_ = {};
    // Goes after the host's own handles are emptied. The class methods installed on the bridge
    // capture this host, so the bridge must not outlive it.
    bridge_.reset();
}

JavaClass HostPlatform::javaClass(std::string_view name) { return bridge_->findClass(name); }

JavaObject HostPlatform::newJavaObject(std::string_view className, std::initializer_list<JavaValue> args) {
    return bridge_->newObject(className, std::span<const JavaValue>(args.begin(), args.size()));
}

JavaObject HostPlatform::newJavaObject(std::string_view className, std::span<const JavaValue> args) {
    return bridge_->newObject(className, args);
}

void HostPlatform::failJavaCall(std::string className, std::string member, std::string message) {
    bridge_->failCall(std::move(className), std::move(member), std::move(message));
}

void HostPlatform::clearJavaFailures() { bridge_->clearFailures(); }

// Showing an id that is already listed replaces the old entry: it moves to the end of the list and
// its time starts again. An id of 0 asks for a fresh one from nextToastId_.
void HostPlatform::showToast(std::string text, bool isLong, uint64_t id) {
    const double now = world_.time().unscaledTime;
    const double duration = isLong ? kLongToastSeconds : kShortToastSeconds;
    // Recorded before text is moved into the list below.
    world_.trace().record("toast", {{"text", text}, {"long", isLong}});
    std::lock_guard lock(mutex_);
    if (id == 0) id = nextToastId_++;
    auto it = std::find_if(toasts_.begin(), toasts_.end(), [id](const ToastEntry& t) { return t.view.id == id; });
    if (it != toasts_.end()) toasts_.erase(it);
    // The view carries the full duration and the remaining time, equal at first; expiresAt is the
    // fixed end that visibleToasts measures against. The clock is the unscaled one, so time
    // scaling does not stretch a toast.
    toasts_.push_back({{id, std::move(text), isLong, duration, duration}, now + duration});
}

void HostPlatform::cancelToast(uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(toasts_, [id](const ToastEntry& t) { return t.view.id == id; });
}

// Expired toasts are dropped here, when someone asks, since no timer removes them. The remaining
// time in each returned view is worked out afresh: with expiresAt at 12.0 and the clock at 11.5 it
// is 0.5.
std::vector<ToastView> HostPlatform::visibleToasts() const {
    const double now = world_.time().unscaledTime;
    std::lock_guard lock(mutex_);
    // The small tolerance drops a toast that rounding leaves a hair short of its end.
    std::erase_if(toasts_, [now](const ToastEntry& t) { return t.expiresAt - now <= Time::kEpsilon; });
    std::vector<ToastView> out;
    out.reserve(toasts_.size());
    for (const auto& t : toasts_) {
        out.push_back(t.view);
        out.back().remaining = t.expiresAt - now;
    }
    return out;
}

// ---- vibration ------------------------------------------------------------------------------------

void HostPlatform::vibrate(int64_t ms) {
    {
        std::lock_guard lock(mutex_);
        ++vibrations_;
        lastVibrationMs_ = ms;
    }
    // Recorded after the lock is released, so the trace never runs under mutex_ here.
    world_.trace().record("vibrate", {{"ms", ms}});
}

int HostPlatform::vibrationCount() const {
    std::lock_guard lock(mutex_);
    return vibrations_;
}

int64_t HostPlatform::lastVibrationMs() const {
    std::lock_guard lock(mutex_);
    return lastVibrationMs_;
}

// ---- network, memory, language, sleep ----------------------------------------------------------

namespace {
// Guards both probes, which belong to the process and not to one host. The current... functions
// return a copy, so this lock is already free when the probe itself runs.
std::mutex g_probeMutex;
NetworkProbe g_probe;
MemoryProbe g_memoryProbe;
NetworkProbe currentNetworkProbe() {
    std::lock_guard lock(g_probeMutex);
    return g_probe;
}
MemoryProbe currentMemoryProbe() {
    std::lock_guard lock(g_probeMutex);
    return g_memoryProbe;
}
}  // namespace

// Cached answers are not cleared: a host that has just checked the network turns to the new probe
// once its answer is over a second old.
void setNetworkProbe(NetworkProbe probe) {
    std::lock_guard lock(g_probeMutex);
    g_probe = std::move(probe);
}

// A host keeps its first memory reading, so the probe must be set before that reading to have an
// effect.
void setMemoryProbe(MemoryProbe probe) {
    std::lock_guard lock(g_probeMutex);
    g_memoryProbe = std::move(probe);
}

// An override is returned without touching the cache, so removing it brings back the detected
// state. Detection runs with mutex_ held, and a probe must therefore not call back into host
// methods that take it.
NetworkReachability HostPlatform::networkReachability() const {
    std::lock_guard lock(mutex_);
    if (networkOverride_) return *networkOverride_;
    // Watchers poll every frame; the interface list changes on a human time scale.
    const auto now = std::chrono::steady_clock::now();
    if (!networkCached_ || now - networkCheckedAt_ > std::chrono::seconds(1)) {
        if (const NetworkProbe probe = currentNetworkProbe()) {
            networkCached_ = probe();
        } else {
            const auto list = listNetworkInterfaces();
            networkCached_ = classifyInterfaces(list);
        }
        networkCheckedAt_ = now;
    }
    return *networkCached_;
}

// An empty value removes the override and is recorded as null in the trace.
void HostPlatform::setNetworkOverride(std::optional<NetworkReachability> r) {
    {
        std::lock_guard lock(mutex_);
        networkOverride_ = r;
    }
    world_.trace().record("host", {{"network", r ? nlohmann::json(networkReachabilityName(*r)) : nlohmann::json()}});
}

std::optional<NetworkReachability> HostPlatform::networkOverride() const {
    std::lock_guard lock(mutex_);
    return networkOverride_;
}

// Tries the override, the cached size, the probe, /proc/meminfo and at last sysconf. The first
// result is kept for the host's lifetime, even a 0 for an unknown size.
int HostPlatform::systemMemorySizeMb() const {
    std::lock_guard lock(mutex_);
    if (memoryOverride_) return *memoryOverride_;
    if (!memoryCached_) {
        // A probe may answer nullopt, in which case the system is asked below.
        if (const MemoryProbe probe = currentMemoryProbe()) memoryCached_ = probe();
    }
    if (!memoryCached_) {
        std::ifstream in("/proc/meminfo");
        std::stringstream text;
        // If the file cannot be opened the text stays empty, the parser returns nullopt and
        // sysconf takes over.
        if (in) text << in.rdbuf();
        memoryCached_ = parseMemTotalMb(text.str());
        if (!memoryCached_) {
            const long pages = sysconf(_SC_PHYS_PAGES);
            const long pageSize = sysconf(_SC_PAGESIZE);
            // Both sysconf calls return -1 on failure. Widening before the multiplication matters:
            // 4194304 pages of 4096 bytes are 16384 MB, but the byte count does not fit in 32
            // bits.
            memoryCached_ = pages > 0 && pageSize > 0
                                ? static_cast<int>(static_cast<int64_t>(pages) * pageSize / (1024 * 1024))
                                : 0;
        }
    }
    return *memoryCached_;
}

void HostPlatform::setMemoryOverride(std::optional<int> mb) {
    {
        std::lock_guard lock(mutex_);
        memoryOverride_ = mb;
    }
    world_.trace().record("host", {{"memoryMb", mb ? nlohmann::json(*mb) : nlohmann::json()}});
}

// Without an override the environment is read on each call; nothing is cached.
std::string HostPlatform::systemLanguage() const {
    {
        std::lock_guard lock(mutex_);
        if (languageOverride_) return *languageOverride_;
    }
    return systemLanguageFromEnvironment();
}

void HostPlatform::setLanguageOverride(std::optional<std::string> name) {
    // Recorded first, because name is moved from below.
    world_.trace().record("host", {{"language", name ? nlohmann::json(*name) : nlohmann::json()}});
    std::lock_guard lock(mutex_);
    languageOverride_ = std::move(name);
}

int HostPlatform::sleepTimeout() const {
    std::lock_guard lock(mutex_);
    return sleepTimeout_;
}

void HostPlatform::setSleepTimeout(int value) {
    // SystemSetting is the lowest accepted value. The warning calls sleepTimeout(), which takes
    // mutex_, so this test stays ahead of the lock.
    if (value < SleepTimeout::SystemSetting) {
        logWarning("Screen sleep timeout " + std::to_string(value) + " is not valid; kept " +
                   std::to_string(sleepTimeout()));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Setting the same value again leaves no trace record.
        if (sleepTimeout_ == value) return;
        sleepTimeout_ = value;
    }
    world_.trace().record("host", {{"sleepTimeout", value}});
}

// ---- starting programs ------------------------------------------------------------------------------

bool HostPlatform::spawn(const std::vector<std::string>& argv, const char* what) {
    reapFinished();
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to argv's own strings, which outlive the call. The cast is there because
    // the POSIX signature takes char* and not const char*.
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns the error number itself, so strerror gets rc and not errno.
    if (rc != 0) {
        logError(std::string(what) + ": cannot start '" + argv[0] + "': " + std::strerror(rc));
        return false;
    }
    std::lock_guard lock(mutex_);
    children_.push_back(pid);
    return true;
}

// Ended children stay as zombies until someone waits for them, so each spawn clears the earlier
// ones. WNOHANG returns 0 for a child still running, which keeps it listed; ECHILD means there is
// nothing left to wait for.
void HostPlatform::reapFinished() {
    std::lock_guard lock(mutex_);
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

// Blocks until each listed program has ended and returns how many were collected here, whatever
// their exit status.
int HostPlatform::waitForSpawned() {
    std::vector<pid_t> pids;
    {
        std::lock_guard lock(mutex_);
        // Taking the list out first lets the long wait run without mutex_ held, and reapFinished
        // cannot wait on the same processes meanwhile.
        pids.swap(children_);
    }
    int n = 0;
    for (pid_t pid : pids) {
        int status = 0;
        pid_t r;
        do r = waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r == pid) ++n;
    }
    return n;
}

// The game's links are web pages and the store's own pages. Anything else handed to the desktop
// opener could run or reveal something local (file:, a custom handler), and text starting with
// '-' would arrive as an option. A scheme starts with a letter, so neither can pass.
static bool openableUrl(std::string_view url) {
    const size_t sep = url.find("://");
    if (sep == std::string_view::npos) return false;
    std::string scheme(url.substr(0, sep));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https" && scheme != "market") return false;
    // A host (or, for the store, a page) must follow.
    const std::string_view rest = url.substr(sep + 3);
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

// Refuses empty text, control characters and other schemes, each with a warning and no trace
// record. An accepted link is recorded before it is opened, so the record stands even if the
// opener fails.
bool HostPlatform::openUrl(std::string_view url) {
    if (url.empty()) {
        logWarning("openUrl: refused an empty URL");
        return false;
    }
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            logWarning("openUrl: refused a URL with control characters");
            return false;
        }
    }
    if (!openableUrl(url)) {
        logWarning("openUrl: refused '" + std::string(url) +
                   "': only http://, https:// and market:// addresses are opened");
        return false;
    }
    world_.trace().record("open_url", {{"url", std::string(url)}});
    // An installed opener replaces the external program entirely, and its answer becomes the
    // result.
    if (urlOpener_) return urlOpener_(url);
    const char* opener = std::getenv("SPOTLESS_OPENER");
    if (!opener || !*opener) opener = "xdg-open";
    // The link travels as one argument of its own, so spaces or & in it do not split it.
    return spawn({opener, std::string(url)}, "openUrl");
}

void HostPlatform::setUrlOpener(std::function<bool(std::string_view)> opener) { urlOpener_ = std::move(opener); }

void HostPlatform::setNetworkSettingsCommand(std::vector<std::string> argv) {
    std::lock_guard lock(mutex_);
    networkSettingsCommand_ = std::move(argv);
}

bool HostPlatform::openNetworkSettings() {
    std::vector<std::string> cmd;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the lock is free again before spawn, which takes mutex_ itself.
        cmd = networkSettingsCommand_;
    }
    // With no command set, nothing is started and the answer is false. The attempt is recorded
    // either way.
    const bool opened = !cmd.empty() && !cmd[0].empty() && spawn(cmd, "Network settings");
    world_.trace().record("network_settings", {{"command", cmd}, {"opened", opened}});
    return opened;
}

// ---- logger plugin and device identity -----------------------------------------------------------

std::string HostPlatform::logFilePath() const {
    const std::string dir = store_.directory();
    // An empty path tells the caller that the store has no directory and so no log file.
    return dir.empty() ? std::string() : LogFile::pathIn(dir);
}

// The logger plugin's lines join the engine's log: one path to the console, the trace and the
// file, each line with its level.
void HostPlatform::writeLogLine(char level, std::string_view line) {
    // Any level other than 'E' or 'W' is logged as Info.
    logLine(level == 'E' ? LogLevel::Error : level == 'W' ? LogLevel::Warning : LogLevel::Info, line);
}

// The file is opened on the first line that needs it. A failure is remembered and not retried, so
// the warning appears once; a store without a directory counts as a failure but gives no warning.
void HostPlatform::appendLogFile(char level, std::string_view line) {
    std::string failure;
    {
        std::lock_guard lock(mutex_);
        if (!logFile_ && !logFileFailed_) {
            const std::string dir = store_.directory();
            if (dir.empty()) {
                logFileFailed_ = true;
                return;
            }
            auto f = std::make_unique<LogFile>(dir);
            if (f->ok())
                logFile_ = std::move(f);
            else {
                logFileFailed_ = true;
                // Kept for later so the warning is sent after mutex_ is released, leaving the lock
                // free should logging lead back into the host.
                failure = LogFile::pathIn(dir);
            }
        }
    }
    if (logFile_) logFile_->write(level, line);
    if (!failure.empty()) logWarning("cannot open the log file " + failure);
}

// Returns the stored identifier if it has the shape of a UUID. Otherwise, on first use or with a
// damaged value, it makes a new one and stores it, so later calls give the same answer.
std::string HostPlatform::advertisingId() {
    KeyValueStore& shared = shared_;
    std::string id = shared.getString(kAdvertisingIdKey);
    if (looksLikeUuid(id)) return id;
    // Throw-away stores (tests, scenario runs) get an identifier that follows the world's seed,
    // so their traces repeat; a real install draws one from the system.
    std::mt19937_64 gen;
    if (world_.options().temporaryStore) {
        gen.seed(world_.options().seed ^ 0x9e3779b97f4a7c15ull);
    } else {
        std::random_device rd;
        // random_device yields 32 bits a draw, so two draws make up the 64-bit seed.
        gen.seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
    }
    id = makeUuid(gen);
    shared.setString(kAdvertisingIdKey, id);
    return id;
}

}  // namespace engine
