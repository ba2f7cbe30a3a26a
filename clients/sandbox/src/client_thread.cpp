/*
 * Keeps timed deliveries in a list and runs them on a named thread of its own, but only when a
 * caller asks for it. schedule adds an item; deliverDue posts the current time as request_, wakes
 * the worker and blocks until the worker has run what is due, so the two sides take turns. One
 * mutex guards the list and the request, and stop releases both sides by setting stopping_.
 */
#include "clients/sandbox/client_thread.hpp"

#include <algorithm>
#include <system_error>

namespace clients::sandbox {

namespace {
thread_local std::string t_threadName = "main";
}

const std::string& currentThreadName() { return t_threadName; }

ClientThread::ClientThread(std::string name) : name_(std::move(name)) {
    try {
        thread_ = std::thread([this] {
            t_threadName = name_ + " thread";
            run();
        });
    } catch (const std::system_error&) {
        // No threads here (a browser build without them): deliveries run on the caller's
        // thread at the same hand-over point, so what they do lands on the same frame.
        inline_ = true;
    }
}

ClientThread::~ClientThread() { stop(); }

void ClientThread::schedule(double due, std::function<void()> delivery) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    items_.push_back({due, nextSeq_++, std::move(delivery)});
}

size_t ClientThread::deliverDue(double now) {
    std::unique_lock lock(mutex_);
    if (stopping_) return 0;
    const bool anyDue = std::any_of(items_.begin(), items_.end(), [now](const Item& i) { return i.due <= now; });
    if (!anyDue) return 0;
    if (inline_) return deliverInline(now, lock);
    request_ = now;
    delivered_ = 0;
    wake_.notify_one();
    done_.wait(lock, [this] { return !request_ || stopping_; });
    return delivered_;
}

size_t ClientThread::deliverInline(double now, std::unique_lock<std::mutex>& lock) {
    const std::string caller = t_threadName;
    t_threadName = name_ + " thread";
    delivered_ = 0;
    runDue(now, lock);
    t_threadName = caller;
    return delivered_;
}

void ClientThread::runDue(double now, std::unique_lock<std::mutex>& lock) {
    // The list is searched afresh each round, since a delivery may schedule more; one that is
    // already due runs in this same pass. The order is by due time, then by seq: items due at 2, 1
    // and 1, added in that order, run second, third, first.
    for (;;) {
        auto next = items_.end();
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->due <= now &&
                (next == items_.end() || it->due < next->due || (it->due == next->due && it->seq < next->seq)))
                next = it;
        if (next == items_.end()) break;
        auto delivery = std::move(next->delivery);
        items_.erase(next);
        ++delivered_;
        // Released during the delivery so that it can call schedule, which takes this mutex.
        lock.unlock();
        if (delivery) delivery();
        lock.lock();
        if (stopping_) break;
    }
}

void ClientThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return request_.has_value() || stopping_; });
        if (stopping_) break;
        runDue(*request_, lock);
        request_.reset();
        done_.notify_all();
    }
    request_.reset();
    done_.notify_all();
}

void ClientThread::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
        items_.clear();
    }
    wake_.notify_all();
    done_.notify_all();
    // A delivery may call stop itself, and a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

size_t ClientThread::pending() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace clients::sandbox
