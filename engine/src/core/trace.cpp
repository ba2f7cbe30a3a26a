#include "engine/core/trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {
std::mutex g_failedMutex;
std::vector<FailedOutput> g_failed;
}  // namespace

std::vector<FailedOutput> failedOutputs() {
    std::lock_guard lock(g_failedMutex);
    return g_failed;
}

void noteFailedOutput(FailedOutput failure) {
    std::lock_guard lock(g_failedMutex);
    g_failed.push_back(std::move(failure));
}

nlohmann::json TraceEntry::toJson() const {
    nlohmann::json j = {{"frame", frame}, {"time", time}, {"kind", kind}};
    if (details.is_object()) {
        // A detail key named frame, time or kind replaces the stamped value.
        for (auto it = details.begin(); it != details.end(); ++it) j[it.key()] = it.value();
    } else if (!details.is_null()) {
        j["value"] = details;
    }
    return j;
}

void Trace::record(std::string kind, nlohmann::json details) {
    TraceEntry e;
    std::lock_guard lock(mutex_);
    if (clock_) std::tie(e.frame, e.time) = clock_();
    e.kind = std::move(kind);
    e.details = std::move(details);
    // Paths and names from the system need not be UTF-8 (a data folder with a Latin-1 byte):
    // the line shows U+FFFD for such a byte rather than failing the run.
    if (fd_ >= 0) writeLine(e.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
    ++counts_[e.kind];
    entries_.push_back(std::move(e));
    while (limit_ && entries_.size() > limit_) entries_.pop_front();
}

std::vector<TraceEntry> Trace::ofKind(std::string_view kind) const {
    std::lock_guard lock(mutex_);
    std::vector<TraceEntry> out;
    for (auto& e : entries_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

size_t Trace::count(std::string_view kind) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
}

void Trace::visit(const std::function<void(const TraceEntry&)>& f) const {
    std::lock_guard lock(mutex_);
    // f runs with the mutex held, so a slow one holds up recording on other threads.
    for (const auto& e : entries_) f(e);
}

bool Trace::openFile(const std::string& path, bool append) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    filePath_ = path;
    fileBytes_ = 0;
    if (fd_ < 0) {
        fileError_ = std::strerror(errno);
        return false;
    }
    // A file continued by the next launch keeps its earlier failure.
    if (!append) fileError_.clear();
    if (append) {
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end > 0) fileBytes_ = static_cast<uint64_t>(end);
    }
    return true;
}

void Trace::closeFile() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    // Some file systems say only at the close that the data did not land.
    if (::close(fd_) != 0) fileFailed(std::strerror(errno));
    fd_ = -1;
}

// Caller holds the lock. Every line reaches the file whole, or the streaming stops there.
void Trace::writeLine(const std::string& line) {
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fileFailed(n < 0 ? std::strerror(errno) : "nothing more could be written");
            ::close(fd_);
            fd_ = -1;
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
        fileBytes_ += static_cast<uint64_t>(n);
    }
}

void Trace::fileFailed(const std::string& reason) {
    fileError_ = reason + " (the file stops after " + std::to_string(fileBytes_) + " bytes)";
    noteFailedOutput({"the trace", filePath_, fileError_});
}

}  // namespace engine
