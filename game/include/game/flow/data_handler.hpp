#pragma once
// The persistent holder of the next-level list. The first instance to start wins and survives
// every later scene load; a copy that arrives with a later scene removes itself.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/process.hpp"

class DataHandler : public engine::Component {
public:
    // The surviving instance (null until one has started).
    static inline engine::ProcessStatic<DataHandler*> Instance{"DataHandler.Instance", nullptr};

    // Level scene names in next-level order; "NextLvl" indexes into it. A scene that leaves it
    // out gets the build's levels (game/flow/level_list.hpp).
    std::vector<std::string> sceneName;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // Creates "NextLvl" = 0 when absent and brings it back to 0 when it lies outside the list.
    void NextLevelHandler();
    // Bookkeeping of one completion of the active scene: while its key is at most 1 it becomes 2
    // and "LevelNo" advances.
    void LevelComplete();

    // Which scenes can be loaded; by default, those in this build's list.
    using SceneExists = std::function<bool(const std::string&)>;

    // Advances "NextLvl" through the list to the next scene that exists and answers its name.
    // After the last entry it wraps to the first; entries that do not exist are passed over.
    // When the entries left before the end of the list do not exist (levels still to come), or
    // none does, it answers empty and stores nothing: there is no next level to load yet.
    std::string AdvanceNextLevel(const SceneExists& exists = {});
};
