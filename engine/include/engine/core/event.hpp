#pragma once
// Scene-wired events and the arguments of by-name calls, without the JSON codecs (those are in
// reflection.hpp), so headers that only hold an Event stay light.
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class GameObject;

using Arg = std::variant<std::monostate, int, float, std::string, bool>;
enum class ArgKind { None, Int, Float, String, Bool };
std::string argToString(const Arg& a);

// One call of a scene-wired event: a component on a target object, a method by name, an optional
// argument. In JSON: {"target": "@id", "component": "Type", "method": "Name", "arg": 3}.
struct EventCall {
    GameObject* target = nullptr;
    std::string component;
    std::string method;
    Arg arg;
};

// An ordered list of scene-wired calls plus listeners added in code.
class Event {
public:
    std::vector<EventCall> calls;
    void invoke() const;
    int addListener(std::function<void()> f);
    void removeListener(int id);
    void removeAllListeners() { listeners_.clear(); }
    bool empty() const { return calls.empty() && listeners_.empty(); }

private:
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
