/*
 * Keeps a level order, a code plus a list of integers, which a remote text may replace.
 * GetSequence serialises the current order as the default, requests the text stored under
 * remoteKey and parses the answer back into the same fields, so getting the default back changes
 * nothing. Both awake and start run it; awake publishes Instance first, and onDestroy clears that
 * only if it still points to this object.
 */
#include "game/flow/level_order.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "services/monetization_services.hpp"

// Code "A" with levels 0 and 2 gives {"SetCode":"A","SetSequence":[0,2]}, the shape fromJson
// accepts.
std::string OrderStructure::toJson() const {
    nlohmann::ordered_json j;
    j["SetCode"] = SetCode;
    j["SetSequence"] = SetSequence;
    return j.dump();
}

std::optional<OrderStructure> OrderStructure::fromJson(std::string_view text, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<OrderStructure> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // With exceptions off, a syntax error or an empty text yields a discarded value instead of a
    // throw.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return fail("not valid JSON");
    if (!j.is_object()) return fail("not a JSON object");
    // A record missing a member is refused as a whole, so the order never ends up half replaced.
    const auto code = j.find("SetCode");
    if (code == j.end() || !code->is_string()) return fail("\"SetCode\" must be a string");
    const auto seq = j.find("SetSequence");
    if (seq == j.end() || !seq->is_array()) return fail("\"SetSequence\" must be an array of integers");
    // Filled locally and returned only after the whole list has passed, so one bad entry discards
    // the good ones before it.
    OrderStructure out;
    out.SetCode = code->get<std::string>();
    out.SetSequence.reserve(seq->size());
    for (const auto& v : *seq) {
        if (!v.is_number_integer()) return fail("\"SetSequence\" must be an array of integers");
        // Read as 64 bits so the range can be tested before narrowing: 2147483648 is refused
        // instead of wrapping to a negative level.
        const auto n = v.get<int64_t>();
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            return fail("\"SetSequence\" entry out of range");
        out.SetSequence.push_back(static_cast<int32_t>(n));
    }
    return out;
}

void LevelOrder::awake() {
    Instance = this;
    GetSequence();
}

void LevelOrder::start() { GetSequence(); }

void LevelOrder::onDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

void LevelOrder::GetSequence() {
    // Clears what an earlier run left; the event below goes out only if the callback has run by
    // the time parsing succeeds.
    sendEvent = false;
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
    auto parsed = OrderStructure::fromJson(remoteSequence, &why);
    if (!parsed) {
        engine::logError("LevelOrder: level order for key '" + remoteKey + "' ignored: " + why);
        return false;
    }
    // Both members change together, after parsing has succeeded. The event in GetSequence is sent
    // later and so carries the new code.
    code = std::move(parsed->SetCode);
    sequence = std::move(parsed->SetSequence);
    return true;
}

void LevelOrder::DebugData() { engine::logError("Key :" + remoteKey + "\n Data :" + ArrayToJsonString()); }
