// The store against real files in trouble: two games setting up one new folder, a damaged file,
// a read-only or full disk, a file from another version. Progress is never lost without a word,
// and never hidden while it is there to read.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "store_files.hpp"
#include "testing/scratch_mount.hpp"
#include "testing/temp_dir.hpp"

using namespace engine;
using namespace store_files;
namespace fs = std::filesystem;
using testing_support::ScratchMount;
using testing_support::TempDir;

namespace {

constexpr double kFrame = 1.0 / 60;

void stepFrames(World& w, int n) {
    for (int i = 0; i < n; ++i) w.step(kFrame);
}

// What the player was told: nothing about files, in plain words.
void expectPlainWords(const std::string& text) {
    EXPECT_EQ(text.find('/'), std::string::npos) << text;
    EXPECT_EQ(text.find("sqlite"), std::string::npos) << text;
}

std::vector<UnsavedProgress> unsavedSince(size_t before) {
    auto all = unsavedProgress();
    return {all.begin() + static_cast<long>(before), all.end()};
}

// ---- opening waits for the lock --------------------------------------------------------------------

// Another connection holds the new file's lock while it sets it up: opening waits its turn
// instead of giving up and keeping the player's progress in memory.
TEST(StoreOpen, WaitsForTheLockOfAnotherConnectionSettingUpTheNewFile) {
    QuietLog quiet;
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite";
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    {
        World world{WorldOptions{.dataDir = dir.str()}};
        release.join();
        EXPECT_EQ(fs::path(world.store().filePath()), file);
        EXPECT_TRUE(logLines(world, "error").empty());
        world.store().setInt("ToiletClean", 1);
        world.step(kFrame);
        EXPECT_FALSE(world.store().hasUnsaved());
        EXPECT_TRUE(toasts(world).empty());
    }
    sqlite3_close(other);
    EXPECT_EQ(readRaw(file, "prefs", "ToiletClean"), "1");
}

// One game of two started at once on a new folder: 0 when its write reached the file, 1 when it
// could not because the other game holds the folder, 2 for anything else (memory, say).
int playOneGame(const std::string& dir, int id, int startFd) {
    char c;
    while (read(startFd, &c, 1) < 0 && errno == EINTR) {
    }
    bool saved = false;
    {
        World world{WorldOptions{.dataDir = dir}};
        world.store().setInt("game" + std::to_string(id), 1);
        world.step(kFrame);
        saved = !world.store().hasUnsaved() && !world.store().filePath().empty();
    }
    if (saved) return 0;
    for (const UnsavedProgress& u : unsavedProgress())
        if (u.reason == "another running game uses this data folder") return 1;
    return 2;
}

TEST(StoreOpen, OfTwoGamesStartedTogetherOnANewFolderTheOneHoldingItAlwaysSaves) {
    QuietLog quiet;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t children[2];
        for (int id = 0; id < 2; ++id) {
            children[id] = fork();
            ASSERT_GE(children[id], 0);
            if (children[id] == 0) {
                close(start[1]);
                std::_Exit(playOneGame(dir.str(), id, start[0]));
            }
        }
        close(start[0]);
        close(start[1]);  // both games start now
        int saved = 0;
        for (int id = 0; id < 2; ++id) {
            int status = 0;
            ASSERT_EQ(waitpid(children[id], &status, 0), children[id]);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            const int code = WEXITSTATUS(status);
            EXPECT_TRUE(code == 0 || code == 1) << "game " << id << " exited " << code;
            if (code == 0) {
                ++saved;
                EXPECT_EQ(readRaw(dir / "prefs.sqlite", "prefs", "game" + std::to_string(id)), "1");
            }
        }
        EXPECT_GE(saved, 1);
    }
}

// ---- a damaged file ---------------------------------------------------------------------------------

struct Value {
    StoreValueType type;
    int i = 0;
    float f = 0;
    std::string s;
};
using Known = std::map<std::pair<std::string, std::string>, Value>;

KeyValueStore& storeOf(World& w, const std::string& ns) {
    return ns == KeyValueStore::kSharedNamespace ? w.sharedPreferences() : w.store();
}

void put(World& w, Known& known, const std::string& ns, const std::string& key, Value v) {
    KeyValueStore& s = storeOf(w, ns);
    if (v.type == StoreValueType::Int) s.setInt(key, v.i);
    if (v.type == StoreValueType::Float) s.setFloat(key, v.f);
    if (v.type == StoreValueType::String) s.setString(key, v.s);
    known[{ns, key}] = std::move(v);
}

// A store of 300 values of every type in both namespaces, two of them long enough to spill onto
// overflow pages (a cached remote value is such a text).
Known writeKnownStore(const fs::path& dir) {
    Known known;
    World w{WorldOptions{.dataDir = dir.string()}};
    for (int i = 0; i < 300; ++i) {
        const std::string ns = i % 5 == 0 ? KeyValueStore::kSharedNamespace : KeyValueStore::kPrefsNamespace;
        const std::string n = std::to_string(i);
        if (i % 3 == 0) put(w, known, ns, "int" + n, {StoreValueType::Int, i * 7 - 1000});
        if (i % 3 == 1) put(w, known, ns, "float" + n, {StoreValueType::Float, 0, i * 0.25f - 3});
        if (i % 3 == 2)
            put(w, known, ns, "text" + n,
                {StoreValueType::String, 0, 0, std::string(120 + i % 50, static_cast<char>('a' + i % 26))});
    }
    std::string order = "{\"SetCode\":\"Default\",\"SetSequence\":[";
    for (int i = 0; i < 900; ++i) order += std::to_string(i) + ",";
    order += "0]}";
    put(w, known, "prefs", "Remote_Level_Order", {StoreValueType::String, 0, 0, order});
    put(w, known, "prefs", "long", {StoreValueType::String, 0, 0, std::string(20000, 'q')});
    w.step(kFrame);
    return known;
}

// How many of the known values the world reads back, each exactly as written; no value it
// reads may be one that was never there.
size_t keptValues(World& w, const Known& known) {
    size_t kept = 0;
    for (const auto& [id, v] : known) {
        KeyValueStore& s = storeOf(w, id.first);
        if (!s.hasKey(id.second)) continue;
        ++kept;
        SCOPED_TRACE(id.first + "/" + id.second);
        switch (v.type) {
            case StoreValueType::Int:
                EXPECT_EQ(s.getInt(id.second, -99999), v.i);
                break;
            case StoreValueType::Float:
                EXPECT_EQ(s.getFloat(id.second, -99999), v.f);
                break;
            case StoreValueType::String:
                EXPECT_TRUE(s.getString(id.second, "absent") == v.s) << s.getString(id.second, "absent").size();
                break;
        }
    }
    for (const char* ns : {KeyValueStore::kPrefsNamespace, KeyValueStore::kSharedNamespace})
        for (const std::string& key : storeOf(w, ns).keys()) EXPECT_TRUE(known.count({ns, key})) << ns << "/" << key;
    return kept;
}

int pageSizeOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[18] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    const int size = b[16] << 8 | b[17];
    return size == 1 ? 65536 : size;
}

void overwrite(const fs::path& file, std::streamoff at, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void smashPages(const fs::path& file, int first, int last) {
    const int size = pageSizeOf(file);
    for (int page = first; page <= last; ++page)
        overwrite(file, static_cast<std::streamoff>(page - 1) * size, std::string(static_cast<size_t>(size), '\x5a'));
}

struct Damage {
    const char* name;
    // Leaves a damaged store in the folder; answers what was in it.
    Known (*make)(const TempDir& dir);
    // The share of the values that must come back (1: all of them), and whether some are lost.
    double atLeast;
    bool someLost;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

Known garbage(const TempDir& dir) {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xff);
    dir.write("prefs.sqlite", bytes);
    return {};
}
Known shortGarbage(const TempDir& dir) {
    dir.write("prefs.sqlite", "not a database at all\n");
    return {};
}
// The table's root page is gone: no query reaches a single row, yet every leaf is intact.
Known rootPage(const TempDir& dir) {
    Known k = writeKnownStore(dir.path());
    smashPages(dir / "prefs.sqlite", 2, 2);
    return k;
}
// Four pages of rows are gone; the rest of the table is intact.
Known leafPages(const TempDir& dir) {
    Known k = writeKnownStore(dir.path());
    smashPages(dir / "prefs.sqlite", 5, 8);
    return k;
}
// The file's header (page size, free list, schema cookie) is gone.
Known header(const TempDir& dir) {
    Known k = writeKnownStore(dir.path());
    overwrite(dir / "prefs.sqlite", 0, std::string(100, '\x33'));
    return k;
}
// The page numbers the write-ahead log holds newer copies of.
std::set<uint32_t> loggedPages(const fs::path& wal, int pageSize) {
    const std::string bytes = TempDir::read(wal);
    std::set<uint32_t> out;
    for (size_t at = 32; at + 24 + static_cast<size_t>(pageSize) <= bytes.size(); at += 24 + pageSize) {
        const auto* f = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        out.insert(static_cast<uint32_t>(f[0]) << 24 | f[1] << 16 | f[2] << 8 | f[3]);
    }
    return out;
}

// The first page of the table (a b-tree page: leaf or inner) that the log does not replace.
int tablePageOutsideTheLog(const fs::path& file, const std::set<uint32_t>& logged) {
    const std::string bytes = TempDir::read(file);
    const int size = pageSizeOf(file);
    for (int page = 2; static_cast<size_t>(page) * size <= bytes.size(); ++page) {
        const char kind = bytes[static_cast<size_t>(page - 1) * size];
        if ((kind == 0x0a || kind == 0x02) && !logged.count(static_cast<uint32_t>(page))) return page;
    }
    return 0;
}

// The game was killed with its last commit only in the write-ahead log (changed values and
// deleted keys), and a page of the file that the log does not replace is gone: the log's pages
// must win over the file's older copies of them, so the changed values come back changed and
// the deleted keys stay deleted.
Known newestInTheLog(const TempDir& dir) {
    TempDir first;
    Known k = writeKnownStore(first.path());
    {
        World w{WorldOptions{.dataDir = first.str()}};
        for (auto it = k.begin(); it != k.end();) {
            const auto& [ns, key] = it->first;
            if (key.starts_with("int") && it->second.i % 2 == 0) {
                put(w, k, ns, key, {StoreValueType::Int, it->second.i + 5});
                ++it;
            } else if (key.starts_with("text1")) {
                storeOf(w, ns).deleteKey(key);
                it = k.erase(it);
            } else {
                ++it;
            }
        }
        w.step(kFrame);
        // As a kill leaves them: the file and its log, the connection still open.
        fs::copy_file(first / "prefs.sqlite", dir / "prefs.sqlite");
        fs::copy_file(first / "prefs.sqlite-wal", dir / "prefs.sqlite-wal");
    }
    const int page = tablePageOutsideTheLog(dir / "prefs.sqlite",
                                            loggedPages(dir / "prefs.sqlite-wal", pageSizeOf(dir / "prefs.sqlite")));
    EXPECT_GT(page, 0);
    smashPages(dir / "prefs.sqlite", page, page);
    return k;
}

class DamagedStore : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedStore, IsKeptAsideAndEverythingReadableStartsTheFreshStoreWithOneWordToThePlayer) {
    QuietLog quiet;
    TempDir dir;
    const Known known = GetParam().make(dir);
    const std::string damaged = TempDir::read(dir / "prefs.sqlite");
    const std::string damagedLog = TempDir::read(dir / "prefs.sqlite-wal");
    size_t kept = 0;
    {
        World world{WorldOptions{.dataDir = dir.str()}};
        kept = keptValues(world, known);
        EXPECT_GE(static_cast<double>(kept), GetParam().atLeast * static_cast<double>(known.size()));
        if (GetParam().someLost) {
            EXPECT_LT(kept, known.size());
        }

        // One line for the log with both paths; the damaged bytes kept, untouched, beside it.
        const auto copies = corruptCopies(dir.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(TempDir::read(copies[0]) == damaged);
        EXPECT_TRUE(TempDir::read(copies[0].string() + "-wal") == damagedLog);
        const auto warnings = logLines(world, "warning");
        ASSERT_EQ(warnings.size(), 1u);
        const std::string line = warnings[0].details.value("message", "");
        EXPECT_NE(line.find((dir / "prefs.sqlite").string()), std::string::npos) << line;
        EXPECT_NE(line.find(copies[0].string()), std::string::npos) << line;
        EXPECT_NE(line.find(std::to_string(kept) + " value(s)"), std::string::npos) << line;

        // The player hears it once, in plain words, whether anything came back.
        stepFrames(world, 3);
        const auto told = toasts(world);
        ASSERT_EQ(told.size(), 1u);
        expectPlainWords(told[0]);
        EXPECT_NE(told[0].find(kept ? "Everything that could still be read was kept" : "could not be read"),
                  std::string::npos)
            << told[0];

        // The fresh store is a working one.
        world.store().setInt("fresh", 1);
        world.step(kFrame);
        EXPECT_FALSE(world.store().hasUnsaved());
        EXPECT_EQ(fs::path(world.store().filePath()), dir / "prefs.sqlite");
    }
    World again{WorldOptions{.dataDir = dir.str()}};
    Known withFresh = known;
    withFresh[{KeyValueStore::kPrefsNamespace, "fresh"}] = {StoreValueType::Int, 1};
    EXPECT_EQ(keptValues(again, withFresh), kept + 1);
    again.step(kFrame);
    EXPECT_TRUE(logLines(again, "warning").empty());
    EXPECT_TRUE(toasts(again).empty());
    EXPECT_EQ(corruptCopies(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Store, DamagedStore,
    ::testing::Values(Damage{"garbage", garbage, 0, false}, Damage{"short_garbage", shortGarbage, 0, false},
                      // The rows in the root's own cells go with it.
                      Damage{"root_page", rootPage, 0.95, true}, Damage{"leaf_pages", leafPages, 0.6, true},
                      Damage{"header", header, 1.0, false}, Damage{"newest_in_the_log", newestInTheLog, 0.8, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Pages overwritten with random bytes anywhere in the file, the header's page too: the salvage
// reads past nothing it should not, and every value it brings back is one that was stored.
TEST(DamagedStoreSalvage, RandomlySmashedPagesLeaveOnlyTrueValues) {
    QuietLog quiet;
    TempDir original;
    const Known known = writeKnownStore(original.path());
    const fs::path source = original / "prefs.sqlite";
    const int pageSize = pageSizeOf(source);
    const int pages = static_cast<int>(fs::file_size(source) / static_cast<uintmax_t>(pageSize));
    std::mt19937 random(20260103);
    size_t kept = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        fs::copy_file(source, dir / "prefs.sqlite");
        const int smashed = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < smashed; ++i) {
            const int page = 1 + static_cast<int>(random() % static_cast<unsigned>(pages));
            std::string junk(static_cast<size_t>(pageSize), '\0');
            for (char& c : junk) c = static_cast<char>(random());
            // Now and then a page that claims to be a table page, with cell pointers anywhere.
            if (random() % 2) junk[page == 1 ? 100 : 0] = (random() % 2) ? '\x0a' : '\x02';
            overwrite(dir / "prefs.sqlite", static_cast<std::streamoff>(page - 1) * pageSize, junk);
        }
        World world{WorldOptions{.dataDir = dir.str()}};
        kept += keptValues(world, known);
    }
    // A few of some fourteen pages go each time: most of the rows come back on the whole.
    EXPECT_GT(kept, 12 * known.size() / 2);
}

TEST(DamagedStoreCopies, ASecondDamagedFileDoesNotOverwriteTheFirstCopy) {
    QuietLog quiet;
    TempDir dir;
    garbage(dir);
    { World w{WorldOptions{.dataDir = dir.str()}}; }
    shortGarbage(dir);
    { World w{WorldOptions{.dataDir = dir.str()}}; }
    const auto copies = corruptCopies(dir.path());
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents{TempDir::read(copies[0]), TempDir::read(copies[1])};
    std::sort(contents.begin(), contents.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
    EXPECT_EQ(contents[0], "not a database at all\n");
    EXPECT_EQ(contents[1].size(), 4096u);
}

// ---- a read-only disk -------------------------------------------------------------------------------

struct ReadOnlyCase {
    const char* name;
    bool killed;  // the last game was killed: its last commit is only in the log
};
void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyDisk : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyDisk, ShowsTheSavedProgressAndSaysOnceThatNewProgressCannotBeSaved) {
    QuietLog quiet;
    ScratchMount disk(8 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.reason();
    const fs::path data = disk / "data";
    const fs::path file = data / "prefs.sqlite";
    auto play = [&] {
        World w{WorldOptions{.dataDir = data.string()}};
        w.store().setInt("ToiletClean", 1);
        w.store().setInt("ToiletCleanstar", 2);
        w.store().setInt("LevelNo", 3);
        w.sharedPreferences().setString("IABTCF_PurposeConsents", "11");
        w.step(kFrame);
        if (GetParam().killed) std::_Exit(0);
    };
    if (GetParam().killed) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) play();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(fs::exists(file.string() + "-wal"));
    } else {
        play();
        ASSERT_FALSE(fs::exists(file.string() + "-wal"));
    }
    std::string why;
    if (!disk.remountReadOnly(why)) GTEST_SKIP() << why;
    const std::string before = TempDir::read(file);
    const std::string beforeLog = TempDir::read(file.string() + "-wal");

    const size_t unsavedBefore = unsavedProgress().size();
    {
        World world{WorldOptions{.dataDir = data.string()}};
        EXPECT_EQ(world.store().getInt("ToiletClean"), 1);
        EXPECT_EQ(world.store().getInt("ToiletCleanstar"), 2);
        EXPECT_EQ(world.store().getInt("LevelNo"), 3);
        EXPECT_EQ(world.sharedPreferences().getString("IABTCF_PurposeConsents"), "11");
        stepFrames(world, 2);
        // A level played now: reads see it, the disk does not, and nobody is told twice.
        world.store().setInt("LevelNo", 4);
        stepFrames(world, 3);
        EXPECT_EQ(world.store().getInt("LevelNo"), 4);
        EXPECT_TRUE(world.store().hasUnsaved());
        const auto told = toasts(world);
        ASSERT_EQ(told.size(), 1u);
        expectPlainWords(told[0]);
        EXPECT_NE(told[0].find("new progress cannot be saved"), std::string::npos) << told[0];
        const auto warnings = logLines(world, "warning");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].details.value("message", "").find(file.string()), std::string::npos);
        EXPECT_TRUE(logLines(world, "error").empty());
    }
    const auto unsaved = unsavedSince(unsavedBefore);
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(fs::path(unsaved[0].file), file);
    EXPECT_NE(unsaved[0].reason.find("can only be read"), std::string::npos) << unsaved[0].reason;
    EXPECT_TRUE(TempDir::read(file) == before);
    EXPECT_TRUE(TempDir::read(file.string() + "-wal") == beforeLog);
}

INSTANTIATE_TEST_SUITE_P(Store, ReadOnlyDisk,
                         ::testing::Values(ReadOnlyCase{"closed_cleanly", false},
                                           ReadOnlyCase{"killed_after_a_commit", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a full disk ------------------------------------------------------------------------------------

TEST(FullDisk, ACommitThatFindsTheDiskFullKeepsTheWritesAndLandsThemOnceThereIsRoom) {
    QuietLog quiet;
    ScratchMount disk(2 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.reason();
    const fs::path data = disk / "data";
    World world{WorldOptions{.dataDir = data.string()}};
    world.store().setInt("warm", 1);
    world.step(kFrame);
    ASSERT_FALSE(world.store().hasUnsaved());
    disk.fill();
    const std::string big(256 << 10, 'x');
    world.store().setString("Remote_Level_Order", big);
    world.store().setInt("LevelNo", 2);
    stepFrames(world, 3);
    EXPECT_TRUE(world.store().hasUnsaved());
    EXPECT_EQ(world.store().getInt("LevelNo"), 2);
    const auto told = toasts(world);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the disk is full"), std::string::npos) << told[0];
    expectPlainWords(told[0]);
    disk.makeRoom();
    world.step(kFrame);
    EXPECT_FALSE(world.store().hasUnsaved());
    EXPECT_EQ(readRaw(data / "prefs.sqlite", "prefs", "LevelNo"), "2");
    EXPECT_EQ(readRaw(data / "prefs.sqlite", "prefs", "Remote_Level_Order"), big);
}

// ---- the file's version -----------------------------------------------------------------------------

constexpr const char* kTable =
    "CREATE TABLE kv (ns TEXT NOT NULL, key TEXT NOT NULL, type INTEGER NOT NULL, value, PRIMARY KEY (ns, key)) "
    "WITHOUT ROWID;";
constexpr const char* kRows =
    "INSERT INTO kv VALUES ('prefs', 'ToiletClean', 0, 1), ('prefs', 'ToiletCleanstar', 0, 2), "
    "('prefs', 'Rect', 1, -12.5), ('shared', 'IABTCF_PurposeConsents', 2, '11');";

struct VersionCase {
    const char* name;
    std::string sql;   // makes the file as another build would have left it
    bool shown;        // the progress in it is read
    bool writable;     // new progress lands in it
    const char* told;  // what the player hears (nothing when null)
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class StoreVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(StoreVersion, IsReadAsItsVersionSaysAndAFileOfAnotherIsNeverWritten) {
    QuietLog quiet;
    const VersionCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite";
    ASSERT_TRUE(execRaw(file, c.sql));
    const std::string before = TempDir::read(file);
    const size_t unsavedBefore = unsavedProgress().size();
    {
        World world{WorldOptions{.dataDir = dir.str()}};
        EXPECT_EQ(world.store().getInt("ToiletClean"), c.shown ? 1 : 0);
        EXPECT_EQ(world.store().getInt("ToiletCleanstar"), c.shown ? 2 : 0);
        EXPECT_EQ(world.store().getFloat("Rect"), c.shown ? -12.5f : 0.0f);
        EXPECT_EQ(world.sharedPreferences().getString("IABTCF_PurposeConsents"), c.shown ? "11" : "");
        world.store().setInt("PoolClean", 1);
        stepFrames(world, 3);
        EXPECT_EQ(world.store().hasUnsaved(), !c.writable);
        const auto told = toasts(world);
        if (!c.told) {
            EXPECT_TRUE(told.empty());
            EXPECT_TRUE(logLines(world, "warning").empty());
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
            expectPlainWords(told[0]);
            const auto warnings = logLines(world, "warning");
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].details.value("message", "").find(file.string()), std::string::npos);
        }
    }
    if (c.writable) {
        EXPECT_EQ(readRaw(file, "prefs", "PoolClean"), "1");
        EXPECT_EQ(queryRaw(file, "PRAGMA user_version"), "1");
        // What an older build reads is all still there.
        if (c.shown) {
            EXPECT_EQ(readRaw(file, "prefs", "ToiletCleanstar"), "2");
        }
        EXPECT_TRUE(unsavedSince(unsavedBefore).empty());
    } else {
        EXPECT_TRUE(TempDir::read(file) == before);
        EXPECT_FALSE(fs::exists(file.string() + "-wal"));
        const auto unsaved = unsavedSince(unsavedBefore);
        ASSERT_EQ(unsaved.size(), 1u);
        EXPECT_NE(unsaved[0].reason.find("kept unchanged"), std::string::npos) << unsaved[0].reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreVersion,
    ::testing::Values(VersionCase{"new_file", "", false, true, nullptr},
                      // Files from before the version number: version 1, read and written as they are.
                      VersionCase{"unversioned_current_layout", std::string(kTable) + kRows, true, true, nullptr},
                      VersionCase{"stamped_current_layout", std::string(kTable) + kRows + "PRAGMA user_version = 1;",
                                  true, true, nullptr},
                      VersionCase{"newer_version", std::string(kTable) + kRows + "PRAGMA user_version = 2;", true,
                                  false, "newer version"},
                      VersionCase{
                          "renamed_table",
                          "CREATE TABLE prefs_v2 (ns TEXT, key TEXT, type INTEGER, value, PRIMARY KEY (ns, key)); "
                          "INSERT INTO prefs_v2 VALUES ('prefs', 'ToiletClean', 0, 1);",
                          false, false, "does not know"},
                      VersionCase{"unknown_type_code",
                                  std::string(kTable) + kRows + "INSERT INTO kv VALUES ('prefs', 'Hat', 7, x'00ff');",
                                  true, false, "newer version"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is new and empty still gets the version, so the next release knows what it holds.
TEST(StoreVersionStamp, AFreshStoreCarriesTheVersionOfItsLayout) {
    QuietLog quiet;
    TempDir dir;
    { World w{WorldOptions{.dataDir = dir.str()}}; }
    EXPECT_EQ(queryRaw(dir / "prefs.sqlite", "PRAGMA user_version"), "1");
    EXPECT_EQ(queryRaw(dir / "prefs.sqlite", "SELECT count(*) FROM kv"), "0");
}

}  // namespace
