#pragma once
// The result of an asynchronous client operation, shaped like the Firebase C++ SDK's futures: a
// status, an error code and message, a result, and one completion callback. The callback runs on
// the thread that completes the operation (a client's own thread), or at once on the caller's
// thread when the operation had already completed.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace clients {

enum FutureStatus { kFutureStatusComplete, kFutureStatusPending, kFutureStatusInvalid };

// A future without a result value.
using Void = std::monostate;

template <class T>
class Future {
public:
    using Callback = std::function<void(const Future<T>&)>;

    Future() = default;  // invalid

    FutureStatus status() const {
        if (!state_) return kFutureStatusInvalid;
        std::lock_guard lock(state_->mutex);
        return state_->complete ? kFutureStatusComplete : kFutureStatusPending;
    }
    int error() const {
        if (!state_) return 0;
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }
    std::string error_message() const {
        if (!state_) return {};
        std::lock_guard lock(state_->mutex);
        return state_->message;
    }
    // Null until complete (and for an invalid future).
    const T* result() const {
        if (!state_) return nullptr;
        std::lock_guard lock(state_->mutex);
        return state_->result ? &*state_->result : nullptr;
    }
    // Replaces any earlier callback.
    void OnCompletion(Callback callback) const {
        if (!state_ || !callback) return;
        std::unique_lock lock(state_->mutex);
        if (!state_->complete) {
            state_->callback = std::move(callback);
            return;
        }
        lock.unlock();
        callback(*this);
    }

private:
    template <class>
    friend class Promise;
    struct State {
        mutable std::mutex mutex;
        bool complete = false;
        int error = 0;
        std::string message;
        std::optional<T> result;
        Callback callback;
    };
    explicit Future(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

// The completing side, kept by the client implementation.
template <class T>
class Promise {
public:
    Promise() : state_(std::make_shared<typename Future<T>::State>()) {}
    Future<T> future() const { return Future<T>(state_); }
    // Completes once; later calls are ignored. The callback runs on this thread.
    void Complete(int error, std::string message, T result = T{}) const {
        typename Future<T>::Callback callback;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->complete) return;
            state_->complete = true;
            state_->error = error;
            state_->message = std::move(message);
            state_->result = std::move(result);
            callback = std::move(state_->callback);
            state_->callback = nullptr;
        }
        if (callback) callback(Future<T>(state_));
    }

private:
    std::shared_ptr<typename Future<T>::State> state_;
};

}  // namespace clients
