// Reading and checking sandbox profiles. The clients read their fields as they answer, often on
// their own threads, so a value of the wrong kind is refused here, once, with the field named.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "clients/sandbox/sandbox.hpp"
#include "engine/core/json_input.hpp"

namespace clients::sandbox {

namespace {

using nlohmann::json;

// Latencies and countdowns stop at a day, as the scenario's durations do.
constexpr double kDaySeconds = 86400;

// Decides which test problem() applies to a value. A new kind needs a case there, and if it uses
// lo, hi or names, those have to be set in the Field.
enum class Kind {
    Seconds,      // 0 .. a day
    Share,        // 0 .. 1
    Amount,       // USD per impression, 0 .. 1,000,000 (its micros fit the paid event)
    Whole,        // a whole number from lo to hi
    Flag,         // true or false
    Text,         // any string
    Name,         // one of `names`
    Object,       // any object
    Purposes,     // '0'/'1' per purpose
    Attribution,  // an object of texts
};

// What the Adjust client takes from `adjust.attribution`.
constexpr const char* kAttributionFields[] = {"trackerToken", "trackerName", "network",   "campaign",
                                              "adgroup",      "creative",    "clickLabel"};

// The calls `errors` can refuse ("client.Call"), as the clients ask for them.
constexpr const char* kInjectableCalls[] = {"remoteconfig.SetDefaults",
                                            "appmetrica.ReportEvent",
                                            "appmetrica.ReportAdRevenue",
                                            "appmetrica.ReportExternalAttribution",
                                            "appmetrica.ReportUnhandledException",
                                            "ump.RequestConsentInfoUpdate",
                                            "ump.LoadAndShowConsentFormIfRequired"};

// The sections of a profile; "comment" is for the reader of the file.
constexpr const char* kSections[] = {"comment", "device", "user", "firebase", "remoteConfig", "adjust",
                                     "consent", "review", "max",  "admob",    "ads",          "errors"};

constexpr const char* kAdFormats[] = {"interstitial", "rewarded", "appOpen", "banner", "mrec"};

// One rule for a field. names counts for Kind::Name alone, lo and hi for Kind::Whole alone. An
// initializer_list does not own its array, so a Field must not be kept beyond the call whose
// argument list spells it out.
struct Field {
    const char* name;
    Kind kind;
    std::initializer_list<const char*> names = {};
    double lo = 0, hi = 0;
};

// Goes by value and not by JSON type: 3.0 passes, 3.5 does not. The comparison is made in double,
// which is exact for the bounds used here, the largest being 1e15 and so below 2^53.
bool whole(const json& v, double lo, double hi) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::floor(d) == d && d >= lo && d <= hi;
}

// "a", "b" or "c"
std::string quoted(std::initializer_list<const char*> names) {
    std::string s;
    size_t i = 0;
    for (const char* n : names) {
        // Before the last name comes " or ", before the others a comma: with three names, i = 1
        // gives the comma and i = 2 gives " or ", because 2 + 1 equals the size.
        if (i > 0) s += i + 1 == names.size() ? " or " : ", ";
        s += std::string("\"") + n + "\"";
        ++i;
    }
    return s;
}

// Why `v` cannot be the field, or "".
std::string problem(const Field& f, const json& v) {
    // Returns the reason alone; checkFields() adds the place and the field's name. The type is
    // tested before the value is read, since get<double>() on a string would throw nlohmann's own
    // error instead of naming the field.
    switch (f.kind) {
        case Kind::Seconds:
            if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= kDaySeconds) return "";
            return "expected seconds from 0 to 86400";
        case Kind::Share:
            if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1) return "";
            return "expected a share from 0 to 1";
        case Kind::Amount:
            if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1e6) return "";
            return "expected an amount in USD from 0 to 1000000";
        case Kind::Whole:
            if (whole(v, f.lo, f.hi)) return "";
            return "expected a whole number from " + std::to_string(static_cast<long long>(f.lo)) + " to " +
                   std::to_string(static_cast<long long>(f.hi));
        case Kind::Flag:
            return v.is_boolean() ? "" : "expected true or false";
        case Kind::Text:
            return v.is_string() ? "" : "expected text";
        case Kind::Name:
            if (v.is_string() && std::any_of(f.names.begin(), f.names.end(),
                                             [&](const char* n) { return v.get_ref<const std::string&>() == n; }))
                return "";
            return "expected " + quoted(f.names);
        case Kind::Object:
            return v.is_object() ? "" : "expected an object";
        case Kind::Purposes: {
            if (v.is_string()) {
                const auto& s = v.get_ref<const std::string&>();
                // "1010" passes; "" and "12" do not. The number of purposes is not checked.
                if (!s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c == '0' || c == '1'; }))
                    return "";
            }
            return "expected '0' or '1' per purpose, purpose 1 first";
        }
        case Kind::Attribution:
            // Only the outer shape is checked here; the members are checked in checkFields(),
            // which can name the one that is wrong.
            return v.is_object() ? "" : "expected an object";
    }
    return "";
}

// Throws one readable line, for example: sandbox patch: ads.autoClose: expected seconds from 0 to
// 86400. The "sandbox" scenario step fails with this text.
[[noreturn]] void refuse(const std::string& where, const std::string& field, const std::string& reason) {
    throw std::runtime_error(where + ": " + field + ": " + reason);
}

// "a, b, c"
template <class Names>
std::string listed(const Names& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
}

// A name the readers do not know is a slip (a misspelt field would be silently ignored).
void refuseUnknown(const json& object, const std::string& path, const std::vector<std::string>& known, const char* what,
                   const std::string& where) {
    // An empty path marks the top level, where the name stands alone; below it the message gives
    // the full path, such as device.memory. A name is refused even when its value is null.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            refuse(where, path.empty() ? it.key() : path + "." + it.key(),
                   std::string("unknown ") + what + " (known: " + listed(known) + ")");
}

// The fields of one section (or of an ad format's object inside a vendor's section); `more` are
// the names of members checked apart (a vendor's ad formats).
void checkFields(const json& section, const std::string& path, std::initializer_list<Field> fields,
                 const std::string& where, const std::vector<std::string>& more = {}) {
    // Unknown names are looked for first, then each listed field that is set is checked against
    // its kind. The first problem throws, so a profile with two mistakes reports them one at a
    // time.
    std::vector<std::string> known;
    for (const Field& f : fields) known.emplace_back(f.name);
    known.insert(known.end(), more.begin(), more.end());
    refuseUnknown(section, path, known, "field", where);
    for (const Field& f : fields) {
        auto it = section.find(f.name);
        // Null counts as unset, which matches SandboxHub::setting(): it returns the fallback for a
        // null.
        if (it == section.end() || it->is_null()) continue;
        const std::string name = path + "." + f.name;
        if (std::string reason = problem(f, *it); !reason.empty()) refuse(where, name, reason);
        if (f.kind == Kind::Attribution) {
            refuseUnknown(*it, name, {std::begin(kAttributionFields), std::end(kAttributionFields)}, "field", where);
            // The client reads each as text; null included, which would end it.
            for (auto a = it->begin(); a != it->end(); ++a)
                if (!a->is_string()) refuse(where, name + "." + a.key(), "expected text");
        }
    }
}

// The section `name` of the profile when it is set, checked to be an object.
const json* section(const json& profile, const char* name, const std::string& where) {
    // A null result means the section is unset and its checks are skipped. The pointer leads into
    // profile, so it is good only while profile lives unchanged.
    auto it = profile.find(name);
    if (it == profile.end() || it->is_null()) return nullptr;
    if (!it->is_object()) refuse(where, name, "expected an object");
    return &*it;
}

// Both ad vendors share these rules: first the vendor's own fields, then each ad format's object.
// The format names are passed as further known names, or the first check would refuse them as
// unknown.
void checkVendor(const json& profile, const char* vendor, const std::string& where) {
    const json* s = section(profile, vendor, where);
    if (!s) return;
    checkFields(
        *s, vendor,
        {{"start", Kind::Name, {"success", "never"}}, {"startDelay", Kind::Seconds}, {"networkName", Kind::Text}},
        where, {std::begin(kAdFormats), std::end(kAdFormats)});
    for (const char* format : kAdFormats) {
        auto it = s->find(format);
        if (it == s->end() || it->is_null()) continue;
        const std::string path = std::string(vendor) + "." + format;
        if (!it->is_object()) refuse(where, path, "expected an object");
        checkFields(*it, path,
                    {{"fill", Kind::Share},
                     {"latency", Kind::Seconds},
                     {"revenue", Kind::Amount},
                     {"errorCode", Kind::Whole, {}, -2147483648.0, 2147483647.0},
                     {"errorMessage", Kind::Text},
                     {"showError", Kind::Text},
                     {"refresh", Kind::Seconds},
                     {"collapsible", Kind::Flag}},
                    where);
    }
}

// Opened in binary so that the bytes reach the parser unchanged on every platform.
std::string readProfileFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("sandbox profile " + file.string() + ": cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Throws std::runtime_error at the first problem and returns quietly otherwise; where is the start
// of each message. No section is required, so an empty object passes. SandboxHub runs it on
// creation and on each patch, ParseProfile() on each text it merges, so a new section or field has
// to be entered here before a profile can use it.
void CheckProfile(const nlohmann::json& profile, const std::string& where) {
    if (!profile.is_object()) throw std::runtime_error(where + ": expected an object");
    refuseUnknown(profile, "", {std::begin(kSections), std::end(kSections)}, "section", where);
    // Checked apart because section() insists on an object and this one is text.
    if (auto c = profile.find("comment"); c != profile.end() && !c->is_null() && !c->is_string())
        refuse(where, "comment", "expected text");
    // The network names are the ones SandboxHub::applyNetwork() tells apart; a name added here
    // alone would act as wifi there.
    if (const json* s = section(profile, "device", where))
        checkFields(*s, "device",
                    {{"network", Kind::Name, {"wifi", "carrier", "none", "real"}},
                     // Up to 1 TiB.
                     {"memoryMB", Kind::Whole, {}, 1, 1048576}},
                    where);
    if (const json* s = section(profile, "user", where))
        checkFields(*s, "user", {{"acceptsPrivacyPolicy", Kind::Flag}}, where);
    if (const json* s = section(profile, "firebase", where))
        checkFields(*s, "firebase",
                    {{"dependencies",
                      Kind::Name,
                      {"available", "missing", "disabled", "invalid", "permissions", "update_required", "updating"}},
                     {"readyDelay", Kind::Seconds}},
                    where);
    if (const json* s = section(profile, "remoteConfig", where))
        checkFields(*s, "remoteConfig",
                    {{"setDefaultsDelay", Kind::Seconds},
                     {"fetchDelay", Kind::Seconds},
                     {"activateDelay", Kind::Seconds},
                     {"fetch", Kind::Name, {"success", "failure", "never"}},
                     {"values", Kind::Object},
                     // Milliseconds since 1970, up to the year 33658.
                     {"fetchTimeBase", Kind::Whole, {}, 0, 1e15}},
                    where);
    if (const json* s = section(profile, "adjust", where))
        checkFields(*s, "adjust", {{"attribution", Kind::Attribution}, {"attributionDelay", Kind::Seconds}}, where);
    if (const json* s = section(profile, "consent", where))
        checkFields(*s, "consent",
                    {{"geography", Kind::Name, {"eea", "other"}},
                     {"formRequired", Kind::Flag},
                     {"answer", Kind::Name, {"wait", "acceptAll", "rejectAll", "custom"}},
                     {"purposes", Kind::Purposes},
                     {"updateDelay", Kind::Seconds},
                     {"formDelay", Kind::Seconds},
                     {"answerDelay", Kind::Seconds}},
                    where);
    if (const json* s = section(profile, "review", where))
        checkFields(*s, "review",
                    {{"request", Kind::Name, {"success", "failure"}},
                     {"launch", Kind::Name, {"shown", "quota", "failure"}},
                     {"delay", Kind::Seconds}},
                    where);
    checkVendor(profile, "max", where);
    checkVendor(profile, "admob", where);
    if (const json* s = section(profile, "ads", where))
        checkFields(*s, "ads",
                    {{"countdown", Kind::Seconds}, {"rewardedCountdown", Kind::Seconds}, {"autoClose", Kind::Seconds}},
                    where);
    // Only the names are checked, not the values: SandboxHub::injectedError() takes a string as it
    // is and turns other values, null aside, into their JSON text.
    if (const json* s = section(profile, "errors", where))
        refuseUnknown(*s, "errors", {std::begin(kInjectableCalls), std::end(kInjectableCalls)}, "call", where);
}

// Lays the text over base as a JSON merge patch: fields it does not mention keep base's value and
// a null removes one. With base {"ads": {"countdown": 5}} and text {"ads": {"autoClose": 2}} the
// result has both fields. base itself is not changed.
nlohmann::json ParseProfile(const nlohmann::json& base, std::string_view text, const std::string& file) {
    json patch;
    try {
        // The game's one entry point for outside JSON: nesting and number limits, one message.
        patch = engine::parseJsonDocument(text, file);
    } catch (const engine::JsonInputError& e) {
        // Turned into std::runtime_error so that callers meet the same type as for a wrong field.
        throw std::runtime_error(std::string("sandbox profile ") + e.what());
    }
    // merge_patch() with anything but an object would replace the whole profile instead of adding
    // to it.
    if (!patch.is_object()) throw std::runtime_error("sandbox profile " + file + ": expected an object");
    json profile = base.is_object() ? base : json::object();
    profile.merge_patch(patch);
    CheckProfile(profile, "sandbox profile " + file);
    return profile;
}

// Builds the profile in layers: an empty object, then default.json if there is one, then the named
// profile over it. A named file therefore needs only the fields that differ from the default.
nlohmann::json LoadProfile(const std::string& assetsRoot, const std::string& nameOrPath) {
    const std::filesystem::path dir = std::filesystem::path(assetsRoot) / "sandbox";
    // Without a shipped default the clients' own defaults apply (a healthy first install).
    json profile = json::object();
    if (std::filesystem::exists(dir / "default.json"))
        profile = ParseProfile(profile, readProfileFile(dir / "default.json"), (dir / "default.json").string());
    if (nameOrPath.empty() || nameOrPath == "default") return profile;
    std::filesystem::path file = nameOrPath;
    // An existing path ending in .json is taken as it is; anything else is a name in the sandbox
    // folder, so "offline" becomes offline.json there. The extension test keeps a folder that
    // happens to be called "offline" in the working directory from being picked up.
    if (!std::filesystem::exists(file) || file.extension() != ".json") file = dir / (nameOrPath + ".json");
    if (!std::filesystem::exists(file))
        throw std::runtime_error("sandbox profile '" + nameOrPath + "' not found (known: " + [&] {
            std::string names;
            for (const auto& n : ProfileNames(assetsRoot)) names += (names.empty() ? "" : ", ") + n;
            return names;
        }() + ")");
    return ParseProfile(profile, readProfileFile(file), file.string());
}

std::vector<std::string> ProfileNames(const std::string& assetsRoot) {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec a missing folder gives an empty list instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(assetsRoot) / "sandbox", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // Directory order is not specified, so the names are sorted to keep the list the same from run
    // to run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace clients::sandbox
