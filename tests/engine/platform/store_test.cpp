/*
 * Checks the key-value store of a World from three sides: what callers read back, what another
 * SQLite connection finds in prefs.sqlite, and what the log, toasts and trace tell. Writes are
 * held in memory and reach the file when world.step ends a frame or the World closes, so tests
 * that look at the file step or leave a scope first. Two namespaces, prefs and shared, live in one
 * file and must not mix. Failure tests take the write lock, open the folder twice or block the
 * file path. The last test kills forked children at successive points and checks from the parent
 * which frames were committed.
 */
#include "engine/platform/store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/world/world.hpp"
#include "store_files.hpp"
#include "testing/temp_dir.hpp"

using namespace engine;
namespace fs = std::filesystem;
using testing_support::TempDir;
using namespace store_files;

namespace {

// The one toast of a world, in the player's words: no path of the data folder or any file, no
// database words; the path is in the log.
void expectToldPlainly(World& world, const fs::path& dir) {
    // A failed ASSERT returns from this helper, so told[0] below is not read from an empty list.
    // It does not stop the calling test, which goes on after the call.
    const auto told = toasts(world);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].find('/'), std::string::npos) << told[0];
    // Searches for the last component alone, so a message that names the folder without a slash is
    // caught too: for /tmp/abc that is abc.
    EXPECT_EQ(told[0].find(dir.filename().string()), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("sqlite"), std::string::npos) << told[0];
    bool logged = false;
    for (const auto& e : world.trace().ofKind("log"))
        if (e.details.value("message", "").find(dir.string()) != std::string::npos) logged = true;
    EXPECT_TRUE(logged) << "the log names the folder";
}

// Asks through a separate read-only connection, so the answer comes from the file and not from the
// store's own settings; WAL mode is recorded in the database file. When opening, preparing or
// stepping fails, the result is an empty string, which equals no journal mode, so a comparison
// with one fails.
std::string journalMode(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string mode;
    // The column text belongs to the statement and is gone after finalize, so it is copied into
    // mode before the cleanup.
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Both calls accept null, so a failure above needs no branch. The statement goes first because
    // sqlite3_close refuses a connection that still has statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return mode;
}

// ---- typed values ---------------------------------------------------------------------------------

struct TypedStoreTest : ::testing::Test {
    // Declared before world, so it is built first and destroyed last and is in place while the
    // World opens and closes its store.
    QuietLog quiet;
    // gtest builds a new fixture for each test and each table row, so each starts with an empty
    // store of its own and no key carries over.
    World world{WorldOptions{.temporaryStore = true}};
    // Refers into world and therefore has to stay below it: members are initialised in the order
    // of declaration.
    KeyValueStore& store = world.store();
};

// Used both for what is written and for how it is read. As the stored kind, None means that the
// key is not set at all.
enum class Kind { None, Int, Float, String };

// One row: store "k" as one kind, then read it as another. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct ReadCase {
    const char* name;
    Kind stored;
    Kind read;
    // expectations for the read: either the stored value or the read's default
    bool answersStored;
};

// gtest finds this through the argument's namespace and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// The fixture brings world and store, the interface brings GetParam. TestWithParam would not do
// here, because it would add a second ::testing::Test base beside the one in TypedStoreTest.
class ReadTable : public TypedStoreTest, public ::testing::WithParamInterface<ReadCase> {};

// A typed read converts nothing. In the row int_as_float, 42 is stored and getFloat("k", -1.25f)
// answers -1.25, not 42.0.
TEST_P(ReadTable, ReadsStoredValueOnlyWithTheSameType) {
    const ReadCase& c = GetParam();
    switch (c.stored) {
        case Kind::Int:
            store.setInt("k", 42);
            break;
        case Kind::Float:
            store.setFloat("k", 2.5f);
            break;
        case Kind::String:
            store.setString("k", "stored");
            break;
        case Kind::None:
            break;
    }
    // Each kind is read twice: with a default that differs from the stored value, so that a hit
    // and a miss can be told apart, and without one, where a miss answers 0, 0.0 or an empty
    // string.
    switch (c.read) {
        case Kind::Int:
            EXPECT_EQ(store.getInt("k", -7), c.answersStored ? 42 : -7);
            EXPECT_EQ(store.getInt("k"), c.answersStored ? 42 : 0);
            break;
        case Kind::Float:
            EXPECT_EQ(store.getFloat("k", -1.25f), c.answersStored ? 2.5f : -1.25f);
            EXPECT_EQ(store.getFloat("k"), c.answersStored ? 2.5f : 0.0f);
            break;
        case Kind::String:
            EXPECT_EQ(store.getString("k", "dflt"), c.answersStored ? "stored" : "dflt");
            EXPECT_EQ(store.getString("k"), c.answersStored ? "stored" : "");
            break;
        case Kind::None:
            break;
    }
    // Presence does not depend on type: after a mismatched read has fallen back to its default,
    // the key still counts as there.
    EXPECT_EQ(store.hasKey("k"), c.stored != Kind::None);
}

// Three rows for an absent key and nine for the pairs of stored and read type. Just the three
// pairs with equal types expect the stored value.
INSTANTIATE_TEST_SUITE_P(Store, ReadTable,
                         ::testing::Values(ReadCase{"absent_int", Kind::None, Kind::Int, false},
                                           ReadCase{"absent_float", Kind::None, Kind::Float, false},
                                           ReadCase{"absent_string", Kind::None, Kind::String, false},
                                           ReadCase{"int_as_int", Kind::Int, Kind::Int, true},
                                           ReadCase{"int_as_float", Kind::Int, Kind::Float, false},
                                           ReadCase{"int_as_string", Kind::Int, Kind::String, false},
                                           ReadCase{"float_as_float", Kind::Float, Kind::Float, true},
                                           ReadCase{"float_as_int", Kind::Float, Kind::Int, false},
                                           ReadCase{"float_as_string", Kind::Float, Kind::String, false},
                                           ReadCase{"string_as_string", Kind::String, Kind::String, true},
                                           ReadCase{"string_as_int", Kind::String, Kind::Int, false},
                                           ReadCase{"string_as_float", Kind::String, Kind::Float, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key holds one value of one type. The string write drops the 3 instead of standing beside it,
// so the int read falls back to -1, and the float write then does the same to the string.
TEST_F(TypedStoreTest, OverwritingWithAnotherTypeReplacesTheValue) {
    store.setInt("Level", 3);
    store.setString("Level", "three");
    EXPECT_EQ(store.getInt("Level", -1), -1);
    EXPECT_EQ(store.getString("Level"), "three");
    store.setFloat("Level", 0.75f);
    EXPECT_EQ(store.getString("Level", "gone"), "gone");
    EXPECT_FLOAT_EQ(store.getFloat("Level"), 0.75f);
}

TEST_F(TypedStoreTest, ValuesKeepTheirExactContent) {
    // The length has to be given: built from the literal alone, the string would end at the NUL
    // and hold only "a".
    const std::string withNul("a\0b", 3);
    store.setString("nul", withNul);
    store.setString("utf8", "Grüße 🧽");
    store.setString("empty", "");
    store.setInt("min", INT32_MIN);
    store.setInt("max", INT32_MAX);
    store.setFloat("tiny", 1e-30f);
    EXPECT_EQ(store.getString("nul"), withNul);
    EXPECT_EQ(store.getString("utf8"), "Grüße 🧽");
    // An empty string is a stored value and not a missing one, so the default must not be used.
    EXPECT_EQ(store.getString("empty", "default"), "");
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getInt("min"), INT32_MIN);
    EXPECT_EQ(store.getInt("max"), INT32_MAX);
    // Compared exactly, without tolerance: a store that wrote floats as text with a few decimals
    // would answer 0 here.
    EXPECT_EQ(store.getFloat("tiny"), 1e-30f);
}

TEST_F(TypedStoreTest, DeleteKeyAndDeleteAll) {
    store.setInt("a", 1);
    store.setInt("b", 2);
    store.deleteKey("a");
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_EQ(store.getInt("a", 9), 9);
    EXPECT_TRUE(store.hasKey("b"));
    store.deleteKey("never-set");  // harmless
    store.setString("c", "x");
    // The comparison covers order as well as content. Deleting "never-set" must not have created
    // it, and "a" must no longer be listed.
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"b", "c"}));
    store.deleteAll();
    EXPECT_TRUE(store.keys().empty());
    EXPECT_FALSE(store.hasKey("b"));
}

// ---- namespaces -----------------------------------------------------------------------------------

TEST_F(TypedStoreTest, PreferencesAndSharedPreferencesAreSeparate) {
    KeyValueStore& shared = world.sharedPreferences();
    // The same key gets 5 here and 1 in the shared namespace, so a lookup that ignored the
    // namespace would answer the wrong number.
    store.setInt("IABTCF_gdprApplies", 5);
    shared.setInt("IABTCF_gdprApplies", 1);
    shared.setString("IABTCF_PurposeConsents", "1101");
    EXPECT_EQ(store.getInt("IABTCF_gdprApplies"), 5);
    EXPECT_EQ(shared.getInt("IABTCF_gdprApplies"), 1);
    EXPECT_FALSE(store.hasKey("IABTCF_PurposeConsents"));
    store.deleteAll();
    EXPECT_FALSE(store.hasKey("IABTCF_gdprApplies"));
    EXPECT_EQ(shared.getInt("IABTCF_gdprApplies"), 1);
    EXPECT_EQ(shared.getString("IABTCF_PurposeConsents"), "1101");
    // The reverse direction: once the shared key is gone, a write to the same name in prefs must
    // not bring it back there.
    shared.deleteKey("IABTCF_gdprApplies");
    store.setInt("IABTCF_gdprApplies", 2);
    EXPECT_FALSE(shared.hasKey("IABTCF_gdprApplies"));
    // The separation lies inside one database file. Code that moves or removes this file therefore
    // affects both namespaces.
    EXPECT_EQ(store.filePath(), shared.filePath());
}

// ---- trace ----------------------------------------------------------------------------------------

TEST_F(TypedStoreTest, EveryWriteIsTraced) {
    // Drops what the World traced while starting, so that indices 0 to 4 below are the five writes
    // of this test.
    world.trace().clear();
    store.setInt("Vib", 1);
    store.setFloat("Volume", 0.5f);
    world.sharedPreferences().setString("IABTCF_PurposeConsents", "11");
    store.deleteKey("Vib");
    store.deleteAll();
    (void)store.getInt("Vib");  // reads are not writes
    (void)store.hasKey("Volume");
    auto writes = world.trace().ofKind("store");
    ASSERT_EQ(writes.size(), 5u);
    // Compares only the fields named in want, so an entry may carry more. A missing field makes
    // at() throw, which gtest reports as a failure.
    auto expect = [&](size_t i, const nlohmann::json& want) {
        SCOPED_TRACE(i);
        for (auto& [k, v] : want.items()) EXPECT_EQ(writes[i].details.at(k), v) << k;
    };
    expect(0, {{"ns", "prefs"}, {"op", "set"}, {"key", "Vib"}, {"type", "int"}, {"value", 1}});
    // 0.5 has an exact binary form, so the stored float equals the double in the JSON; with 0.1
    // the two would differ.
    expect(1, {{"ns", "prefs"}, {"op", "set"}, {"key", "Volume"}, {"type", "float"}, {"value", 0.5}});
    expect(2,
           {{"ns", "shared"}, {"op", "set"}, {"key", "IABTCF_PurposeConsents"}, {"type", "string"}, {"value", "11"}});
    expect(3, {{"ns", "prefs"}, {"op", "delete"}, {"key", "Vib"}, {"type", nullptr}, {"value", nullptr}});
    // One entry with a null key stands for the whole call, whatever number of keys it removes.
    // Here Volume was the one left in prefs, since Vib had been deleted before.
    expect(4, {{"ns", "prefs"}, {"op", "deleteAll"}, {"key", nullptr}});
}

// ---- files ----------------------------------------------------------------------------------------

TEST(StoreFile, ValuesSurviveARelaunchOnTheSameDataDir) {
    QuietLog quiet;
    TempDir dir;
    {
        // No frame is stepped in this scope, so it is the closing of the World that has to commit
        // the pending writes.
        World first{WorldOptions{.dataDir = dir.str()}};
        first.store().setInt("LvlNo", 7);
        first.store().setFloat("Rect", -12.5f);
        first.store().setString("Level", "Pool");
        first.sharedPreferences().setString("IABTCF_PurposeConsents", "10");
        // Set and deleted before anything was committed: the file must end without the key, and
        // the earlier 1 must not slip through.
        first.store().setInt("gone", 1);
        first.store().deleteKey("gone");
    }
    World second{WorldOptions{.dataDir = dir.str()}};
    EXPECT_EQ(second.store().getInt("LvlNo"), 7);
    EXPECT_EQ(second.store().getFloat("Rect"), -12.5f);
    EXPECT_EQ(second.store().getString("Level"), "Pool");
    EXPECT_EQ(second.sharedPreferences().getString("IABTCF_PurposeConsents"), "10");
    EXPECT_FALSE(second.store().hasKey("gone"));
    EXPECT_FALSE(second.store().hasKey("IABTCF_PurposeConsents"));
    EXPECT_EQ(fs::path(second.store().filePath()), dir / "prefs.sqlite");
}

TEST(StoreFile, AFramesWritesReachTheFileTogetherAtItsEnd) {
    QuietLog quiet;
    TempDir dir;
    World world{WorldOptions{.dataDir = dir.str()}};
    world.store().setString("Level", "Toilet");
    world.store().setInt("LvlNo", 2);
    world.sharedPreferences().setString("IABTCF_gdprApplies", "1");
    // Readers in the game see the writes at once; the file only at the end of the frame.
    EXPECT_EQ(world.store().getString("Level"), "Toilet");
    EXPECT_EQ(world.store().keys(), (std::vector<std::string>{"Level", "LvlNo"}));
    // Reads the file itself, past the store's pending writes, so nullopt shows that nothing was
    // committed before the frame ended.
    EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "Level"), std::nullopt);
    world.step(1.0 / 60);
    EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "Level"), "Toilet");
    EXPECT_EQ(readRaw(dir / "prefs.sqlite", "shared", "IABTCF_gdprApplies"), "1");
    // The saved rows are still in the file at this point, yet reads must already treat them as
    // gone: Level was committed by the step above and hasKey now answers false.
    world.store().deleteAll();
    EXPECT_FALSE(world.store().hasKey("Level"));
    EXPECT_TRUE(world.sharedPreferences().hasKey("IABTCF_gdprApplies"));
    // Pending operations keep their order. A write made after deleteAll in the same frame survives
    // it, so keys() lists LvlNo alone.
    world.store().setInt("LvlNo", 3);
    EXPECT_EQ(world.store().keys(), (std::vector<std::string>{"LvlNo"}));
    world.step(1.0 / 60);
    EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "Level"), std::nullopt);
    world.store().save();
    // In WAL mode another connection, such as the one readRaw needs, can read the last committed
    // state while the store is open for writing.
    EXPECT_EQ(journalMode(dir / "prefs.sqlite"), "wal");
}

// Another process holding the write lock, or a folder that turned read-only: no frame waits,
// nothing is dropped, the player is told once, and the writes land when the store can be used.
TEST(StoreFile, AFailedCommitKeepsTheWritesRetriesAndTellsThePlayerOnce) {
    QuietLog quiet;
    TempDir dir;
    World world{WorldOptions{.dataDir = dir.str()}};
    // A committed frame before the lock is taken: the store is open and writable, so what fails
    // later is the commit and not the opening.
    world.store().setInt("warm", 1);
    world.step(1.0 / 60);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first write and
    // leave the store free to commit.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    world.store().setInt("LvlNo", 5);
    world.store().setInt("Star5", 3);
    // Ten frames end with the lock held, and the checks below still allow one toast and one
    // warning in total, so repeated failures have to stay silent.
    for (int i = 0; i < 10; ++i) world.step(1.0 / 60);
    EXPECT_TRUE(world.store().hasUnsaved());
    EXPECT_EQ(world.store().getInt("LvlNo"), 5);
    expectToldPlainly(world, dir.path());
    EXPECT_EQ(logLines(world, "warning").size(), 1u);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // One frame without any new write is enough: both kept values are tried again and land
    // together.
    world.step(1.0 / 60);
    EXPECT_FALSE(world.store().hasUnsaved());
    EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "LvlNo"), "5");
    EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "Star5"), "3");
}

TEST(StoreFile, ASecondGameOnTheSameDataFolderOpensItReadOnlyWithAWarning) {
    QuietLog quiet;
    TempDir dir;
    // Stays open to the end of the test, which is what makes the second World on this folder
    // read-only. The step puts 4 into the file for the second one to read.
    World first{WorldOptions{.dataDir = dir.str()}};
    first.store().setInt("LvlNo", 4);
    first.step(1.0 / 60);
    {
        World second{WorldOptions{.dataDir = dir.str()}};
        EXPECT_EQ(second.store().getInt("LvlNo"), 4);
        ASSERT_FALSE(logLines(second, "warning").empty());
        EXPECT_NE(logLines(second, "warning")[0].details.value("message", "").find("another running game uses"),
                  std::string::npos);
        // Accepted in memory but never committed: it is still unsaved after the frame, and the
        // file keeps 4 even after this World has closed.
        second.store().setInt("LvlNo", 9);
        second.step(1.0 / 60);
        EXPECT_TRUE(second.store().hasUnsaved());
        expectToldPlainly(second, dir.path());
    }
    EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "LvlNo"), "4");
    EXPECT_EQ(first.store().getInt("LvlNo"), 4);
}

TEST(StoreFile, TemporaryStoreIsRemovedWhenTheWorldCloses) {
    QuietLog quiet;
    std::string folder;
    {
        World world{WorldOptions{.temporaryStore = true}};
        world.store().setInt("x", 1);
        folder = world.store().directory();
        // Without this check an empty name would let the later exists() test pass for nothing,
        // since an empty path does not exist.
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(fs::exists(fs::path(folder) / "prefs.sqlite"));
    }
    EXPECT_FALSE(fs::exists(folder));
    // A second temporary world starts empty.
    World next{WorldOptions{.temporaryStore = true}};
    EXPECT_FALSE(next.store().hasKey("x"));
    EXPECT_NE(next.store().directory(), folder);
}

TEST(StoreFile, WritesFromSeveralThreadsAllLand) {
    QuietLog quiet;
    TempDir dir;
    {
        World world{WorldOptions{.dataDir = dir.str()}};
        std::vector<std::thread> threads;
        // Threads 0 and 2 write to prefs, 1 and 3 to shared, with 50 keys each. That makes 4 x 50
        // = 200 traced writes and 2 x 50 = 100 keys in each namespace after the relaunch.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&world, t] {
                KeyValueStore& s = t % 2 ? world.sharedPreferences() : world.store();
                for (int i = 0; i < 50; ++i) {
                    // The key holds both thread and index, so no write replaces another and a lost
                    // one shows as a smaller count.
                    s.setInt("t" + std::to_string(t) + "_" + std::to_string(i), i);
                    (void)s.getInt("t" + std::to_string(t) + "_0");
                }
            });
        // The threads use world by reference, so they must have ended before it closes; destroying
        // a thread that was not joined would also end the program.
        for (auto& th : threads) th.join();
        EXPECT_EQ(world.trace().count("store"), 200u);
    }
    World relaunch{WorldOptions{.dataDir = dir.str()}};
    EXPECT_EQ(relaunch.store().keys().size(), 100u);
    EXPECT_EQ(relaunch.sharedPreferences().keys().size(), 100u);
    EXPECT_EQ(relaunch.store().getInt("t2_49"), 49);
    EXPECT_EQ(relaunch.sharedPreferences().getInt("t3_17"), 17);
}

TEST(StoreFile, UnusableDataFolderFallsBackToMemoryWithAnError) {
    QuietLog quiet;
    TempDir dir;
    // A folder where the database file should be: it can be neither opened nor moved aside.
    fs::create_directories(dir / "prefs.sqlite" / "inside");
    World world{WorldOptions{.dataDir = dir.str()}};
    EXPECT_EQ(logLines(world, "error").size(), 1u);
    // An empty path marks a store that has no file. It goes on taking and answering values for as
    // long as the World lives.
    EXPECT_TRUE(world.store().filePath().empty());
    world.store().setInt("k", 3);
    EXPECT_EQ(world.store().getInt("k"), 3);
    EXPECT_TRUE(fs::is_directory(dir / "prefs.sqlite" / "inside"));
    // The player is told once that progress will not be kept.
    world.step(1.0 / 60);
    world.step(1.0 / 60);
    expectToldPlainly(world, dir.path());
    EXPECT_TRUE(logLines(world, "info").empty());
    EXPECT_NE(world.trace().ofKind("toast")[0].details.value("text", "").find("Progress cannot be saved"),
              std::string::npos);
}

// What the program's exit code reports: a data folder's store that closes with writes its final
// commit could not land, or with writes a store in memory took; never one whose writes landed or
// one that took none.
TEST(StoreFile, AStoreThatClosesWithWritesItCouldNotSaveIsReported) {
    QuietLog quiet;
    TempDir dir;
    // The list belongs to the process and may hold entries from other tests, so just those added
    // after this count are looked at. That works as long as entries are appended and not removed.
    const size_t before = unsavedProgress().size();
    auto reportedSince = [before] {
        auto all = unsavedProgress();
        return std::vector<UnsavedProgress>(all.begin() + static_cast<long>(before), all.end());
    };
    fs::create_directories(dir / "saved");
    {
        World world{WorldOptions{.dataDir = (dir / "saved").string()}};
        world.store().setInt("LvlNo", 2);
        world.sharedPreferences().setInt("IABTCF_gdprApplies", 0);
    }
    fs::create_directories(dir / "memory" / "prefs.sqlite" / "inside");
    { World untouched{WorldOptions{.dataDir = (dir / "memory").string()}}; }
    // The first World landed its writes on closing. The second had no file, but it took no write
    // and so had nothing to lose.
    EXPECT_TRUE(reportedSince().empty());

    {
        World world{WorldOptions{.dataDir = (dir / "memory").string()}};
        // A single 0 in the shared namespace is enough for a report, and the frame that ends
        // afterwards does not count as saving it.
        world.sharedPreferences().setInt("IABTCF_gdprApplies", 0);
        world.step(1.0 / 60);
    }
    // Another process holds the write lock through the world's last commit.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "saved" / "prefs.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        World world{WorldOptions{.dataDir = (dir / "saved").string()}};
        // The lock is held from before this World opens until after it has closed, and no frame is
        // stepped, so the commit made on closing is the one that fails.
        world.store().setInt("LvlNo", 3);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    const auto reported = reportedSince();
    // Entries come in the order in which the Worlds closed: the one in memory first, then the one
    // that met the lock.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(fs::path(reported[0].file), dir / "memory" / "prefs.sqlite");
    EXPECT_NE(reported[0].reason.find("kept in memory"), std::string::npos) << reported[0].reason;
    EXPECT_EQ(fs::path(reported[1].file), dir / "saved" / "prefs.sqlite");
    EXPECT_NE(reported[1].reason.find("locked"), std::string::npos) << reported[1].reason;
    // The 3 was lost as a whole, and the 2 committed by the first World is still intact.
    EXPECT_EQ(readRaw(dir / "saved" / "prefs.sqlite", "prefs", "LvlNo"), "2");
}

}  // namespace

namespace {

// Five game actions, one a frame, each writing several keys, as completing a level does.
constexpr int kActions = 5;
// Runs in the forked child. The hook counts its calls from 1 and answers true at number killAt; a
// number beyond the last call lets all the actions finish. Each action ends with one step, so its
// writes in both namespaces belong to one commit.
void playActions(const std::string& dir, int killAt) {
    World world{WorldOptions{.dataDir = dir}};
    int calls = 0;
    world.store().setKillHook([&calls, killAt](KeyValueStore::KillPoint) { return ++calls == killAt; });
    for (int k = 0; k < kActions; ++k) {
        world.store().setInt("Done" + std::to_string(k), 1);
        world.store().setInt("Star" + std::to_string(k), 3);
        world.store().setInt("LvlNo", k + 1);
        world.sharedPreferences().setString("Level", "L" + std::to_string(k));
        // Action k removes the mark set by action k - 1 and sets the next one, so after n whole
        // actions, n > 0, just Pending<n> exists. At k = 0 the deleted key was never set.
        world.store().deleteKey("Pending" + std::to_string(k));
        world.store().setInt("Pending" + std::to_string(k + 1), 1);
        world.step(1.0 / 60);
    }
}

}  // namespace

// A kill before or after any write statement, or around a commit, leaves the store as it was
// after some whole number of actions: never a level marked done without its star or the level
// number moved on.
TEST(StoreKill, AKillAtAnyWriteLeavesTheStateOfAWholeNumberOfActions) {
    QuietLog quiet;
    int killed = 0;
    // Has no upper bound of its own: killAt grows until a child gets through unkilled, and the
    // break below then ends the loop.
    for (int killAt = 1;; ++killAt) {
        TempDir dir;
        // SIGKILL cannot be caught and would take the test runner along, so the writes happen in a
        // child. This test opens no store in the parent before forking, as an SQLite connection
        // must not be carried across a fork.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            playActions(dir.str(), killAt);
            // Leaves at once, without exit handlers and without flushing output buffers copied
            // from the parent. Returning instead would run the rest of the loop in the child as
            // well.
            std::_Exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(wasKilled || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        // Action k sets LvlNo to k + 1, so this row tells how many actions landed, and the other
        // keys are measured against it. No row means that the first action did not land, which
        // counts as 0.
        const auto lvl = readRaw(dir / "prefs.sqlite", "prefs", "LvlNo");
        const int done = lvl ? std::stoi(*lvl) : 0;
        for (int k = 0; k < kActions; ++k) {
            const bool in = k < done;
            EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "Done" + std::to_string(k)).has_value(), in) << killAt;
            EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "Star" + std::to_string(k)).has_value(), in) << killAt;
            // With done = 3, Done and Star exist for 0 to 2 and Pending for 3 alone. Pending0 is
            // never set, hence k > 0, and with done = 5 the remaining mark Pending5 lies outside
            // this loop.
            EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "Pending" + std::to_string(k)).has_value(),
                      k == done && k > 0)
                << killAt;
        }
        // Lives in the other namespace but must move in the same commit: done = 3 goes with "L2".
        EXPECT_EQ(readRaw(dir / "prefs.sqlite", "shared", "Level"),
                  done ? std::optional<std::string>("L" + std::to_string(done - 1)) : std::nullopt)
            << killAt;
        if (!wasKilled) {
            EXPECT_EQ(done, kActions);
            break;
        }
        ++killed;
    }
    // Six statements and three commit points an action.
    EXPECT_EQ(killed, kActions * 8);
}
