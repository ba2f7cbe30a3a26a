#pragma once
// A list of callbacks whose subscription replaces the whole list in one step (an immutable list
// swapped under a short pointer lock, the equivalent of a compare-and-swap), so subscribing and
// unsubscribing are safe from any thread while another thread raises it. Raising runs on the
// caller's thread over the list as it stood when the raise began, outside the lock, so a handler
// may subscribe or unsubscribe.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/process.hpp"

namespace services {

using SubscriptionId = uint64_t;

template <class... Args>
class AtomicEvent {
public:
    using Handler = std::function<void(Args...)>;

    // `resetName` registers a reset with the process registry: a new app instance starts with no
    // subscribers, as a new process would.
    explicit AtomicEvent(const std::string& resetName) : list_(std::make_shared<const List>()) {
        engine::ProcessRegistry::registerReset(resetName, [this] { Clear(); });
    }
    AtomicEvent(const AtomicEvent&) = delete;
    AtomicEvent& operator=(const AtomicEvent&) = delete;

    // Adds a handler at the end; answers the id that removes it. An empty handler is ignored
    // (id 0).
    SubscriptionId Subscribe(Handler handler) {
        if (!handler) return 0;
        const SubscriptionId id = nextId_.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<List>(*list_);
        next->emplace_back(id, std::move(handler));
        list_ = std::move(next);
        return id;
    }
    // Removes the handler with that id; unknown ids change nothing.
    void Unsubscribe(SubscriptionId id) {
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<List>();
        next->reserve(list_->size());
        for (const auto& entry : *list_)
            if (entry.first != id) next->push_back(entry);
        if (next->size() != list_->size()) list_ = std::move(next);
    }
    bool HasSubscribers() const { return !snapshot()->empty(); }
    size_t SubscriberCount() const { return snapshot()->size(); }

    // Calls every handler in subscription order.
    void Raise(Args... args) const {
        const auto list = snapshot();
        for (const auto& entry : *list) entry.second(args...);
    }
    void Clear() {
        auto empty = std::make_shared<const List>();
        std::lock_guard lock(mutex_);
        list_ = std::move(empty);
    }

private:
    using List = std::vector<std::pair<SubscriptionId, Handler>>;
    std::shared_ptr<const List> snapshot() const {
        std::lock_guard lock(mutex_);
        return list_;
    }
    mutable std::mutex mutex_;  // guards only the pointer swap
    std::shared_ptr<const List> list_;
    std::atomic<SubscriptionId> nextId_{1};
};

}  // namespace services
