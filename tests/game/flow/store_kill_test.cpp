// Kill injection over every shipped walkthrough: at each point where the store is about to write
// a value, about to commit, or has just committed, the store files are copied as a kill -9 would
// leave them. Opened afterwards, each copy must hold exactly the state a separate reader sees
// as committed at that moment (the state before or after a game action's writes), never a part
// of one. The engine's store tests prove the same with real SIGKILLs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "../levels/level_run.hpp"
#include "engine/platform/store.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/world/world.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using Rows = std::map<std::string, std::string>;  // "ns/key" -> "type:value"

Rows readAll(const fs::path& file) {
    Rows out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ns, key, type, quote(value) FROM kv", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                auto text = [&](int i) {
                    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                };
                out[text(0) + "/" + text(1)] = text(2) + ":" + text(3);
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

struct KillPoints {
    int points = 0, changes = 0;
    Rows last;
};

TEST(StoreKillInjection, EveryWriteOfEveryShippedWalkthroughLeavesAWholeState) {
    level_test::registerAll();
    int walkthroughs = 0, total = 0;
    for (const auto& entry : fs::directory_iterator(std::filesystem::path(SPOTLESS_ASSETS_DIR) / "walkthroughs")) {
        // The engine's sample scene has its own types and store test; every game walkthrough is here.
        if (entry.path().filename() == "Sample.json") continue;
        const engine::ScenarioScript script = engine::ScenarioScript::load(entry.path().string());
        testing_support::TempDir copies;
        KillPoints k;
        engine::ScenarioOptions o;
        o.world.assetsRoot = std::string(SPOTLESS_ASSETS_DIR);
        o.world.temporaryStore = true;
        o.onLaunch = [&](engine::World& w) {
            const fs::path file = w.store().filePath();
            w.store().setKillHook(
                [&k, file, &copies, name = entry.path().filename().string()](engine::KeyValueStore::KillPoint at) {
                    const fs::path dead = copies / ("kill" + std::to_string(++k.points) + ".sqlite");
                    for (const char* suffix : {"", "-wal"}) {
                        std::error_code ec;
                        fs::copy_file(file.string() + suffix, dead.string() + suffix,
                                      fs::copy_options::overwrite_existing, ec);
                    }
                    const Rows left = readAll(dead);
                    const Rows committed = readAll(file);
                    EXPECT_EQ(left, committed) << name << ", kill point " << k.points;
                    // Inside a transaction nothing of it is visible yet; only its commit changes the state.
                    if (at == engine::KeyValueStore::KillPoint::AfterCommit) {
                        if (committed != k.last) ++k.changes;
                        k.last = committed;
                    } else {
                        EXPECT_EQ(committed, k.last) << name << ", kill point " << k.points;
                    }
                    fs::remove(dead);
                    fs::remove(dead.string() + "-wal");
                    return false;
                });
        };
        engine::ScenarioRunner runner(o);
        const engine::ScenarioResult r = runner.run(script);
        EXPECT_TRUE(r.ok) << entry.path() << ": " << r.error;
        total += k.points;
        EXPECT_GT(k.points, 0) << entry.path();
        EXPECT_GT(k.changes, 0) << entry.path();
        ++walkthroughs;
    }
    EXPECT_GE(walkthroughs, 18);
    std::printf("%d kill points over %d walkthroughs\n", total, walkthroughs);
}

}  // namespace
