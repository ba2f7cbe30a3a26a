#pragma once
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

// One observable effect: {"frame", "time", "kind", ...details}.
struct TraceEntry {
    int64_t frame = 0;
    double time = 0;
    std::string kind;
    nlohmann::json details;
    nlohmann::json toJson() const;
};

// The trace of a run: JSON lines of what happened (scene loads, store writes, bridge calls, log
// lines, events components record). Kept in memory for tests and optionally streamed to a file.
class Trace {
public:
    void record(std::string kind, nlohmann::json details = nlohmann::json::object());
    // Read from the main thread between frames.
    const std::deque<TraceEntry>& entries() const { return entries_; }
    std::vector<TraceEntry> ofKind(std::string_view kind) const;
    // Entries of that kind recorded since the start (or clear()), also those the memory limit
    // has dropped.
    size_t count(std::string_view kind) const;
    // Calls `f` on every entry, in order, under the trace's lock (safe while other threads record).
    void visit(const std::function<void(const TraceEntry&)>& f) const;
    std::map<std::string, size_t, std::less<>> kindCounts() const {
        std::lock_guard l(mutex_);
        return counts_;
    }
    void clear() {
        std::lock_guard l(mutex_);
        entries_.clear();
        counts_.clear();
    }
    // false when it cannot be opened; `append` continues an existing file (the next launch).
    bool openFile(const std::string& path, bool append = false);
    void closeFile();
    // Frame and time stamps come from the owning world.
    void setClock(std::function<std::pair<int64_t, double>()> clock) { clock_ = std::move(clock); }
    // Keep at most this many entries in memory (oldest dropped); 0 keeps all.
    void setMemoryLimit(size_t n) { limit_ = n; }

private:
    mutable std::mutex mutex_;  // log lines may come from client threads
    std::deque<TraceEntry> entries_;
    std::map<std::string, size_t, std::less<>> counts_;
    std::unique_ptr<std::ofstream> file_;
    std::function<std::pair<int64_t, double>()> clock_;
    size_t limit_ = 0;
};

}  // namespace engine
