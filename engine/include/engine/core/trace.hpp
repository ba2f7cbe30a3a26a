#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

// An output file that could not be written whole (the streamed trace, a screenshot): the program
// names it and fails the run rather than leave a cut file behind without a word.
struct FailedOutput {
    std::string what;  // "the trace", "the screenshot"
    std::string file;
    std::string reason;  // the system's reason, and how far the file got
};
// Every one so far in this process, in order. Any thread.
std::vector<FailedOutput> failedOutputs();
void noteFailedOutput(FailedOutput failure);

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
    Trace() = default;
    ~Trace() { closeFile(); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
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
    // A line that cannot be written (a full disk) ends the streaming: the failure is noted
    // (failedOutputs, fileError) and the entries go on in memory.
    bool openFile(const std::string& path, bool append = false);
    void closeFile();
    // Why the streamed file is not whole (empty while it is).
    std::string fileError() const {
        std::lock_guard l(mutex_);
        return fileError_;
    }
    // Frame and time stamps come from the owning world.
    void setClock(std::function<std::pair<int64_t, double>()> clock) { clock_ = std::move(clock); }
    // Keep at most this many entries in memory (oldest dropped); 0 keeps all.
    void setMemoryLimit(size_t n) { limit_ = n; }

private:
    mutable std::mutex mutex_;  // log lines may come from client threads
    std::deque<TraceEntry> entries_;
    std::map<std::string, size_t, std::less<>> counts_;
    void writeLine(const std::string& line);
    void fileFailed(const std::string& reason);

    int fd_ = -1;
    std::string filePath_, fileError_;
    uint64_t fileBytes_ = 0;
    std::function<std::pair<int64_t, double>()> clock_;
    size_t limit_ = 0;
};

}  // namespace engine
