#include "engine/platform/store.hpp"

#include <sqlite3.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/platform/paths.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world.hpp"

namespace engine {
namespace fs = std::filesystem;

const char* storeValueTypeName(StoreValueType type) {
    switch (type) {
        case StoreValueType::Int: return "int";
        case StoreValueType::Float: return "float";
        case StoreValueType::String: return "string";
    }
    return "int";
}

namespace detail {

// One SQLite connection shared by the namespaces of a world. Statements are prepared once; every
// use holds the mutex, binds, steps and resets.
class StoreDatabase {
public:
    enum Stmt { Get, Has, Upsert, Delete, DeleteAll, Keys, Count };

    StoreDatabase(std::string directory, std::string file, bool removeDirectoryOnClose)
        : directory_(std::move(directory)), file_(std::move(file)), removeDirectory_(removeDirectoryOnClose) {}

    ~StoreDatabase() {
        close();
        if (removeDirectory_ && !directory_.empty()) {
            std::error_code ec;
            fs::remove_all(directory_, ec);
        }
    }

    // Opens the file (moving a damaged one aside), or memory when the file cannot be used.
    void open() {
        if (!file_.empty()) {
            std::string problem;
            const int rc = tryOpen(file_, problem);
            if (rc == kOpened) return;
            std::error_code ec;
            if (rc == kDamaged && fs::is_regular_file(file_, ec)) {
                close();
                if (moveAside(file_)) {
                    if (tryOpen(file_, problem) == kOpened) return;
                }
            }
            close();
            logError("Key-value store: cannot use " + file_ + " (" + problem + "); keeping preferences in memory");
            file_.clear();
        }
        std::string problem;
        if (tryOpen(":memory:", problem) != kOpened) {
            // Out of memory or a broken SQLite: nothing sensible is left; fail loudly.
            throw std::runtime_error("Key-value store: cannot open an in-memory database: " + problem);
        }
    }

    sqlite3_stmt* stmt(Stmt s) { return stmts_[s]; }
    std::mutex& mutex() { return mutex_; }
    sqlite3* handle() { return db_; }
    const std::string& directory() const { return directory_; }
    const std::string& file() const { return file_; }

    // Logs a failed write once per distinct error so a full disk does not flood the log.
    void reportWriteError(const char* what, int rc) {
        if (rc == lastWriteError_) return;
        lastWriteError_ = rc;
        logError(std::string("Key-value store: ") + what + " failed: " + sqlite3_errmsg(db_));
    }
    void writeSucceeded() { lastWriteError_ = SQLITE_OK; }

private:
    static constexpr int kOpened = 0, kDamaged = 1, kFailed = 2;

    int tryOpen(const std::string& path, std::string& problem) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            problem = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            return kFailed;
        }
        sqlite3_busy_timeout(db_, 2000);
        sqlite3_extended_result_codes(db_, 0);
        // The first statements read the header: a file that is not a database fails here.
        rc = exec("PRAGMA journal_mode=WAL", problem);
        if (isDamage(rc)) return kDamaged;
        if (rc != SQLITE_OK) return kFailed;
        rc = integrityCheck(problem);
        if (isDamage(rc)) return kDamaged;
        if (rc != SQLITE_OK) return kFailed;
        // WAL with NORMAL keeps every commit safe from an app crash; a throw-away store needs
        // no syncs at all.
        rc = exec(removeDirectory_ ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL", problem);
        if (rc == SQLITE_OK)
            rc = exec("CREATE TABLE IF NOT EXISTS kv (ns TEXT NOT NULL, key TEXT NOT NULL, type INTEGER NOT NULL, "
                      "value, PRIMARY KEY (ns, key)) WITHOUT ROWID",
                      problem);
        if (isDamage(rc)) return kDamaged;
        if (rc != SQLITE_OK) return kFailed;
        static const char* const sql[Count] = {
            "SELECT type, value FROM kv WHERE ns = ?1 AND key = ?2",
            "SELECT 1 FROM kv WHERE ns = ?1 AND key = ?2",
            "INSERT INTO kv (ns, key, type, value) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT (ns, key) DO UPDATE SET type = excluded.type, value = excluded.value",
            "DELETE FROM kv WHERE ns = ?1 AND key = ?2",
            "DELETE FROM kv WHERE ns = ?1",
            "SELECT key FROM kv WHERE ns = ?1 ORDER BY key",
        };
        for (int i = 0; i < Count; ++i) {
            rc = sqlite3_prepare_v3(db_, sql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
            if (rc != SQLITE_OK) {
                problem = sqlite3_errmsg(db_);
                return isDamage(rc) ? kDamaged : kFailed;
            }
        }
        return kOpened;
    }

    static bool isDamage(int rc) { return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT; }

    int exec(const char* sql, std::string& problem) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) problem = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return rc;
    }

    // SQLITE_CORRUPT when the check reports anything but "ok".
    int integrityCheck(std::string& problem) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            problem = sqlite3_errmsg(db_);
            return rc;
        }
        rc = sqlite3_step(st);
        int result = SQLITE_OK;
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!text || std::strcmp(text, "ok") != 0) {
                problem = std::string("integrity check: ") + (text ? text : "no result");
                result = SQLITE_CORRUPT;
            }
        } else {
            problem = sqlite3_errmsg(db_);
            result = rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
        }
        sqlite3_finalize(st);
        return result;
    }

    void close() {
        for (auto*& s : stmts_) {
            sqlite3_finalize(s);
            s = nullptr;
        }
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    // Renames the damaged file (and its journal files) to "<name>.corrupt-<timestamp>[-n]".
    static bool moveAside(const std::string& file) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        std::error_code ec;
        std::string target = file + ".corrupt-" + stamp;
        for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) target = file + ".corrupt-" + stamp + "-" + std::to_string(n);
        fs::rename(file, target, ec);
        if (ec) {
            logError("Key-value store: " + file + " is damaged and cannot be moved aside: " + ec.message());
            return false;
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code ec2;
            if (fs::exists(file + suffix, ec2)) fs::rename(file + suffix, target + suffix, ec2);
        }
        logWarning("Key-value store: " + file + " was damaged; moved it to " + target + " and started a fresh store");
        return true;
    }

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmts_[Count] = {};
    std::string directory_;
    std::string file_;
    bool removeDirectory_;
    int lastWriteError_ = SQLITE_OK;
};

}  // namespace detail

namespace {

using detail::StoreDatabase;

// Binds, runs and resets one cached statement under the connection's lock.
class Use {
public:
    Use(StoreDatabase& db, StoreDatabase::Stmt which, std::string_view ns, std::string_view key)
        : lock_(db.mutex()), st_(db.stmt(which)) {
        sqlite3_bind_text(st_, 1, ns.data(), static_cast<int>(ns.size()), SQLITE_STATIC);
        if (which != StoreDatabase::DeleteAll && which != StoreDatabase::Keys)
            sqlite3_bind_text(st_, 2, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }
    ~Use() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    sqlite3_stmt* operator*() const { return st_; }

private:
    std::lock_guard<std::mutex> lock_;
    sqlite3_stmt* st_;
};

}  // namespace

KeyValueStore::KeyValueStore(std::shared_ptr<detail::StoreDatabase> db, std::string ns, Trace* trace)
    : db_(std::move(db)), ns_(std::move(ns)), trace_(trace) {}

KeyValueStore::~KeyValueStore() = default;

const std::string& KeyValueStore::directory() const { return db_->directory(); }
const std::string& KeyValueStore::filePath() const { return db_->file(); }

int KeyValueStore::getInt(std::string_view key, int defaultValue) const {
    Use u(*db_, StoreDatabase::Get, ns_, key);
    if (sqlite3_step(*u) != SQLITE_ROW || sqlite3_column_int(*u, 0) != static_cast<int>(StoreValueType::Int)) return defaultValue;
    return static_cast<int>(sqlite3_column_int64(*u, 1));
}

float KeyValueStore::getFloat(std::string_view key, float defaultValue) const {
    Use u(*db_, StoreDatabase::Get, ns_, key);
    if (sqlite3_step(*u) != SQLITE_ROW || sqlite3_column_int(*u, 0) != static_cast<int>(StoreValueType::Float)) return defaultValue;
    return static_cast<float>(sqlite3_column_double(*u, 1));
}

std::string KeyValueStore::getString(std::string_view key, std::string_view defaultValue) const {
    Use u(*db_, StoreDatabase::Get, ns_, key);
    if (sqlite3_step(*u) != SQLITE_ROW || sqlite3_column_int(*u, 0) != static_cast<int>(StoreValueType::String))
        return std::string(defaultValue);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*u, 1));
    const int n = sqlite3_column_bytes(*u, 1);
    return text ? std::string(text, static_cast<size_t>(n)) : std::string();
}

bool KeyValueStore::hasKey(std::string_view key) const {
    Use u(*db_, StoreDatabase::Has, ns_, key);
    return sqlite3_step(*u) == SQLITE_ROW;
}

void KeyValueStore::setInt(std::string_view key, int value) {
    {
        Use u(*db_, StoreDatabase::Upsert, ns_, key);
        sqlite3_bind_int(*u, 3, static_cast<int>(StoreValueType::Int));
        sqlite3_bind_int64(*u, 4, value);
        const int rc = sqlite3_step(*u);
        if (rc != SQLITE_DONE) db_->reportWriteError("setInt", rc);
        else db_->writeSucceeded();
    }
    record("set", std::string(key), "int", value);
}

void KeyValueStore::setFloat(std::string_view key, float value) {
    {
        Use u(*db_, StoreDatabase::Upsert, ns_, key);
        sqlite3_bind_int(*u, 3, static_cast<int>(StoreValueType::Float));
        sqlite3_bind_double(*u, 4, static_cast<double>(value));
        const int rc = sqlite3_step(*u);
        if (rc != SQLITE_DONE) db_->reportWriteError("setFloat", rc);
        else db_->writeSucceeded();
    }
    record("set", std::string(key), "float", value);
}

void KeyValueStore::setString(std::string_view key, std::string_view value) {
    {
        Use u(*db_, StoreDatabase::Upsert, ns_, key);
        sqlite3_bind_int(*u, 3, static_cast<int>(StoreValueType::String));
        sqlite3_bind_text(*u, 4, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(*u);
        if (rc != SQLITE_DONE) db_->reportWriteError("setString", rc);
        else db_->writeSucceeded();
    }
    record("set", std::string(key), "string", std::string(value));
}

void KeyValueStore::deleteKey(std::string_view key) {
    {
        Use u(*db_, StoreDatabase::Delete, ns_, key);
        const int rc = sqlite3_step(*u);
        if (rc != SQLITE_DONE) db_->reportWriteError("deleteKey", rc);
        else db_->writeSucceeded();
    }
    record("delete", std::string(key), nullptr, nullptr);
}

void KeyValueStore::deleteAll() {
    {
        Use u(*db_, StoreDatabase::DeleteAll, ns_, {});
        const int rc = sqlite3_step(*u);
        if (rc != SQLITE_DONE) db_->reportWriteError("deleteAll", rc);
        else db_->writeSucceeded();
    }
    record("deleteAll", nullptr, nullptr, nullptr);
}

void KeyValueStore::save() {
    std::lock_guard lock(db_->mutex());
    if (db_->file().empty()) return;
    const int rc = sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) db_->reportWriteError("save", rc);
}

std::vector<std::string> KeyValueStore::keys() const {
    std::vector<std::string> out;
    Use u(*db_, StoreDatabase::Keys, ns_, {});
    while (sqlite3_step(*u) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*u, 0));
        out.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(*u, 0)));
    }
    return out;
}

void KeyValueStore::record(const char* op, nlohmann::json key, const char* type, nlohmann::json value) const {
    if (!trace_) return;
    trace_->record("store", {{"ns", ns_},
                             {"op", op},
                             {"key", std::move(key)},
                             {"type", type ? nlohmann::json(type) : nlohmann::json()},
                             {"value", std::move(value)}});
}

StorePair openStores(const WorldOptions& options, Trace& trace) {
    std::string directory;
    bool temporary = false;
    if (options.temporaryStore) {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "spotless-store-XXXXXX").string();
        if (ec) pattern = "/tmp/spotless-store-XXXXXX";
        if (mkdtemp(pattern.data())) {
            directory = pattern;
            temporary = true;
        } else {
            logError(std::string("Key-value store: cannot create a temporary folder: ") + std::strerror(errno));
        }
    } else {
        directory = resolveDataDir(options.dataDir);
    }
    std::string file;
    if (!directory.empty()) file = (fs::path(directory) / KeyValueStore::kFileName).string();
    auto db = std::make_shared<detail::StoreDatabase>(directory, file, temporary);
    db->open();
    StorePair pair;
    pair.prefs = std::make_unique<KeyValueStore>(db, KeyValueStore::kPrefsNamespace, &trace);
    pair.shared = std::make_unique<KeyValueStore>(db, KeyValueStore::kSharedNamespace, &trace);
    return pair;
}

}  // namespace engine
