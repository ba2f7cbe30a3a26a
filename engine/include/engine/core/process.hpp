#pragma once
// Process state: every class that keeps static state registers a reset here; a new World (a new
// app instance) runs them all. Process hooks run around the first scene load of a world.
#include <functional>
#include <string>

namespace engine {

class World;

class ProcessRegistry {
public:
    // Registers a reset under a name; registering the same name again replaces it.
    static void registerReset(const std::string& name, std::function<void()> reset);
    static void resetAll();

    // Run once per world: before its first scene loads, and after that scene's objects are created
    // and enabled (before they start).
    static void addBeforeFirstSceneLoad(const std::string& name, std::function<void(World&)> hook);
    static void addAfterFirstSceneLoad(const std::string& name, std::function<void(World&)> hook);
    static void runBeforeFirstSceneLoad(World& w);
    static void runAfterFirstSceneLoad(World& w);
};

// A static value that returns to its initial value on every new app instance:
//   static inline engine::ProcessStatic<bool> gameStatus{"SceneControl.gameStatus", false};
template <class T>
class ProcessStatic {
public:
    ProcessStatic(const std::string& name, T initial) : value_(initial) {
        ProcessRegistry::registerReset(name, [this, initial] { value_ = initial; });
    }
    operator T&() { return value_; }
    operator const T&() const { return value_; }
    ProcessStatic& operator=(const T& v) {
        value_ = v;
        return *this;
    }
    T& get() { return value_; }
    const T& get() const { return value_; }

private:
    T value_;
};

}  // namespace engine
