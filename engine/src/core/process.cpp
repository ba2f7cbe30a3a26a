/*
 * Keeps named callbacks for the whole process: resets, and hooks run around the first scene load.
 * Registering a name again replaces its callback. Resets run in name order, hooks in the order
 * their names were first added. Nothing here records that a group has run, so the caller decides
 * when it fires.
 */
#include "engine/core/process.hpp"

#include <map>
#include <vector>

namespace engine {
namespace {
struct Registry {
    std::map<std::string, std::function<void()>> resets;
    std::vector<std::pair<std::string, std::function<void(World&)>>> before, after;
};
Registry& reg() {
    static Registry r;
    return r;
}
void addHook(std::vector<std::pair<std::string, std::function<void(World&)>>>& list, const std::string& name,
             std::function<void(World&)> hook) {
    for (auto& [n, h] : list)
        if (n == name) {
            // Replacing in place keeps the hook's position in the run order.
            h = std::move(hook);
            return;
        }
    list.emplace_back(name, std::move(hook));
}
}  // namespace

void ProcessRegistry::registerReset(const std::string& name, std::function<void()> reset) {
    reg().resets[name] = std::move(reset);
}

void ProcessRegistry::resetAll() {
    for (auto& [name, reset] : reg().resets) reset();
}

void ProcessRegistry::addBeforeFirstSceneLoad(const std::string& name, std::function<void(World&)> hook) {
    addHook(reg().before, name, std::move(hook));
}
void ProcessRegistry::addAfterFirstSceneLoad(const std::string& name, std::function<void(World&)> hook) {
    addHook(reg().after, name, std::move(hook));
}
void ProcessRegistry::runBeforeFirstSceneLoad(World& w) {
    // Looping over a copy lets a hook register more hooks; those wait for the next run.
    auto copy = reg().before;
    for (auto& [n, h] : copy) h(w);
}
void ProcessRegistry::runAfterFirstSceneLoad(World& w) {
    auto copy = reg().after;
    for (auto& [n, h] : copy) h(w);
}

}  // namespace engine
