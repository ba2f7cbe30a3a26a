/*
 * Rearranges the level map to follow the sequence in LevelOrder, then opens the first level and
 * numbers the buttons. ReorderUIObjects() checks the length and the content of the sequence before
 * it moves anything, so a bad order leaves the map untouched. newOrder[i] is the index of the
 * button that goes to place i; UnLockChild() and LevelNumbering() index with the same values and
 * so run after the checks.
 */
#include "game/flow/ui_object_reorderer.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "game/flow/level_order.hpp"
#include "game/flow/scene_unlock.hpp"

namespace {

// Every button exactly once: anything else would leave a button out of the map or place one
// twice.
bool isPermutation(const std::vector<int32_t>& order, size_t n) {
    if (order.size() != n) return false;
    std::vector<bool> seen(n, false);
    // For n = 3, {2, 0, 1} passes, {0, 0, 1} fails on the second 0 and {0, 1, 3} fails on the
    // range. The range is tested first because v then indexes seen.
    for (int32_t v : order) {
        if (v < 0 || static_cast<size_t>(v) >= n || seen[static_cast<size_t>(v)]) return false;
        seen[static_cast<size_t>(v)] = true;
    }
    return true;
}

}  // namespace

void UIObjectReorderer::start() { ReorderUIObjects(); }

void UIObjectReorderer::ReorderUIObjects() {
    if (LevelOrder* order = LevelOrder::Instance) {
        newOrder = order->sequence;
    } else {
        engine::logError("UIObjectReorderer: no LevelOrder in the scene; the map keeps its scene order");
        return;
    }
    if (uiObjects.size() != newOrder.size()) {
        engine::logError(kLengthError);
        engine::logInfo("UI Object " + std::to_string(uiObjects.size()) + "____New Level" +
                        std::to_string(newOrder.size()));
        return;
    }
    if (!isPermutation(newOrder, uiObjects.size())) {
        engine::logError("UIObjectReorderer: the new order must name every UI object once (0 to " +
                         std::to_string(static_cast<long long>(uiObjects.size()) - 1) +
                         "); the map keeps its scene order");
        return;
    }
    const size_t n = std::min(newLvl.size(), newOrder.size());
    // With newOrder {2, 0, 1}, button 2 becomes sibling 0, button 0 sibling 1 and button 1 sibling
    // 2. Counting upward keeps the places already filled from shifting when the buttons share a
    // parent.
    for (size_t i = 0; i < n; ++i)
        if (engine::RectTransform* slot = uiObjects[static_cast<size_t>(newOrder[i])])
            slot->transform().setSiblingIndex(static_cast<int>(i));
    UnLockChild();
    LevelNumbering();
}

void UIObjectReorderer::LevelNumbering() {
    const size_t n = std::min(newLvl.size(), newOrder.size());
    for (size_t i = 0; i < n; ++i) {
        const auto at = static_cast<size_t>(newOrder[i]);
        // If lvlNo starts at 1 and newOrder is {2, 0, 1}, label 2 reads "1", label 0 "2" and label
        // 1 "3". A null label still uses up its number.
        if (at < newLvl.size() && newLvl[at]) newLvl[at]->text = std::to_string(lvlNo);
        ++lvlNo;
    }
}

void UIObjectReorderer::UnLockChild() {
    if (newOrder.empty() || static_cast<size_t>(newOrder[0]) >= uiObjects.size() || !uiObjects[newOrder[0]]) return;
    engine::GameObject& first = uiObjects[static_cast<size_t>(newOrder[0])]->gameObject();
    engine::logInfo(first.name() + "__Maybe");
    engine::Transform* child = first.transform().child(0);
    SceneUnlock* unlock = child ? child->gameObject().getComponent<SceneUnlock>() : nullptr;
    if (!unlock) {
        engine::logError("UIObjectReorderer: the first child of '" + first.name() + "' has no SceneUnlock");
        return;
    }
    // FirstUnlock() opens the button now, and lockCheck makes a SceneUnlock::start() that runs
    // later show the stars too.
    unlock->lockCheck = true;
    unlock->FirstUnlock();
}
