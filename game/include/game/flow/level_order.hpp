#pragma once
// The order of the level buttons on the level map, taken from remote configuration as a small
// JSON record. The facade caches the first text it hands out, so the order taken on the first
// launch stays in force on later launches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/process.hpp"

// The level-order record exchanged as JSON: {"SetCode":"Default","SetSequence":[0,1,2,3]}.
struct OrderStructure {
    std::string SetCode;
    std::vector<int32_t> SetSequence;

    // Compact JSON, members in this order.
    std::string toJson() const;
    // Null when the text is not a JSON object holding a string "SetCode" and an array of 32-bit
    // integers "SetSequence"; `error` then says why, naming `source` (the remote key) and, for
    // text that does not parse, the line and column.
    static std::optional<OrderStructure> fromJson(std::string_view text, std::string* error = nullptr,
                                                  const std::string& source = "Level_Order");
};

class LevelOrder : public engine::Component {
public:
    // The most recently created instance.
    static inline engine::ProcessStatic<LevelOrder*> Instance{"LevelOrder.Instance", nullptr};

    std::string remoteKey;         // remote-configuration key carrying the order
    std::string code = "Default";  // the order set in force (SetCode)
    // Element i: index of the map button shown at position i. Left out by the scene: the build's
    // levels in their listed order (0, 1, 2, ...).
    std::vector<int32_t> sequence;
    std::string remoteSequence;  // the last text obtained for remoteKey
    bool sendEvent = false;      // set by the fetch notification

    void awake() override;
    void start() override;
    void onDestroy() override;

    void GetSequence();
    std::string ArrayToJsonString() const;
    // Replaces code and sequence from remoteSequence; false (values kept) when it does not parse.
    bool JsonStringToArray();
    void DebugData();
};
