#include "engine/scene/decoding.hpp"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace engine::decoding {

namespace {

// The cores this process may run on (its affinity), not all the machine has.
size_t usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// The caller and its helpers.
constexpr size_t kMostThreads = 4;
// How long the caller waits awake for the helpers to finish their last jobs.
constexpr int kSpinMs = 20;

// Threads that wait for batches of jobs. Made once and never destroyed: its threads wait until
// the process ends, and nothing at exit has to wait for them.
class Pool {
public:
    static Pool& instance() {
        static Pool* pool = [] {
            current() = new Pool;
#if defined(__linux__)
            pthread_atfork(&Pool::beforeFork, &Pool::afterForkInParent, &Pool::afterForkInChild);
#endif
            return current();
        }();
        (void)pool;
        return *current();
    }

    size_t workers() {
        std::lock_guard turn(turn_);
        start();
        return threads_;
    }

    void run(size_t count, const std::function<void(size_t)>& job) {
        if (count == 0) return;
        std::lock_guard turn(turn_);
        start();
        if (threads_ == 0 || count == 1) {
            for (size_t i = 0; i < count; ++i) job(i);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            count_ = count;
            next_.store(0);
        }
        // As many helpers as there are jobs beside the caller's first.
        for (size_t i = 0, n = std::min(threads_, count - 1); i < n; ++i) wake_.notify_one();
        work(job, count);
        // Every job is taken; wait for the ones the threads still run. Those end within a
        // fraction of a millisecond, so the caller stays on its core and looks again: put to
        // sleep, it would wait that long and more for the scheduler to wake it on a busy
        // machine. A thread held up for long (taken off its core) is waited for asleep.
        const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSpinMs);
        while (busy_.load(std::memory_order_acquire) != 0 && std::chrono::steady_clock::now() < spinUntil)
            std::this_thread::yield();
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return busy_.load(std::memory_order_acquire) == 0; });
        job_ = nullptr;
        std::exception_ptr failed;
        {
            std::lock_guard failLock(failMutex_);
            failed = std::exchange(failed_, nullptr);
        }
        if (failed) std::rethrow_exception(failed);
    }

private:
    static Pool*& current() {
        static Pool* p = nullptr;
        return p;
    }

    void start() {
        if (started_) return;
        started_ = true;
        // Three helpers take most of what parallel decoding gains (MakeOver: 4.2 ms alone, 3.5
        // with three, 3.3 with seven); more of them only wait longer, on a busy machine, for
        // the one the scheduler left behind.
        const size_t want = std::min<size_t>(usableCores(), kMostThreads) - 1;
        for (size_t i = 0; i < want; ++i) {
            try {
                std::thread([this] { serve(); }).detach();
                ++threads_;
            } catch (const std::system_error&) {
                break;  // no (more) threads to be had: fewer, or none, help
            }
        }
    }

    // Takes jobs until none is left. The first that throws ends the batch: no more are taken,
    // and the caller gets its exception once the running ones are done.
    void work(const std::function<void(size_t)>& job, size_t count) {
        try {
            for (size_t i; (i = next_.fetch_add(1)) < count;) job(i);
        } catch (...) {
            next_.store(count);
            std::lock_guard lock(failMutex_);
            if (!failed_) failed_ = std::current_exception();
        }
    }

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return job_ && next_.load() < count_; });
            const std::function<void(size_t)>& job = *job_;
            const size_t count = count_;
            busy_.fetch_add(1, std::memory_order_relaxed);
            lock.unlock();
            work(job, count);
            lock.lock();
            if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) idle_.notify_all();
        }
    }

    // A fork copies only the forking thread: the child gets a pool of its own (the parent's,
    // locked across the fork so no thread is inside it, is left as it was).
    static void beforeFork() {
        current()->turn_.lock();
        current()->mutex_.lock();
    }
    static void afterForkInParent() {
        current()->mutex_.unlock();
        current()->turn_.unlock();
    }
    static void afterForkInChild() { current() = new Pool; }

    std::mutex turn_;  // one batch at a time
    std::mutex mutex_;
    std::mutex failMutex_;
    std::exception_ptr failed_;
    std::condition_variable wake_, idle_;
    const std::function<void(size_t)>* job_ = nullptr;
    size_t count_ = 0;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> busy_{0};  // threads inside a batch; changed under mutex_
    size_t threads_ = 0;
    bool started_ = false;
};

// ---- buffers -----------------------------------------------------------------------------------

// Smaller buffers come and go cheaply through malloc; the large ones are what page faults.
constexpr size_t kSmallest = 64 * 1024;
// At most this much is kept, whatever is given.
constexpr size_t kMostKept = 64 * 1024 * 1024;

struct Kept {
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> buffers;  // each at its full capacity
    size_t bytes = 0;
    size_t reused = 0;
};

Kept& kept() {
    static Kept* k = new Kept;  // outlives every world, also those destroyed at exit
    return *k;
}

}  // namespace

void runParallel(size_t count, const std::function<void(size_t)>& job) { Pool::instance().run(count, job); }

size_t workerCount() { return Pool::instance().workers(); }

namespace buffers {

std::vector<uint8_t> take(size_t bytes) {
    std::vector<uint8_t> out;
    std::vector<std::vector<uint8_t>> freed;  // released outside the lock
    if (bytes >= kSmallest) {
        Kept& k = kept();
        std::lock_guard lock(k.mutex);
        // The closest fit, not much larger than asked: a big buffer is not spent on a small picture.
        auto best = k.buffers.end();
        for (auto it = k.buffers.begin(); it != k.buffers.end(); ++it)
            if (it->size() >= bytes && it->size() <= bytes + bytes / 4 &&
                (best == k.buffers.end() || it->size() < best->size()))
                best = it;
        if (best != k.buffers.end()) {
            out = std::move(*best);
            k.buffers.erase(best);
            k.bytes -= out.size();
            ++k.reused;
            out.resize(bytes);  // shrinks: nothing is written
            return out;
        }
        // No fit: free kept memory first, so the new buffer can reuse it.
        std::sort(k.buffers.begin(), k.buffers.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
        size_t released = 0;
        while (released < bytes && !k.buffers.empty()) {
            released += k.buffers.back().size();
            k.bytes -= k.buffers.back().size();
            freed.push_back(std::move(k.buffers.back()));
            k.buffers.pop_back();
        }
    }
    freed.clear();
    out.resize(bytes);
    return out;
}

void give(std::vector<uint8_t>&& buffer) {
    std::vector<uint8_t> b = std::move(buffer);
    buffer.clear();
    if (b.capacity() < kSmallest) return;
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    if (k.bytes + b.capacity() > kMostKept) return;
    b.resize(b.capacity());
    k.bytes += b.size();
    k.buffers.push_back(std::move(b));
}

void trim() {
    std::vector<std::vector<uint8_t>> freed;
    Kept& k = kept();
    {
        std::lock_guard lock(k.mutex);
        freed.swap(k.buffers);
        k.bytes = 0;
    }
}

size_t keptBytes() {
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    return k.bytes;
}

size_t reusedCount() {
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    return k.reused;
}

}  // namespace buffers

}  // namespace engine::decoding
