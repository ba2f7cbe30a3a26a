/*
 * Holds the subscribers of the fetch-complete event in an immutable shared list. Each change
 * builds a new list and swaps it in under the mutex, so Raise can walk its snapshot without a
 * lock.
 */
#include "monetization/remote/fetch_complete_event.hpp"

#include "monetization/remote/fetch_source.hpp"

namespace Monetization::Runtime::RemoteConfig {

const char* FetchSourceName(FetchSource source) {
    switch (source) {
        case FetchSource::StaticValue:
            return "StaticValue";
        case FetchSource::RemoteValue:
            return "RemoteValue";
        case FetchSource::DefaultValue:
            return "DefaultValue";
    }
    // Reached by values outside the enum, which a cast from a client number can produce.
    return "StaticValue";
}

FetchCompleteEvent::Id FetchCompleteEvent::Subscribe(std::function<void()> handler) {
    if (!handler) return 0;
    const Id id = nextId_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    next->emplace_back(id, std::move(handler));
    list_ = std::move(next);
    return id;
}

void FetchCompleteEvent::Unsubscribe(Id id) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>();
    for (const auto& e : *list_)
        if (e.first != id) next->push_back(e);
    // An unknown id leaves the current list in place.
    if (next->size() != list_->size()) list_ = std::move(next);
}

std::shared_ptr<const FetchCompleteEvent::List> FetchCompleteEvent::snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
}

// The two mutexes are never held together, so opposite transfers cannot deadlock; passing the
// event itself does nothing.
void FetchCompleteEvent::TakeSubscribersFrom(FetchCompleteEvent& other) {
    if (&other == this) return;
    std::shared_ptr<const List> taken;
    {
        std::lock_guard lock(other.mutex_);
        taken = other.list_;
        other.list_ = std::make_shared<const List>();
    }
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    next->insert(next->end(), taken->begin(), taken->end());
    list_ = std::move(next);
    // Ids stay unique across both events.
    Id want = other.nextId_.load();
    Id have = nextId_.load();
    // Only ever raises the counter: 3 against 7 becomes 7, while 9 stays 9.
    while (have < want && !nextId_.compare_exchange_weak(have, want)) {
    }
}

// A handler removed during the walk is still called, since it is in the snapshot.
void FetchCompleteEvent::Raise() const {
    const auto list = snapshot();
    for (const auto& e : *list) e.second();
}

}  // namespace Monetization::Runtime::RemoteConfig
