/*
 * Holds the order of levels as a code and a list of integers, and lets a remote text replace both.
 * awake publishes the instance, fills an empty sequence, and calls GetSequence; start calls it
 * once more. Each pass offers the current order as JSON for the default, stores the answer, and
 * adopts it only after OrderStructure::fromJson has accepted the whole record.
 */
#include "game/flow/level_order.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/json_input.hpp"
#include "engine/core/log.hpp"
#include "game/flow/level_list.hpp"
#include "services/monetization_services.hpp"

// Code "A" with sequence 1, 0 becomes {"SetCode":"A","SetSequence":[1,0]}, the same shape that
// fromJson accepts.
std::string OrderStructure::toJson() const {
    nlohmann::ordered_json j;
    j["SetCode"] = SetCode;
    j["SetSequence"] = SetSequence;
    return j.dump();
}

std::optional<OrderStructure> OrderStructure::fromJson(std::string_view text, std::string* error,
                                                       const std::string& source) {
    auto fail = [&](std::string why) -> std::optional<OrderStructure> {
        if (error) *error = source + ": " + why;
        return std::nullopt;
    };
    // The game's one reader of outside JSON: a fault comes with its line and column, as in a file.
    std::string parseError;
    const std::optional<nlohmann::json> parsed = engine::tryParseJsonDocument(text, source, &parseError);
    if (!parsed) {
        if (error) *error = parseError;
        return std::nullopt;
    }
    const nlohmann::json& j = *parsed;
    if (!j.is_object()) return fail("expected an object {\"SetCode\": ..., \"SetSequence\": [...]}, got " + j.dump());
    // A record missing a member is refused as a whole, so the order never ends up half replaced.
    const auto code = j.find("SetCode");
    if (code == j.end() || !code->is_string()) return fail("\"SetCode\" must be a string");
    const auto seq = j.find("SetSequence");
    if (seq == j.end() || !seq->is_array()) return fail("\"SetSequence\" must be an array of integers");
    OrderStructure out;
    out.SetCode = code->get<std::string>();
    out.SetSequence.reserve(seq->size());
    for (size_t i = 0; i < seq->size(); ++i) {
        const nlohmann::json& v = (*seq)[i];
        const std::string at = "\"SetSequence\"[" + std::to_string(i) + "]: ";
        if (!v.is_number_integer()) return fail(at + "expected an integer, got " + v.dump());
        // Unsigned values are tested in their own type because a huge one read as int64_t could
        // turn negative and slip under the upper limit: 18446744073709551615 would become -1. So
        // 2147483647 passes, 2147483648 fails, and -5 takes the signed branch.
        const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= std::numeric_limits<int32_t>::max()
                                                 : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                                       v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!fits) return fail(at + "expected an integer from -2147483648 to 2147483647, got " + v.dump());
        out.SetSequence.push_back(static_cast<int32_t>(v.get<int64_t>()));
    }
    return out;
}

void LevelOrder::awake() {
    Instance = this;
    // Without an order of its own the map shows the build's levels as listed.
    if (sequence.empty()) {
        // Three levels give the sequence 0, 1, 2; if the level list is unavailable the sequence
        // stays empty.
        const size_t levels = buildLevels(world()).size();
        for (size_t i = 0; i < levels; ++i) sequence.push_back(static_cast<int32_t>(i));
    }
    GetSequence();
}

void LevelOrder::start() { GetSequence(); }

void LevelOrder::onDestroy() {
    // Clears the pointer only while it still refers to this object, so an older instance destroyed
    // late does not wipe out a newer one that took over in awake.
    if (Instance.get() == this) Instance = nullptr;
}

void LevelOrder::GetSequence() {
    // Must be reset before the request, since the callback passed to it sets the flag. The event
    // below goes out only if that callback has run by the time the text is parsed.
    sendEvent = false;
    // Getting this default back parses to the order already held, so nothing changes; the call
    // from start offers whatever the call from awake adopted.
    const std::string defaultText = ArrayToJsonString();
    remoteSequence =
        MonetizationServices::Remote::GetRemoteValueString(remoteKey, defaultText, [this] { sendEvent = true; });
    if (remoteSequence.empty()) return;
    if (!JsonStringToArray()) return;  // a text that does not parse keeps the order and sends nothing
    if (sendEvent)
        MonetizationServices::Analytics::SendEvent(MonetizationServices::Analytics::AnalyticsType::Extras,
                                                   {"Level_Order ", code});
}

std::string LevelOrder::ArrayToJsonString() const { return OrderStructure{code, sequence}.toJson(); }

bool LevelOrder::JsonStringToArray() {
    std::string why;
    auto parsed = OrderStructure::fromJson(remoteSequence, &why, remoteKey);
    if (!parsed) {
        engine::logError("LevelOrder: the level order is ignored: " + why);
        return false;
    }
    // Both members change only after the parse has succeeded, and before GetSequence sends its
    // event, which therefore carries the new code.
    code = std::move(parsed->SetCode);
    sequence = std::move(parsed->SetSequence);
    return true;
}

void LevelOrder::DebugData() { engine::logError("Key :" + remoteKey + "\n Data :" + ArrayToJsonString()); }
