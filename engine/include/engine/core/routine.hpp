#pragma once
// Routines: C++20 coroutines started on a component. A routine body awaits one of the waits
// below; the scheduler resumes it in phase 6 of the frame on which the wait is over.
//
//   Routine Panel::CountDown() {
//       for (int i = 5; i > 0; --i) { label->text = ...; co_await WaitForSeconds{1.2f}; }
//   }
//   startRoutine(CountDown());
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace engine {

using RoutineId = uint64_t;

enum class WaitKind { None, Scaled, Realtime, NextFrame, Until, Routine };

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
    std::function<bool()> predicate;
    RoutineId routine = 0;
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // Lazy start: the scheduler runs the first segment as soon as it owns the handle.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::exception_ptr error;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { reset(); }
    Handle release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(h_); }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
struct WaitAwaitable {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(request); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Scaled game time: resumes on the first frame whose time is at or past start + seconds.
inline detail::WaitAwaitable WaitForSeconds(double s) { return {{WaitKind::Scaled, s, {}, 0}}; }
// Real time, unaffected by the time scale.
inline detail::WaitAwaitable WaitForSecondsRealtime(double s) { return {{WaitKind::Realtime, s, {}, 0}}; }
inline detail::WaitAwaitable NextFrame() { return {{WaitKind::NextFrame, 0, {}, 0}}; }
// Checked once a frame from the next frame on.
inline detail::WaitAwaitable WaitUntil(std::function<bool()> p) { return {{WaitKind::Until, 0, std::move(p), 0}}; }
inline detail::WaitAwaitable WaitWhile(std::function<bool()> p) {
    return {{WaitKind::Until, 0, [p = std::move(p)] { return !p(); }, 0}};
}
// Waits until another routine (by id) has finished.
inline detail::WaitAwaitable WaitForRoutine(RoutineId id) { return {{WaitKind::Routine, 0, {}, id}}; }

}  // namespace engine
