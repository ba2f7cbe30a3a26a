#include "game/flow/data_handler.hpp"

#include <cstdint>

#include "engine/core/log.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "game/flow/level_list.hpp"
#include "game/flow/progress_keys.hpp"

namespace {

// An index outside the list (a shorter list after an update, or a damaged negative value) is
// brought back to the first entry.
bool outsideList(int index, size_t size) { return index < 0 || static_cast<size_t>(index) >= size; }

}  // namespace

void DataHandler::awake() {
    if (sceneName.empty()) sceneName = buildLevels(world());
}

void DataHandler::start() {
    auto& store = world().store();
    engine::logInfo("DataHandler: " + std::to_string(sceneName.size()) + " scenes, NextLvl " +
                    std::to_string(store.getInt(ProgressKeys::NextLvl)));
    DataHandler* current = Instance;
    if (current && current != this) {
        world().destroy(&gameObject());
        return;
    }
    Instance = this;
    gameObject().dontDestroyOnLoad();
    NextLevelHandler();
}

void DataHandler::onDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

void DataHandler::NextLevelHandler() {
    auto& store = world().store();
    if (!store.hasKey(ProgressKeys::NextLvl)) store.setInt(ProgressKeys::NextLvl, 0);
    int next = store.getInt(ProgressKeys::NextLvl);
    if (outsideList(next, sceneName.size())) {
        store.setInt(ProgressKeys::NextLvl, 0);
        next = 0;
    }
    if (sceneName.empty()) {
        engine::logError("DataHandler: the scene list is empty; the next-level action has nowhere to go");
        return;
    }
    engine::logInfo("Next level should be___" + sceneName[static_cast<size_t>(next)]);
}

void DataHandler::LevelComplete() {
    auto& store = world().store();
    const std::string scene = world().scenes().activeSceneName();
    if (store.getInt(scene) <= 1) {
        store.setInt(scene, 2);
        store.setInt(ProgressKeys::LevelNo, store.getInt(ProgressKeys::LevelNo) + 1);
    }
    engine::logInfo("LevelNo " + std::to_string(store.getInt(ProgressKeys::LevelNo)) + ", " + scene + " = " +
                    std::to_string(store.getInt(scene)) + " (" + scene + ")");
}

std::string DataHandler::AdvanceNextLevel(const SceneExists& exists) {
    if (sceneName.empty()) {
        engine::logError("DataHandler: the scene list is empty; no next level");
        return {};
    }
    auto& scenes = world().scenes();
    const auto available = [&](const std::string& name) {
        return exists ? exists(name) : scenes.buildIndexOf(name) >= 0;
    };
    auto& store = world().store();
    const int size = static_cast<int>(sceneName.size());
    int current = store.getInt(ProgressKeys::NextLvl);
    if (outsideList(current, sceneName.size())) current = size - 1;  // the next one is the first
    // A remote order or a stored index can name a scene this build does not have; asking for it
    // would leave the player on the panel with an error. Passed-over entries past the end mean
    // the levels still to come: there is nothing to wrap around to yet.
    bool passedOver = false;
    for (int step = 1; step <= size; ++step) {
        int i = current + step;
        if (i == size && passedOver) break;
        if (i >= size) i -= size;
        const std::string& name = sceneName[static_cast<size_t>(i)];
        if (available(name)) {
            store.setInt(ProgressKeys::NextLvl, i);
            return name;
        }
        engine::logInfo("DataHandler: next level '" + name + "' is not in this build; passed over");
        passedOver = true;
    }
    return {};
}
