#pragma once
// The persistent key-value store: integers, floats and strings by key, kept in SQLite
// (`prefs.sqlite` in the data folder, WAL journal). Writes are seen by readers at once and reach
// the file together at the end of the frame (World::step calls commit()): every write one game
// action makes lands in one transaction, and a commit that fails (another process holds the lock,
// a full disk, a read-only folder) keeps them all for the next frame's try. One file holds
// several namespaces; the world opens two: the game's preferences and the device's default shared
// preferences. Reading an absent key, or one stored with another type, answers the default.
// Safe to use from any thread (client threads write consent values).
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Trace;
struct WorldOptions;

namespace detail {
class StoreDatabase;
}

enum class StoreValueType { Int = 0, Float = 1, String = 2 };
const char* storeValueTypeName(StoreValueType type);

class KeyValueStore {
public:
    // Namespaces the world opens.
    static constexpr const char* kPrefsNamespace = "prefs";
    static constexpr const char* kSharedNamespace = "shared";
    static constexpr const char* kFileName = "prefs.sqlite";

    // `trace` may be null (no recording).
    KeyValueStore(std::shared_ptr<detail::StoreDatabase> db, std::string ns, Trace* trace);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    // Deletes every key of this namespace (the other namespace keeps its keys).
    void deleteAll();
    // Writes what is staged in one transaction; false (everything kept) when it could not.
    bool commit();
    bool hasUnsaved() const;
    // What the player should hear about the store, in plain words, once per spell of trouble
    // (empty otherwise): progress that cannot be saved, a damaged store that was mended, a store
    // that can only be read.
    std::string takeSaveTrouble();
    // Commits, then folds the journal into the main file.
    void save();
    // Fault injection (kill tests): asked before each write statement, before the commit and
    // after it; answering true ends the process there as a kill -9 would.
    enum class KillPoint { BeforeWrite, BeforeCommit, AfterCommit };
    void setKillHook(std::function<bool(KillPoint)> hook);

    // Keys of this namespace, sorted.
    std::vector<std::string> keys() const;
    const std::string& ns() const { return ns_; }
    // The folder holding the store file (the resolved data folder, or the temporary one).
    const std::string& directory() const;
    // The database file; empty when the store fell back to memory.
    const std::string& filePath() const;

private:
    void record(const char* op, nlohmann::json key, const char* type, nlohmann::json value) const;

    std::shared_ptr<detail::StoreDatabase> db_;
    std::string ns_;
    Trace* trace_;
};

struct StorePair {
    std::unique_ptr<KeyValueStore> prefs;
    std::unique_ptr<KeyValueStore> shared;
};

// A data folder's store (not a throw-away one) that closed with writes that never reached its
// file: the writes its final commit could not land, or all that a store fallen back to memory
// took. The program reports them in its exit code.
struct UnsavedProgress {
    std::string file;    // the store file the writes were meant for
    std::string reason;  // why they could not be written there
};
// Every such store closed so far in this process, in the order they closed. Any thread.
std::vector<UnsavedProgress> unsavedProgress();

// Opens (or creates) the store of a world: `<resolveDataDir(dataDir)>/prefs.sqlite`, or a fresh
// temporary folder removed when both stores are closed (temporaryStore). Opening waits for other
// processes' locks (a second game setting up the same new folder); frames never do.
// - A file that is not a database or fails the integrity check is renamed aside
//   (".corrupt-<timestamp>", kept) and a fresh store starts with every row that could still be
//   read from it; one warning, and the player is told once.
// - The file carries its layout's version (user_version; files without one are version 1). A
//   file of a newer version, or of a layout this one does not know, is opened read-only and never
//   written; an older one is brought up to date.
// - A file that can only be read (a read-only disk, another game holds the folder) is shown
//   read-only; the player hears once that new progress cannot be saved.
// When no file can be opened at all, the store lives in memory.
StorePair openStores(const WorldOptions& options, Trace& trace);

}  // namespace engine
