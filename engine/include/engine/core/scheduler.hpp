#pragma once
// Routines and delayed calls by name (phase 6 of the frame).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/routine.hpp"

namespace engine {

class Component;
class WorldCore;

class Scheduler {
public:
    explicit Scheduler(WorldCore& world) : world_(world) {}
    ~Scheduler();

    // Runs the routine's first segment at once; 0 when it finished in it or could not start.
    RoutineId start(Component& owner, Routine routine);
    void stop(RoutineId id);
    void stopAll(const Component& owner);
    // Ends every routine of every component on this object (it went inactive or is destroyed).
    void stopAllOn(ObjectRef obj);
    bool isRunning(RoutineId id) const;
    size_t runningCount() const;

    void invoke(Component& owner, std::string_view method, double delay, double repeatRate = -1);
    void cancelInvoke(const Component& owner, std::string_view method);      // "" = all of owner's
    bool isInvoking(const Component& owner, std::string_view method) const;  // "" = any
    // The component is going away: drop its routines and delayed calls.
    void forget(const Component& owner);

    // Phase 6: resume routines whose wait is over, then fire due delayed calls.
    void update();

private:
    struct RoutineEntry {
        RoutineId id = 0;
        Component* owner = nullptr;
        ObjectRef object;
        Routine::Handle handle;
        WaitRequest wait;
        double due = 0;
        int64_t startFrame = 0;
        bool running = false;
        bool dead = false;
    };
    struct DelayedCall {
        Component* owner = nullptr;
        std::string method;
        double due = 0;
        double repeat = -1;
        int64_t frame = 0;
        bool dead = false;
    };
    // Runs a routine until its next wait; false when it finished (or threw).
    bool resume(RoutineEntry& e);
    bool waitOver(const RoutineEntry& e) const;
    void kill(RoutineEntry& e);

    WorldCore& world_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;  // stable addresses while resuming
    std::vector<DelayedCall> calls_;
    RoutineId nextId_ = 1;
};

}  // namespace engine
