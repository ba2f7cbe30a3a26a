// The streamed trace on disks that fill up: a file cut short is said, with its path, where it
// stops and why; it is never left looking whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/trace.hpp"
#include "testing/scratch_mount.hpp"
#include "testing/temp_dir.hpp"

using namespace engine;
namespace fs = std::filesystem;
using testing_support::ScratchMount;
using testing_support::TempDir;

namespace {

std::vector<FailedOutput> failedSince(size_t before) {
    auto all = failedOutputs();
    return {all.begin() + static_cast<long>(before), all.end()};
}

size_t linesOf(const fs::path& file) {
    std::ifstream in(file);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

TEST(TraceFile, AWholeFileHoldsEveryLineAndNoFailureIsNoted) {
    TempDir dir;
    const size_t before = failedOutputs().size();
    {
        Trace trace;
        ASSERT_TRUE(trace.openFile((dir / "t.jsonl").string()));
        for (int i = 0; i < 100; ++i) trace.record("note", {{"i", i}});
        trace.closeFile();
        EXPECT_EQ(trace.fileError(), "");
    }
    EXPECT_EQ(linesOf(dir / "t.jsonl"), 100u);
    EXPECT_TRUE(failedSince(before).empty());
}

TEST(TraceFile, ADeviceWithNoRoomIsNotedWithItsPathAndTheEntriesGoOnInMemory) {
    const size_t before = failedOutputs().size();
    Trace trace;
    ASSERT_TRUE(trace.openFile("/dev/full"));
    trace.record("note", {{"i", 1}});
    trace.record("note", {{"i", 2}});
    EXPECT_NE(trace.fileError().find("No space left on device"), std::string::npos) << trace.fileError();
    EXPECT_EQ(trace.count("note"), 2u);
    const auto failed = failedSince(before);
    // Once: the streaming stops at the first line that does not fit.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].what, "the trace");
    EXPECT_EQ(failed[0].file, "/dev/full");
    EXPECT_NE(failed[0].reason.find("stops after 0 bytes"), std::string::npos) << failed[0].reason;
}

// A disk that fills up part way: the failure says how far the file got, and it got exactly that
// far.
TEST(TraceFile, AFullDiskCutsTheFileWhereItSays) {
    ScratchMount disk(64 << 10);
    if (!disk.ok()) GTEST_SKIP() << disk.reason();
    const fs::path file = disk / "t.jsonl";
    const size_t before = failedOutputs().size();
    Trace trace;
    ASSERT_TRUE(trace.openFile(file.string()));
    for (int i = 0; i < 2000; ++i) trace.record("note", {{"i", i}, {"text", std::string(80, 'x')}});
    trace.closeFile();
    const auto failed = failedSince(before);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].file, file.string());
    EXPECT_NE(failed[0].reason.find("No space left on device"), std::string::npos) << failed[0].reason;
    const size_t size = static_cast<size_t>(fs::file_size(file));
    EXPECT_GT(size, 0u);
    EXPECT_NE(failed[0].reason.find("stops after " + std::to_string(size) + " bytes"), std::string::npos)
        << failed[0].reason << " (file: " << size << " bytes)";
    EXPECT_EQ(trace.count("note"), 2000u);
}

}  // namespace
