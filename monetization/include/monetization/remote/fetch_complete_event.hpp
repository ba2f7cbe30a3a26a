#pragma once
// Callbacks without arguments whose subscription replaces the whole list in one step (an
// immutable list swapped under a short pointer lock); raising walks a snapshot outside the lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Monetization::Runtime::RemoteConfig {

class FetchCompleteEvent {
public:
    using Id = uint64_t;
    FetchCompleteEvent() : list_(std::make_shared<const List>()) {}
    FetchCompleteEvent(const FetchCompleteEvent&) = delete;
    FetchCompleteEvent& operator=(const FetchCompleteEvent&) = delete;

    // 0 for an empty handler (nothing is added).
    Id Subscribe(std::function<void()> handler);
    void Unsubscribe(Id id);
    bool HasSubscribers() const { return !snapshot()->empty(); }
    // In subscription order, over the list as it stood when the raise began.
    void Raise() const;
    // Moves every subscriber of `other` (in order, ids kept) behind this event's own.
    void TakeSubscribersFrom(FetchCompleteEvent& other);

private:
    using List = std::vector<std::pair<Id, std::function<void()>>>;
    std::shared_ptr<const List> snapshot() const;
    mutable std::mutex mutex_;  // guards only the pointer swap
    std::shared_ptr<const List> list_;
    std::atomic<Id> nextId_{1};
};

}  // namespace Monetization::Runtime::RemoteConfig
