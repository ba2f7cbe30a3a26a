#pragma once
// The persistent holder of the next-level list. The first instance to start wins and survives
// every later scene load; a copy that arrives with a later scene removes itself.
#include <string>
#include <vector>

#include "engine/core/process.hpp"
#include "engine/core/component.hpp"

class DataHandler : public engine::Component {
public:
    // The surviving instance (null until one has started).
    static inline engine::ProcessStatic<DataHandler*> Instance{"DataHandler.Instance", nullptr};

    // Level scene names in next-level order; "NextLvl" indexes into it.
    std::vector<std::string> sceneName;

    void start() override;
    void onDestroy() override;

    // Creates "NextLvl" = 0 when absent and brings it back to 0 when it lies outside the list.
    void NextLevelHandler();
    // Bookkeeping of one completion of the active scene: while its key is at most 1 it becomes 2
    // and "LevelNo" advances.
    void LevelComplete();

    // Advances "NextLvl" by one through the list, wrapping to 0, and answers the scene name it
    // now points at. Empty (and nothing stored) when the list is empty.
    std::string AdvanceNextLevel();
};
