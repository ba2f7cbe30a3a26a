#include "engine/platform/store.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world_core.hpp"
#include "engine/platform/paths.hpp"
#include "store_salvage.hpp"

namespace engine {
namespace fs = std::filesystem;

namespace {
std::mutex g_unsavedMutex;
std::vector<UnsavedProgress> g_unsaved;
}  // namespace

std::vector<UnsavedProgress> unsavedProgress() {
    std::lock_guard lock(g_unsavedMutex);
    return g_unsaved;
}

const char* storeValueTypeName(StoreValueType type) {
    switch (type) {
        case StoreValueType::Int:
            return "int";
        case StoreValueType::Float:
            return "float";
        case StoreValueType::String:
            return "string";
    }
    return "int";
}

namespace detail {

// The layout of the file this version reads and writes, kept in the database's user_version.
// Files written before the layout carried a number hold 0 there: they are version 1.
constexpr int kSchemaVersion = 1;
// How each older version becomes the next one, oldest first (version v upgrades with
// kUpgrades[v - 1]); an upgrade runs in the same transaction that stamps the new number.
constexpr std::array<const char*, kSchemaVersion - 1> kUpgrades{};
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv (ns TEXT NOT NULL, key TEXT NOT NULL, type INTEGER NOT NULL, "
    "value, PRIMARY KEY (ns, key)) WITHOUT ROWID";
// Opening may wait this long for another process's lock (creating the file, setting it up);
// frames never wait.
constexpr int kOpenWaitMs = 5000;

// What the player is told, once, in plain words (the paths and reasons go to the log).
constexpr const char* kToldMemory = "Progress cannot be saved: the saved progress cannot be opened.";
constexpr const char* kToldReadOnly = "Your saved progress is shown, but new progress cannot be saved here.";
constexpr const char* kToldHeld =
    "The game is already running on this saved progress: it is shown here, but new progress cannot be saved.";
constexpr const char* kToldNewer =
    "This progress was saved by a newer version of the game. It is shown as it is, but new progress cannot be "
    "saved until the game is updated.";
constexpr const char* kToldForeign =
    "The saved progress is in a form this version of the game does not know. It is kept as it is, but new "
    "progress cannot be saved.";
constexpr const char* kToldSalvaged = "Your saved progress was damaged. Everything that could still be read was kept.";
constexpr const char* kToldLost = "Your saved progress was damaged and could not be read. The game starts afresh.";
constexpr const char* kToldSalvagedUnsaved =
    "Your saved progress was damaged. What could still be read is shown, but new progress cannot be saved.";

// The reason a commit failed, as the player hears it.
std::string plainCommitTrouble(int code) {
    switch (code) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "another program is using the saved progress";
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return "the disk cannot be written";
        default:
            return "the saved progress cannot be written";
    }
}

// What a file holds, read before anything is written to it.
struct Shape {
    int version = 0;          // user_version
    bool empty = true;        // no tables: a new file
    bool hasTable = false;    // `kv` with the columns this version reads
    int64_t unknownRows = 0;  // rows whose type code (or value) this version does not know
};
enum class Form { New, Current, Older, Newer, Foreign };

Form classify(const Shape& s) {
    if (s.version > kSchemaVersion) return Form::Newer;
    if (s.empty) return Form::New;
    if (!s.hasTable) return Form::Foreign;
    // Values of a type this version does not know come from a newer one that did not say so.
    if (s.unknownRows > 0) return Form::Newer;
    return s.version < kSchemaVersion ? Form::Older : Form::Current;
}

// One SQLite connection shared by the namespaces of a world. Statements are prepared once; every
// use holds the mutex, binds, steps and resets.
class StoreDatabase {
public:
    enum Stmt { Get, Has, Upsert, Delete, DeleteAll, Keys, Count };

    // A throw-away store (tests, scenario runs) never syncs: nothing in it must outlive a crash.
    StoreDatabase(std::string directory, std::string file, bool throwAway, bool removeDirectoryOnClose)
        : directory_(std::move(directory)),
          file_(std::move(file)),
          intendedFile_(file_),
          throwAway_(throwAway),
          removeDirectory_(removeDirectoryOnClose) {}

    ~StoreDatabase() {
        // The last namespace has made its final commit: what is still staged, or all a store
        // in memory took, is lost with the process.
        if (keepsProgress_ && !intendedFile_.empty() && (!ops_.empty() || wroteToMemory_)) {
            std::lock_guard lock(g_unsavedMutex);
            g_unsaved.push_back({intendedFile_, lastProblem_});
        }
        close();
        if (lockFd_ >= 0) ::close(lockFd_);
        if (!viewCopy_.empty()) {
            std::error_code ec;
            fs::remove_all(viewCopy_, ec);
        }
        if (removeDirectory_ && !directory_.empty()) {
            std::error_code ec;
            fs::remove_all(directory_, ec);
        }
    }

    // Opens the file: for writing when it can; read-only when it can only be read (a read-only
    // disk, a newer version's file, another game holds the folder) so the progress still shows;
    // a damaged file is moved aside and what can be read of it starts the fresh one; memory when
    // nothing else works.
    void open() {
        if (file_.empty()) {
            openEmpty();
            return;
        }
        if (heldElsewhere_) {
            showHeld();
            return;
        }
        std::string problem;
        std::error_code ec;
        switch (openWritable(file_, problem)) {
            case Outcome::Opened:
                sqlite3_busy_timeout(db_, 0);
                return;
            case Outcome::Damaged:
                recoverDamaged(problem);
                return;
            case Outcome::OtherVersion:
                keepOtherVersion();
                return;
            case Outcome::ReadOnly:
                if (showReadOnly(problem)) return;
                break;
            case Outcome::Failed:
                // A file that is there but cannot be set up for writing (locked past the wait,
                // say) can still show what it holds.
                if (fs::is_regular_file(file_, ec) && showReadOnly(problem)) return;
                break;
        }
        fallBackToMemory(problem, kToldMemory);
    }

    sqlite3_stmt* stmt(Stmt s) { return stmts_[s]; }
    std::mutex& mutex() { return mutex_; }
    sqlite3* handle() { return db_; }
    const std::string& directory() const { return directory_; }
    const std::string& file() const { return file_; }
    bool readOnly() const { return readOnly_; }

private:
    enum class Outcome { Opened, Damaged, ReadOnly, OtherVersion, Failed };
    enum class View { Opened, NoTable, Damaged, Failed };

    static bool isDamage(int rc) { return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT; }
    static bool isReadOnly(int rc) { return rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_PERM; }

    // Opens `path` for writing and sets it up (journal, table, version), waiting for other
    // processes' locks up to kOpenWaitMs. Nothing is written to a file of another version.
    Outcome openWritable(const std::string& path, std::string& problem) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            problem = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            close();
            return Outcome::Failed;
        }
        sqlite3_busy_timeout(db_, kOpenWaitMs);
        sqlite3_extended_result_codes(db_, 0);
        // Until the file is known to be sound, closing must not fold the log into it: a damaged
        // file is kept aside exactly as it was found, log and all.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // SQLite opens a file it may not write read-only without a word.
        if (sqlite3_db_readonly(db_, "main") == 1) {
            problem = "the file or its folder is read-only";
            close();
            return Outcome::ReadOnly;
        }
        // The first statements read the header: a file that is not a database fails here.
        rc = integrityCheck(problem);
        if (rc == SQLITE_OK) rc = inspect(shape_, problem);
        if (rc != SQLITE_OK) return failedWith(rc);
        if (Form f = classify(shape_); f == Form::Newer || f == Form::Foreign) {
            close();
            return Outcome::OtherVersion;
        }
        // WAL with NORMAL keeps every commit safe from an app crash; a throw-away store needs
        // no syncs at all, not even for the switch to WAL and the set-up below.
        if (throwAway_) rc = exec("PRAGMA synchronous=OFF", problem);
        if (rc == SQLITE_OK) rc = exec("PRAGMA journal_mode=WAL", problem);
        if (rc == SQLITE_OK && !throwAway_) rc = exec("PRAGMA synchronous=NORMAL", problem);
        if (rc != SQLITE_OK) return failedWith(rc);
        if (const Form f = classify(shape_); f == Form::New || f == Form::Older) {
            // Another process may be setting the file up too: look again under the write lock.
            rc = exec("BEGIN IMMEDIATE", problem);
            if (rc == SQLITE_OK) rc = inspect(shape_, problem);
            Form now = classify(shape_);
            if (rc == SQLITE_OK && (now == Form::Newer || now == Form::Foreign)) {
                exec("ROLLBACK", problem);
                close();
                return Outcome::OtherVersion;
            }
            if (rc == SQLITE_OK && now == Form::New) rc = exec(kCreateTable, problem);
            if (rc == SQLITE_OK && now == Form::Older) {
                // A file without a number is of version 1 and only gets the number.
                const int from = shape_.version == 0 ? 1 : shape_.version;
                for (int v = from; rc == SQLITE_OK && v < kSchemaVersion; ++v)
                    rc = exec(kUpgrades[static_cast<size_t>(v - 1)], problem);
                if (rc == SQLITE_OK && from < kSchemaVersion)
                    logInfo("Key-value store: " + path + " is brought from version " + std::to_string(from) + " to " +
                            std::to_string(kSchemaVersion));
            }
            if (rc == SQLITE_OK && now != Form::Current)
                rc = exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(), problem);
            if (rc == SQLITE_OK) rc = exec("COMMIT", problem);
            if (rc != SQLITE_OK) {
                std::string ignored;
                exec("ROLLBACK", ignored);
                return failedWith(rc);
            }
        }
        rc = prepare(problem);
        if (rc != SQLITE_OK) return failedWith(rc);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return Outcome::Opened;
    }

    Outcome failedWith(int rc) {
        close();
        if (isDamage(rc)) return Outcome::Damaged;
        if (isReadOnly(rc)) return Outcome::ReadOnly;
        return Outcome::Failed;
    }

    // A read-only connection on `path`. On a read-only disk the log's index ("-shm") may be
    // missing or unusable: a file without a log is then read as it lies, and one with a log is
    // read from a private copy of both, so the progress in the log shows too.
    View openView(const std::string& path, std::string& problem) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return View::NoTable;
        int rc = SQLITE_OK;
        View v = tryView(sqliteUri(path, "mode=ro"), problem, rc);
        if (v != View::Failed || (rc != SQLITE_CANTOPEN && rc != SQLITE_READONLY)) return v;
        const std::string log = path + "-wal";
        if (!fs::exists(log, ec) || fs::file_size(log, ec) == 0)
            return tryView(sqliteUri(path, "mode=ro&immutable=1"), problem, rc);
        std::string pattern = (fs::temp_directory_path(ec) / "spotless-view-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) return View::Failed;
        viewCopy_ = pattern;
        const fs::path copy = fs::path(viewCopy_) / KeyValueStore::kFileName;
        fs::copy_file(path, copy, ec);
        if (!ec) fs::copy_file(log, copy.string() + "-wal", ec);
        if (ec) {
            problem = "cannot copy it to read it: " + ec.message();
            return View::Failed;
        }
        return tryView(sqliteUri(copy.string(), "mode=ro"), problem, rc);
    }

    View tryView(const std::string& uri, std::string& problem, int& rc) {
        rc = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db_, kOpenWaitMs);
            sqlite3_extended_result_codes(db_, 0);
            rc = integrityCheck(problem);
            if (rc == SQLITE_OK) rc = inspect(shape_, problem);
            if (rc == SQLITE_OK && !shape_.hasTable) {
                close();
                return View::NoTable;
            }
            if (rc == SQLITE_OK) rc = prepare(problem);
            if (rc == SQLITE_OK) {
                sqlite3_busy_timeout(db_, 0);
                return View::Opened;
            }
        } else {
            problem = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        }
        close();
        return isDamage(rc) ? View::Damaged : View::Failed;
    }

    // An empty table in memory: a store with no file, or a read-only one with nothing to show.
    void openEmpty() {
        std::string problem;
        int rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) rc = exec(kCreateTable, problem);
        if (rc == SQLITE_OK) rc = prepare(problem);
        // Out of memory or a broken SQLite: nothing sensible is left; fail loudly.
        if (rc != SQLITE_OK)
            throw std::runtime_error("Key-value store: cannot open an in-memory database: " +
                                     (problem.empty() ? std::string(sqlite3_errstr(rc)) : problem));
    }

    int prepare(std::string& problem) {
        static const char* const sql[Count] = {
            "SELECT type, value FROM kv WHERE ns = ?1 AND key = ?2",
            "SELECT 1 FROM kv WHERE ns = ?1 AND key = ?2",
            ("INSERT INTO kv (ns, key, type, value) VALUES (?1, ?2, ?3, ?4) "
             "ON CONFLICT (ns, key) DO UPDATE SET type = excluded.type, value = excluded.value"),
            "DELETE FROM kv WHERE ns = ?1 AND key = ?2",
            "DELETE FROM kv WHERE ns = ?1",
            "SELECT key FROM kv WHERE ns = ?1 ORDER BY key",
        };
        for (int i = 0; i < Count; ++i) {
            const int rc = sqlite3_prepare_v3(db_, sql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
            if (rc != SQLITE_OK) {
                problem = sqlite3_errmsg(db_);
                return rc;
            }
        }
        return SQLITE_OK;
    }

    // The read-only cases: the player sees what the file holds and hears once that nothing new
    // is kept; every commit is refused with `reason` (and the program's exit code says so).
    void becomeReadOnly(std::string reason, const char* told) {
        readOnly_ = true;
        readOnlyReason_ = std::move(reason);
        lastProblem_ = readOnlyReason_;
        troubled_ = true;
        notice_ = told;
    }

    // Another game holds the folder: show its file as it is now, never write.
    void showHeld() {
        std::string problem;
        if (openView(file_, problem) != View::Opened) {
            openEmpty();
            file_.clear();
        }
        becomeReadOnly(readOnlyReason_, kToldHeld);
    }

    bool showReadOnly(const std::string& why) {
        std::string problem;
        switch (openView(file_, problem)) {
            case View::Opened:
                break;
            case View::NoTable:
                // A new, empty file: nothing to show, and still nothing can be kept.
                openEmpty();
                file_.clear();
                break;
            case View::Damaged:
                recoverDamaged(problem);
                return true;
            case View::Failed:
                return false;
        }
        logWarning("Key-value store: " + intendedFile_ + " cannot be written (" + why +
                   "); showing the saved progress read-only, new progress will not be saved");
        becomeReadOnly("it can only be read (" + why + ")", kToldReadOnly);
        return true;
    }

    // A newer version's file, or one this version does not know: never written, shown when it
    // can be read.
    void keepOtherVersion() {
        const Shape seen = shape_;
        const bool newer = classify(seen) == Form::Newer;
        std::string problem;
        if (openView(file_, problem) != View::Opened) {
            openEmpty();
            file_.clear();
        }
        std::string reason;
        if (seen.version > kSchemaVersion)
            reason = "it was written by a newer version of the game (store version " + std::to_string(seen.version) +
                     "; this one knows up to " + std::to_string(kSchemaVersion) + ")";
        else if (newer)
            reason = "it holds " + std::to_string(seen.unknownRows) +
                     " value(s) of a type this version of the game does not know";
        else
            reason = "it holds no table this version of the game knows";
        logWarning("Key-value store: " + intendedFile_ + ": " + reason +
                   "; it is opened read-only and never written, new progress will not be saved");
        becomeReadOnly(reason + ", so it is kept unchanged", newer ? kToldNewer : kToldForeign);
    }

    // Moves the damaged file aside (kept beside the new one) and starts a fresh store holding
    // every row that could still be read from it.
    void recoverDamaged(const std::string& problem) {
        close();
        std::error_code ec;
        if (!fs::is_regular_file(file_, ec)) {
            fallBackToMemory(problem, kToldMemory);
            return;
        }
        const std::string copy = moveAside(file_);
        const std::vector<SalvagedRow> rows = salvageStoreRows(copy.empty() ? file_ : copy);
        std::string freshProblem;
        if (!copy.empty() && openWritable(file_, freshProblem) == Outcome::Opened) {
            const size_t kept = importRows(rows);
            sqlite3_busy_timeout(db_, 0);
            logWarning("Key-value store: " + file_ + " was damaged (" + problem + "); moved it to " + copy +
                       " and started a fresh store with the " + std::to_string(kept) + " value(s) that could be read");
            troubled_ = false;
            notice_ = kept ? kToldSalvaged : kToldLost;
            return;
        }
        // The folder cannot be written: what could be read is shown, nothing is kept.
        const std::string why = copy.empty() ? "it cannot be moved aside" : freshProblem;
        fallBackToMemory(problem + "; " + why, kToldSalvagedUnsaved);
        importRows(rows);
    }

    size_t importRows(const std::vector<SalvagedRow>& rows) {
        std::string problem;
        if (exec("BEGIN IMMEDIATE", problem) != SQLITE_OK) return 0;
        size_t n = 0;
        sqlite3_stmt* st = stmts_[Upsert];
        for (const SalvagedRow& r : rows) {
            sqlite3_bind_text(st, 1, r.ns.data(), static_cast<int>(r.ns.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
            sqlite3_bind_int(st, 3, static_cast<int>(r.type));
            if (r.type == StoreValueType::Int) sqlite3_bind_int64(st, 4, r.i);
            if (r.type == StoreValueType::Float) sqlite3_bind_double(st, 4, r.f);
            if (r.type == StoreValueType::String)
                sqlite3_bind_text(st, 4, r.s.data(), static_cast<int>(r.s.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_DONE) ++n;
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
        if (exec("COMMIT", problem) != SQLITE_OK) {
            exec("ROLLBACK", problem);
            return 0;
        }
        return n;
    }

    void fallBackToMemory(const std::string& problem, const char* told) {
        close();
        logError("Key-value store: cannot use " + intendedFile_ + " (" + problem + "); keeping preferences in memory");
        // Progress made now is lost at exit: the player hears it once, with the first frame.
        troubled_ = true;
        notice_ = told;
        lastProblem_ = "it cannot be used (" + problem + "), so preferences were kept in memory only";
        file_.clear();
        openEmpty();
    }

    int exec(const char* sql, std::string& problem) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) problem = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return rc;
    }

    // The first column of a one-row query as an integer.
    int queryInt(const char* sql, int64_t& out, std::string& problem) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                out = sqlite3_column_int64(st, 0);
                rc = SQLITE_OK;
            }
        }
        if (rc != SQLITE_OK) problem = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return rc;
    }

    // Reads the file's version and tables (writes nothing).
    int inspect(Shape& s, std::string& problem) {
        s = {};
        int64_t version = 0;
        int rc = queryInt("PRAGMA user_version", version, problem);
        if (rc != SQLITE_OK) return rc;
        s.version = static_cast<int>(version);
        int64_t tables = 0, hasKv = 0, columns = 0;
        rc = queryInt("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite%'",
                      tables, problem);
        if (rc == SQLITE_OK)
            rc = queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'kv'", hasKv, problem);
        if (rc != SQLITE_OK) return rc;
        s.empty = tables == 0;
        if (!hasKv) return SQLITE_OK;
        rc = queryInt("SELECT count(*) FROM pragma_table_info('kv') WHERE name IN ('ns', 'key', 'type', 'value')",
                      columns, problem);
        if (rc != SQLITE_OK) return rc;
        s.hasTable = columns == 4;
        if (!s.hasTable) return SQLITE_OK;
        return queryInt(
            "SELECT count(*) FROM kv WHERE NOT ((type = 0 AND typeof(value) = 'integer') OR (type = 1 AND "
            "typeof(value) IN ('real', 'integer')) OR (type = 2 AND typeof(value) = 'text'))",
            s.unknownRows, problem);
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

    // Renames the damaged file (and its journal files) to "<name>.corrupt-<timestamp>[-n]";
    // answers the new name, or empty (with an error line) when it cannot be moved.
    static std::string moveAside(const std::string& file) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        std::error_code ec;
        std::string target = file + ".corrupt-" + stamp;
        for (int n = 1; fs::exists(target, ec) && n < 1000; ++n)
            target = file + ".corrupt-" + stamp + "-" + std::to_string(n);
        fs::rename(file, target, ec);
        if (ec) {
            logError("Key-value store: " + file + " is damaged and cannot be moved aside: " + ec.message());
            return {};
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code ec2;
            if (fs::exists(file + suffix, ec2)) fs::rename(file + suffix, target + suffix, ec2);
        }
        return target;
    }

public:
    // ---- writes waiting for the next commit ----
    // A write lands here first and reaches the file with every other write of the same frame in
    // one transaction (commit()), so a kill leaves the state before or after a game action,
    // never half of it; a failed commit keeps them for the next try. Reads see them at once.
    struct Pending {
        bool deleted = false;
        StoreValueType type = StoreValueType::Int;
        int64_t i = 0;
        double f = 0;
        std::string s;
    };
    struct Op {
        std::string ns, key;  // key empty with `all`: every key of the namespace
        bool all = false;
        Pending value;
    };
    // Caller holds the mutex.
    void stage(Op op) {
        if (op.all) {
            std::erase_if(overlay_, [&](const auto& e) { return e.first.first == op.ns; });
            cleared_.insert(op.ns);
        } else {
            overlay_[{op.ns, op.key}] = op.value;
        }
        ops_.push_back(std::move(op));
    }
    // The staged value of a key: null when nothing is staged for it (read the file).
    const Pending* staged(std::string_view ns, std::string_view key, bool& clearedNs) const {
        clearedNs = cleared_.count(std::string(ns)) > 0;
        auto it = overlay_.find({std::string(ns), std::string(key)});
        return it == overlay_.end() ? nullptr : &it->second;
    }
    const std::map<std::pair<std::string, std::string>, Pending>& overlay() const { return overlay_; }
    bool cleared(std::string_view ns) const { return cleared_.count(std::string(ns)) > 0; }
    bool hasStaged() const { return !ops_.empty(); }

    // Writes every staged op in one transaction. Never waits for a lock another process holds:
    // a busy or failing commit is rolled back and everything stays staged. Caller holds the mutex.
    bool commit(std::string& problem, int& code) {
        if (ops_.empty()) return true;
        if (readOnly_) {
            problem = readOnlyReason_;
            code = SQLITE_READONLY;
            return false;
        }
        if ((code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK) {
            problem = sqlite3_errmsg(db_);
            return false;
        }
        using Point = KeyValueStore::KillPoint;
        for (const Op& op : ops_) {
            if (killHook && killHook(Point::BeforeWrite)) killNow();
            sqlite3_stmt* st = stmts_[op.all ? DeleteAll : op.value.deleted ? Delete : Upsert];
            sqlite3_bind_text(st, 1, op.ns.data(), static_cast<int>(op.ns.size()), SQLITE_STATIC);
            if (!op.all) sqlite3_bind_text(st, 2, op.key.data(), static_cast<int>(op.key.size()), SQLITE_STATIC);
            if (!op.all && !op.value.deleted) {
                sqlite3_bind_int(st, 3, static_cast<int>(op.value.type));
                switch (op.value.type) {
                    case StoreValueType::Int:
                        sqlite3_bind_int64(st, 4, op.value.i);
                        break;
                    case StoreValueType::Float:
                        sqlite3_bind_double(st, 4, op.value.f);
                        break;
                    case StoreValueType::String:
                        sqlite3_bind_text(st, 4, op.value.s.data(), static_cast<int>(op.value.s.size()), SQLITE_STATIC);
                        break;
                }
            }
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (rc != SQLITE_DONE) {
                problem = sqlite3_errmsg(db_);
                code = rc;
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                return false;
            }
        }
        if (killHook && killHook(Point::BeforeCommit)) killNow();
        if ((code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) {
            problem = sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        if (killHook && killHook(Point::AfterCommit)) killNow();
        if (file_.empty()) wroteToMemory_ = true;
        ops_.clear();
        overlay_.clear();
        cleared_.clear();
        return true;
    }

    // One running game per data folder: an exclusive lock on a file beside the store, held while
    // the store is open. False when another process holds it.
    bool lockFolder() {
        const std::string path = (fs::path(directory_) / ".prefs.lock").string();
        lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd_ < 0) return true;  // an unwritable folder shows up at the first commit
        return ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    }

    // Another running game holds the folder: this one only reads it.
    void setHeldElsewhere(std::string reason) {
        heldElsewhere_ = true;
        readOnly_ = true;
        readOnlyReason_ = std::move(reason);
    }
    // A data folder's store, whose writes are meant to outlive the process (not a throw-away one).
    void setKeepsProgress(bool keeps) { keepsProgress_ = keeps; }

    // Fault injection for the kill tests: asked before each write statement and around the
    // commit; answering true ends the process on the spot, as a kill -9 would.
    std::function<bool(KeyValueStore::KillPoint)> killHook;

    // Save trouble the player has not been told about yet (taken once).
    std::string takeNotice() { return std::exchange(notice_, {}); }
    void noteCommit(bool ok, const std::string& problem, int code) {
        if (ok) {
            // A store that fell back to memory commits fine but still keeps nothing.
            if (troubled_ && !file_.empty()) {
                logInfo("Key-value store: progress is being saved again");
                troubled_ = false;
            }
            return;
        }
        lastProblem_ = problem;
        compactStaged();
        if (troubled_) return;
        troubled_ = true;
        notice_ = "Progress cannot be saved: " + plainCommitTrouble(code) + ". The game keeps it and tries again.";
        logWarning("Key-value store: progress cannot be saved to " + file_ + " (" + problem +
                   "); keeping it and trying again");
    }

private:
    // Writes that keep failing (a read-only store, a full disk for a long session) would pile
    // up one op per write: the staged state says the same in one op per key.
    void compactStaged() {
        if (ops_.size() <= overlay_.size() + cleared_.size()) return;
        std::vector<Op> ops;
        ops.reserve(overlay_.size() + cleared_.size());
        for (const std::string& ns : cleared_) ops.push_back({ns, {}, true, {}});
        for (const auto& [k, v] : overlay_) ops.push_back({k.first, k.second, false, v});
        ops_ = std::move(ops);
    }

    [[noreturn]] static void killNow() {
        ::kill(::getpid(), SIGKILL);
        std::_Exit(137);
    }

    std::map<std::pair<std::string, std::string>, Pending> overlay_;
    std::set<std::string> cleared_;
    std::vector<Op> ops_;
    bool readOnly_ = false;
    bool heldElsewhere_ = false;
    std::string viewCopy_;  // a private copy of a read-only disk's file and log, being read
    std::string readOnlyReason_;
    // The player has been told of the trouble (or is about to be): no second word until it ends.
    bool troubled_ = false;
    std::string notice_;
    Shape shape_;
    // Why the last commit failed, or why the file could not be used.
    std::string lastProblem_;
    bool keepsProgress_ = false;
    bool wroteToMemory_ = false;

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmts_[Count] = {};
    std::string directory_;
    std::string file_;
    std::string intendedFile_;  // kept when the store falls back to memory
    bool throwAway_;
    bool removeDirectory_;
    int lockFd_ = -1;
};

}  // namespace detail

namespace {

using detail::StoreDatabase;

// Binds, runs and resets one cached statement; the caller holds the connection's lock.
class Use {
public:
    Use(StoreDatabase& db, StoreDatabase::Stmt which, std::string_view ns, std::string_view key) : st_(db.stmt(which)) {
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
    sqlite3_stmt* st_;
};

using Pending = StoreDatabase::Pending;

// The value of a key as a reader sees it: staged, or from the file. False when absent.
bool lookUp(StoreDatabase& db, std::string_view ns, std::string_view key, Pending& out) {
    bool cleared = false;
    if (const Pending* p = db.staged(ns, key, cleared)) {
        out = *p;
        return !p->deleted;
    }
    if (cleared) return false;
    Use u(db, StoreDatabase::Get, ns, key);
    if (sqlite3_step(*u) != SQLITE_ROW) return false;
    out.type = static_cast<StoreValueType>(sqlite3_column_int(*u, 0));
    switch (out.type) {
        case StoreValueType::Int:
            out.i = sqlite3_column_int64(*u, 1);
            break;
        case StoreValueType::Float:
            out.f = sqlite3_column_double(*u, 1);
            break;
        case StoreValueType::String: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*u, 1));
            out.s = text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(*u, 1))) : std::string();
            break;
        }
        default:
            return false;
    }
    return true;
}

}  // namespace

KeyValueStore::KeyValueStore(std::shared_ptr<detail::StoreDatabase> db, std::string ns, Trace* trace)
    : db_(std::move(db)), ns_(std::move(ns)), trace_(trace) {}

KeyValueStore::~KeyValueStore() {
    // The last namespace to close writes what is still staged.
    if (db_.use_count() == 1) commit();
}

const std::string& KeyValueStore::directory() const { return db_->directory(); }
const std::string& KeyValueStore::filePath() const { return db_->file(); }

int KeyValueStore::getInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(db_->mutex());
    Pending v;
    if (!lookUp(*db_, ns_, key, v) || v.type != StoreValueType::Int) return defaultValue;
    return static_cast<int>(v.i);
}

float KeyValueStore::getFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(db_->mutex());
    Pending v;
    if (!lookUp(*db_, ns_, key, v) || v.type != StoreValueType::Float) return defaultValue;
    return static_cast<float>(v.f);
}

std::string KeyValueStore::getString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(db_->mutex());
    Pending v;
    if (!lookUp(*db_, ns_, key, v) || v.type != StoreValueType::String) return std::string(defaultValue);
    return v.s;
}

bool KeyValueStore::hasKey(std::string_view key) const {
    std::lock_guard lock(db_->mutex());
    Pending v;
    return lookUp(*db_, ns_, key, v);
}

void KeyValueStore::setInt(std::string_view key, int value) {
    {
        std::lock_guard lock(db_->mutex());
        db_->stage({ns_, std::string(key), false, Pending{false, StoreValueType::Int, value, 0, {}}});
    }
    record("set", std::string(key), "int", value);
}

void KeyValueStore::setFloat(std::string_view key, float value) {
    {
        std::lock_guard lock(db_->mutex());
        db_->stage(
            {ns_, std::string(key), false, Pending{false, StoreValueType::Float, 0, static_cast<double>(value), {}}});
    }
    record("set", std::string(key), "float", value);
}

void KeyValueStore::setString(std::string_view key, std::string_view value) {
    {
        std::lock_guard lock(db_->mutex());
        db_->stage({ns_, std::string(key), false, Pending{false, StoreValueType::String, 0, 0, std::string(value)}});
    }
    record("set", std::string(key), "string", std::string(value));
}

void KeyValueStore::deleteKey(std::string_view key) {
    {
        std::lock_guard lock(db_->mutex());
        db_->stage({ns_, std::string(key), false, Pending{true, StoreValueType::Int, 0, 0, {}}});
    }
    record("delete", std::string(key), nullptr, nullptr);
}

void KeyValueStore::deleteAll() {
    {
        std::lock_guard lock(db_->mutex());
        db_->stage({ns_, {}, true, {}});
    }
    record("deleteAll", nullptr, nullptr, nullptr);
}

bool KeyValueStore::commit() {
    std::lock_guard lock(db_->mutex());
    if (!db_->hasStaged()) return true;
    std::string problem;
    int code = SQLITE_OK;
    const bool ok = db_->commit(problem, code);
    db_->noteCommit(ok, problem, code);
    return ok;
}

bool KeyValueStore::hasUnsaved() const {
    std::lock_guard lock(db_->mutex());
    return db_->hasStaged();
}

std::string KeyValueStore::takeSaveTrouble() {
    std::lock_guard lock(db_->mutex());
    return db_->takeNotice();
}

void KeyValueStore::setKillHook(std::function<bool(KillPoint)> hook) {
    std::lock_guard lock(db_->mutex());
    db_->killHook = std::move(hook);
}

void KeyValueStore::save() {
    commit();
    std::lock_guard lock(db_->mutex());
    if (db_->file().empty() || db_->readOnly()) return;
    sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

std::vector<std::string> KeyValueStore::keys() const {
    std::lock_guard lock(db_->mutex());
    std::set<std::string> out;
    if (!db_->cleared(ns_)) {
        Use u(*db_, StoreDatabase::Keys, ns_, {});
        while (sqlite3_step(*u) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*u, 0));
            out.emplace(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(*u, 0)));
        }
    }
    for (const auto& [k, v] : db_->overlay()) {
        if (k.first != ns_) continue;
        if (v.deleted)
            out.erase(k.second);
        else
            out.insert(k.second);
    }
    return {out.begin(), out.end()};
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
    bool removeOnClose = false;
    if (options.temporaryStore && !options.dataDir.empty()) {
        // A throw-away store in a folder its owner made and removes (a scenario run's launches).
        directory = resolveDataDir(options.dataDir);
    } else if (options.temporaryStore) {
        std::string pattern = (fs::path(throwAwayFolderBase()) / "spotless-store-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            directory = pattern;
            removeOnClose = true;
        } else {
            logError(std::string("Key-value store: cannot create a temporary folder: ") + std::strerror(errno));
        }
    } else {
        directory = resolveDataDir(options.dataDir);
    }
    std::string file;
    if (!directory.empty()) file = (fs::path(directory) / KeyValueStore::kFileName).string();
    const bool throwAway = options.temporaryStore;
    auto db = std::make_shared<detail::StoreDatabase>(directory, file, throwAway, removeOnClose);
    db->setKeepsProgress(!throwAway);
    if (!file.empty() && !throwAway && !db->lockFolder()) {
        logWarning("Key-value store: another running game uses " + directory +
                   "; this one opens it read-only and will not save progress");
        db->setHeldElsewhere("another running game uses this data folder");
    }
    db->open();
    StorePair pair;
    pair.prefs = std::make_unique<KeyValueStore>(db, KeyValueStore::kPrefsNamespace, &trace);
    pair.shared = std::make_unique<KeyValueStore>(db, KeyValueStore::kSharedNamespace, &trace);
    return pair;
}

}  // namespace engine
