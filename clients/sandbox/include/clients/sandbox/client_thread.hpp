#pragma once
// One sandbox client's own thread. Deliveries are scheduled for a moment of the world's unscaled
// clock; at the frame's hand-over point the main thread asks the thread to run every delivery
// that is due and waits until it has, so a headless run repeats exactly while the callbacks
// still run on another thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace clients::sandbox {

// "main" on any thread that is not a sandbox client's, else "<client> thread".
const std::string& currentThreadName();

class ClientThread {
public:
    explicit ClientThread(std::string name);
    ~ClientThread();
    ClientThread(const ClientThread&) = delete;
    ClientThread& operator=(const ClientThread&) = delete;

    const std::string& name() const { return name_; }
    // Any thread. Deliveries due at the same moment run in the order they were scheduled.
    void schedule(double due, std::function<void()> delivery);
    // Main thread: runs, on this client's thread, every delivery due at or before `now` (also
    // those that running deliveries schedule within that time) and returns how many ran.
    size_t deliverDue(double now);
    // Drops what is pending and joins the thread; idempotent.
    void stop();
    size_t pending() const;

private:
    struct Item {
        double due;
        uint64_t seq;
        std::function<void()> delivery;
    };
    void run();
    // Runs every delivery due at `now` in order; the caller holds `lock`.
    void runDue(double now, std::unique_lock<std::mutex>& lock);
    size_t deliverInline(double now, std::unique_lock<std::mutex>& lock);

    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<Item> items_;
    uint64_t nextSeq_ = 0;
    std::optional<double> request_;
    size_t delivered_ = 0;
    bool stopping_ = false;
    bool inline_ = false;  // no thread could be started: deliveries run on the caller's
    std::thread thread_;
};

}  // namespace clients::sandbox
