/*
 * Arranges the active children that have a RectTransform in a top-down grid, then sets its own
 * height to fit the rows.
 */
#include "game/flow/map_layout.hpp"

#include <algorithm>

#include "engine/core/object.hpp"
#include "engine/input/ui.hpp"

void MapLayout::Layout() {
    // Keeps the divisions below from dividing by zero.
    const int cols = std::max(1, columns);
    auto* self = gameObject().getComponent<engine::RectTransform>();
    const auto& slots = transform().children();
    int placed = 0;
    for (engine::GameObject* slot : slots) {
        if (!slot->activeSelf()) continue;
        auto* rt = slot->getComponent<engine::RectTransform>();
        if (!rt) continue;
        const int row = placed / cols;
        int col = placed % cols;
        // With three columns, the fourth slot starts row 1 at column 2 instead of 0.
        if (snake && (row % 2 == 1)) col = cols - 1 - col;
        // Cells hang from the top edge, centred across the width.
        rt->anchorMin = rt->anchorMax = {0.5f, 1.0f};
        // Three columns 100 wide get x values of -100, 0 and 100.
        rt->anchoredPosition = {(static_cast<float>(col) - (cols - 1) / 2.0f) * cellSize.x,
                                -(paddingTop + (static_cast<float>(row) + 0.5f) * cellSize.y)};
        ++placed;
    }
    if (self) {
        // Rounds up: seven slots in three columns need three rows.
        const int rows = (placed + cols - 1) / cols;
        self->sizeDelta.y = paddingTop + static_cast<float>(rows) * cellSize.y + paddingBottom;
    }
}
