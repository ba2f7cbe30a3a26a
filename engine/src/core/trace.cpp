/*
 * Keeps a log of engine events in memory and, when a file is open, writes each one as a JSON line.
 * record stamps an entry, writes it, counts it and stores it, under the mutex that the readers
 * also take.
 */
#include "engine/core/trace.hpp"

#include <algorithm>

namespace engine {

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
    if (file_)
        *file_ << e.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
    // Counted before the move below empties e.kind. Counts are not lowered when limit_ drops old
    // entries, so count can exceed what ofKind returns.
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
    auto f = std::make_unique<std::ofstream>(path, std::ios::out | (append ? std::ios::app : std::ios::trunc));
    // A failed open leaves the current file in use.
    if (!*f) return false;
    file_ = std::move(f);
    return true;
}

void Trace::closeFile() { file_.reset(); }

}  // namespace engine
