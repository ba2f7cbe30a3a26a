#pragma once
// Arranges the level map's buttons in the order LevelOrder obtained, numbers them 1, 2, 3 ... in
// that order and unlocks the first one. An order that does not fit the buttons leaves the map in
// its scene order.
#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/input/ui.hpp"

class UIObjectReorderer : public engine::Component {
public:
    static constexpr const char* kLengthError =
        "The number of UI objects and the new order array must be the same length.";

    std::vector<engine::RectTransform*> uiObjects;  // the buttons' containers in scene order
    std::vector<int32_t> newOrder;                  // taken from LevelOrder.Instance.sequence
    std::vector<engine::Text*> newLvl;              // number label of each button (as uiObjects)
    int32_t lvlNo = 1;                              // the next number to give

    void start() override;
    void ReorderUIObjects();
    void LevelNumbering();
    void UnLockChild();
};
