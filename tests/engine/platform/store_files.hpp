#pragma once
// Looking at store files from outside, as another process (or an older build) would.
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/world/world.hpp"

namespace store_files {

namespace fs = std::filesystem;

struct QuietLog {
    QuietLog() { engine::setLogToStderr(false); }
    ~QuietLog() { engine::setLogToStderr(true); }
};

inline std::vector<engine::TraceEntry> logLines(engine::World& w, const char* level) {
    std::vector<engine::TraceEntry> out;
    for (auto& e : w.trace().ofKind("log"))
        if (e.details.value("level", "") == level) out.push_back(e);
    return out;
}

inline std::vector<std::string> toasts(engine::World& w) {
    std::vector<std::string> out;
    for (auto& e : w.trace().ofKind("toast")) out.push_back(e.details.value("text", ""));
    return out;
}

// Reads one value through a separate connection, as another process would see the file.
inline std::optional<std::string> readRaw(const fs::path& file, const std::string& ns, const std::string& key) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    std::optional<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE ns = ?1 AND key = ?2", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, ns.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The first column of the first row of `sql` on `file`, as text (nullopt when it fails).
inline std::optional<std::string> queryRaw(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out = text ? text : "";
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Runs `sql` on `file` (created when absent) with a plain connection: files as other builds
// or other programs write them.
inline bool execRaw(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

inline std::vector<fs::path> corruptCopies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("prefs.sqlite.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            out.push_back(e.path());
    }
    return out;
}

}  // namespace store_files
