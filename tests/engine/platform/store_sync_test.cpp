// Which stores reach the disk: a player's store syncs its commits, a throw-away one (tests,
// scenario runs and their relaunches) never does. Counted at SQLite's file layer, where every
// sync of the database, its log and their folder passes.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sqlite3.h>
#include <sys/vfs.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/core/log.hpp"
#include "engine/platform/paths.hpp"
#include "engine/platform/store.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/sample.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "store_files.hpp"
#include "testing/temp_dir.hpp"

using namespace engine;
namespace fs = std::filesystem;
using store_files::QuietLog;
using testing_support::TempDir;

namespace {

// A file layer that passes everything to the default one and counts the syncs.
class SyncCounter {
public:
    // Copies the default layer's table and registers the copy as the new default, so only
    // databases opened after this point are counted. The lookup has to come before the
    // registration, or real_ would be this very layer and open would call itself.
    SyncCounter() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "sync-counter";
        // SQLite allocates szOsFile bytes for each file it opens. The size covers the Shim plus
        // whatever the real layer needs, which lie one after the other in that block.
        vfs_.szOsFile = static_cast<int>(sizeof(Shim)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &SyncCounter::open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    // An open file still points at methods_ and at this object, so each database has to be closed
    // first. The tests ensure it by declaring the counter before their worlds and runners.
    ~SyncCounter() { sqlite3_vfs_unregister(&vfs_); }
    SyncCounter(const SyncCounter&) = delete;
    SyncCounter& operator=(const SyncCounter&) = delete;

    int syncs() const { return syncs_.load(); }

private:
    // What SQLite takes for its file. base has to stay the first member, because the same pointer
    // is read both as a sqlite3_file and as a Shim.
    struct Shim {
        sqlite3_file base;
        sqlite3_file* real;
        SyncCounter* owner;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<Shim*>(f)->real; }

    // Opens the file through the real layer, then puts a forwarding method table in front of it.
    // The lambdas capture nothing, so they convert to plain function pointers and reach their
    // state through the file they are handed.
    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<SyncCounter*>(vfs->pAppData);
        auto* shim = reinterpret_cast<Shim*>(file);
        // The real file's storage starts right behind the Shim, in the extra bytes asked for
        // through szOsFile.
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        shim->owner = self;
        // SQLite calls xClose whenever pMethods is set, even after a failed open. Null here means
        // there is nothing to close unless the real layer sets its own table below.
        shim->base.pMethods = nullptr;
        // The real layer gets its own sqlite3_vfs, not the copy, whose pAppData has been replaced
        // with the counter.
        const int rc = self->real_->xOpen(self->real_, name, shim->real, flags, outFlags);
        if (shim->real->pMethods) {
            self->methods_ = *shim->real->pMethods;
            self->methods_.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
            self->methods_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
                return real(f)->pMethods->xRead(real(f), p, n, at);
            };
            self->methods_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
                return real(f)->pMethods->xWrite(real(f), p, n, at);
            };
            self->methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
                return real(f)->pMethods->xTruncate(real(f), n);
            };
            self->methods_.xSync = [](sqlite3_file* f, int flags) {
                // Counted before forwarding, so a sync that fails counts as well.
                ++reinterpret_cast<Shim*>(f)->owner->syncs_;
                return real(f)->pMethods->xSync(real(f), flags);
            };
            self->methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
                return real(f)->pMethods->xFileSize(real(f), n);
            };
            self->methods_.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
            self->methods_.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
            self->methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return real(f)->pMethods->xCheckReservedLock(real(f), out);
            };
            self->methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return real(f)->pMethods->xFileControl(real(f), op, arg);
            };
            self->methods_.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
            self->methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
                return real(f)->pMethods->xDeviceCharacteristics(real(f));
            };
            self->methods_.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
                return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
            };
            self->methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            };
            self->methods_.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            self->methods_.xShmUnmap = [](sqlite3_file* f, int del) {
                return real(f)->pMethods->xShmUnmap(real(f), del);
            };
            self->methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
                return real(f)->pMethods->xFetch(real(f), at, n, out);
            };
            self->methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
                return real(f)->pMethods->xUnfetch(real(f), at, p);
            };
            // Version 3 methods at most: the ones above are all there are to forward.
            self->methods_.iVersion = std::min(self->methods_.iVersion, 3);
            shim->base.pMethods = &self->methods_;
        }
        return rc;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    // Atomic, so syncs made on another thread are counted correctly too.
    std::atomic<int> syncs_{0};
};

// A session's worth of writes: several frames, each committing.
void playSomeFrames(World& w) {
    // The last pass has i = 4, so LvlNo ends as 4 and the shared preference as "4". The tests
    // below look for these values.
    for (int i = 0; i < 5; ++i) {
        w.store().setInt("LvlNo", i);
        w.sharedPreferences().setString("IABTCF_gdprApplies", std::to_string(i));
        w.step(1.0 / 60);
    }
    w.store().save();
}

// Also the check on the counter itself: the zeros expected in other tests mean something only
// because a syncing store gives a count above zero here.
TEST(StoreSync, APlayersStoreSyncsItsCommits) {
    QuietLog quiet;
    TempDir dir;
    SyncCounter counter;
    {
        World w{WorldOptions{.dataDir = dir.str()}};
        playSomeFrames(w);
    }
    EXPECT_GT(counter.syncs(), 0);
    // The first world has been destroyed by now, so the 4 has to come from the folder and not from
    // memory.
    World again{WorldOptions{.dataDir = dir.str()}};
    EXPECT_EQ(again.store().getInt("LvlNo"), 4);
}

TEST(StoreSync, AThrowAwayStoreNeverSyncs) {
    QuietLog quiet;
    SyncCounter counter;
    {
        World w{WorldOptions{.temporaryStore = true}};
        playSomeFrames(w);
        // Shows that the writes did take effect, so the zero below doesn't come from a store that
        // did nothing.
        EXPECT_EQ(w.store().getInt("LvlNo"), 4);
    }
    EXPECT_EQ(counter.syncs(), 0);
}

TEST(StoreSync, AScenarioRunsLaunchesShareOneStoreThatNeverSyncs) {
    QuietLog quiet;
    SyncCounter counter;
    std::string folder;
    // Taken as a baseline, since the list may already hold entries from before this test.
    const size_t unsavedBefore = unsavedProgress().size();
    {
        ScenarioRunner runner{{.world = {.temporaryStore = true}}};
        playSomeFrames(runner.world());
        folder = runner.dataDir();
        // An empty path never exists, so without this the check for the removed folder would pass
        // for nothing.
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(runner.world().store().directory(), folder);
        runner.relaunch();
        // The next launch finds what the first one wrote.
        EXPECT_EQ(runner.world().store().getInt("LvlNo"), 4);
        EXPECT_EQ(runner.world().sharedPreferences().getString("IABTCF_gdprApplies"), "4");
        // The relaunched world writes too, so the count covers both launches.
        runner.world().store().setInt("LvlNo", 9);
        runner.stepFrames(1);
        // No folder lock: only this run ever opens it.
        EXPECT_FALSE(fs::exists(fs::path(folder) / ".prefs.lock"));
    }
    // Read after the runner is gone, so that syncs made while closing the store would show up as
    // well.
    EXPECT_EQ(counter.syncs(), 0);
    EXPECT_FALSE(fs::exists(folder));
    // A throw-away store's writes are not progress the program must report as lost.
    EXPECT_EQ(unsavedProgress().size(), unsavedBefore);
}

TEST(StoreSync, AReturningPlayersEarlierLaunchesWriteTheRunsStoreWithoutSyncing) {
    QuietLog quiet;
    registerEngineTypes();
    registerSampleTypes();
    SyncCounter counter;
    ScenarioOptions o;
    o.world.assetsRoot = std::string(SPOTLESS_ASSETS_DIR);
    o.world.temporaryStore = true;
    // The earlier launch drags the box onto the spot and waits until the stored total is 1. The
    // second script only expects that 1 and drags nothing, so it passes only if both launches use
    // the same store.
    o.earlierLaunches = {ScenarioScript::parse(
        nlohmann::json{{"scene", "Sample"},
                       {"steps",
                        {{{"do", "drag"}, {"from", "@box"}, {"to", "@spot"}, {"seconds", 0.5}},
                         {{"do", "waitUntil"}, {"store", "SampleSpot.total"}, {"equals", 1}, {"timeout", 1}}}}},
        "first.json")};
    std::string folder;
    {
        ScenarioRunner runner(o);
        const ScenarioResult r = runner.run(ScenarioScript::parse(
            nlohmann::json{{"scene", "Sample"},
                           {"steps", {{{"do", "expect"}, {"store", "SampleSpot.total"}, {"equals", 1}}}}},
            "second.json"));
        ASSERT_TRUE(r.ok) << r.error;
        folder = runner.dataDir();
    }
    EXPECT_EQ(counter.syncs(), 0);
    EXPECT_FALSE(fs::exists(folder)) << "the run's folder goes with the run";
}

// The counterpart of the runs above: with a dataDir and no temporaryStore, the runner's store
// syncs, and its database is still there once the runner is gone.
TEST(StoreSync, AScenarioRunOnAGivenDataFolderKeepsThePlayersDurability) {
    QuietLog quiet;
    TempDir dir;
    SyncCounter counter;
    {
        ScenarioRunner runner{{.world = {.dataDir = dir.str()}}};
        playSomeFrames(runner.world());
    }
    EXPECT_GT(counter.syncs(), 0);
    EXPECT_TRUE(fs::exists(dir / "prefs.sqlite"));
}

// Sets an environment variable for one test, as it was after.
class ScopedEnv {
public:
    // A null value removes the variable for the scope. The old value is copied before the change,
    // because setenv and unsetenv may invalidate the pointer getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive this object; the tests pass string
    // literals.
    const char* name_;
    // Empty when the variable was not set, which differs from set to an empty string: the
    // destructor unsets it in the first case and restores "" in the second.
    std::optional<std::string> old_;
};

// A path that can't be queried, such as a missing one, counts as not in memory.
bool onTmpfs(const std::string& dir) {
    // The struct keyword is needed because the function statfs hides the type of the same name.
    struct statfs st {};
    return statfs(dir.c_str(), &st) == 0 && st.f_type == TMPFS_MAGIC;
}

TEST(StoreSync, ThrowAwayStoresLiveInMemoryUnlessTmpdirSaysWhere) {
    QuietLog quiet;
    {
        ScopedEnv tmpdir("TMPDIR", nullptr);
        ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        // Skipping returns from the whole test, so the TMPDIR half below doesn't run either. The
        // ScopedEnv destructors still restore both variables.
        if (!onTmpfs("/dev/shm")) GTEST_SKIP() << "no /dev/shm in memory here";
        EXPECT_EQ(throwAwayFolderBase(), "/dev/shm");
        ScenarioRunner runner{{.world = {.temporaryStore = true}}};
        EXPECT_TRUE(onTmpfs(runner.dataDir())) << runner.dataDir();
        World w{WorldOptions{.temporaryStore = true}};
        EXPECT_TRUE(onTmpfs(w.store().directory())) << w.store().directory();
    }
    // Declared before the variable, runner and world that use it, so it is destroyed after them:
    // the stores close and TMPDIR is restored while the folder still exists.
    TempDir chosen;
    ScopedEnv tmpdir("TMPDIR", chosen.str().c_str());
    ScenarioRunner runner{{.world = {.temporaryStore = true}}};
    // Each store gets a folder of its own directly inside TMPDIR: with TMPDIR=/a, a store in /a/b
    // passes, while /a itself or /a/b/c would not.
    EXPECT_EQ(fs::path(runner.dataDir()).parent_path(), chosen.path());
    World w{WorldOptions{.temporaryStore = true}};
    EXPECT_EQ(fs::path(w.store().directory()).parent_path(), chosen.path());
}

}  // namespace
