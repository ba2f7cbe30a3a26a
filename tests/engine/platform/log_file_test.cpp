// The desktop log file: one file per run, the runs before kept under numbered names, and a bound
// on how much one run writes.
#include "engine/platform/log_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/platform/host.hpp"
#include "engine/world/world.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using engine::LogFile;
using testing_support::TempDir;

TEST(LogFile, EachRunStartsAFreshFileAndKeepsTheLastRuns) {
    TempDir dir;
    for (int run = 1; run <= 5; ++run) {
        LogFile log(dir.str(), LogFile::kDefaultMaxBytes, 3);
        ASSERT_TRUE(log.ok());
        log.write('I', "run " + std::to_string(run));
    }
    EXPECT_NE(TempDir::read(dir.path() / "spotless.log").find(" I run 5\n"), std::string::npos);
    EXPECT_NE(TempDir::read(dir.path() / "spotless.1.log").find(" I run 4\n"), std::string::npos);
    EXPECT_NE(TempDir::read(dir.path() / "spotless.2.log").find(" I run 3\n"), std::string::npos);
    EXPECT_NE(TempDir::read(dir.path() / "spotless.3.log").find(" I run 2\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "spotless.4.log"));  // run 1 is gone
    EXPECT_EQ(TempDir::read(dir.path() / "spotless.log").find("run 4"), std::string::npos);
}

TEST(LogFile, ARunStopsWritingAtItsBoundWithOneNotice) {
    TempDir dir;
    {
        LogFile log(dir.str(), 200);
        for (int i = 0; i < 50; ++i) log.write('W', "line " + std::to_string(i));
    }
    const std::string text = TempDir::read(dir.path() / "spotless.log");
    EXPECT_NE(text.find(" W line 0\n"), std::string::npos);
    EXPECT_EQ(text.find(" W line 49\n"), std::string::npos);
    size_t notices = 0;
    for (size_t at = text.find("log file full"); at != std::string::npos; at = text.find("log file full", at + 1))
        ++notices;
    EXPECT_EQ(notices, 1u);
    EXPECT_LT(text.size(), 200u + 120u);  // the notice may pass the bound, nothing else does
}

TEST(LogLevels, ParseNamesAndRefuseOthers) {
    engine::LogLevel l = engine::LogLevel::Error;
    EXPECT_TRUE(engine::parseLogLevel("info", l));
    EXPECT_EQ(l, engine::LogLevel::Info);
    EXPECT_TRUE(engine::parseLogLevel("warning", l));
    EXPECT_EQ(l, engine::LogLevel::Warning);
    EXPECT_FALSE(engine::parseLogLevel("verbose", l));
    EXPECT_EQ(l, engine::LogLevel::Warning);
}

// While stderr is taken over (the audio start-up catches what the sound libraries print there),
// the console lines go to the stream given, at once and whole, and to stderr again after.
TEST(LogLevels, ConsoleLinesGoToTheStreamGivenAndBackToStderrAfter) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    const engine::LogLevel level = engine::consoleLevel();
    engine::setLogToStderr(true);
    engine::setConsoleLevel(engine::LogLevel::Warning);
    ::testing::internal::CaptureStderr();
    engine::setConsoleStream(stream);
    engine::logWarning("to the stream");
    engine::logInfo("below the console level");
    engine::setConsoleStream(nullptr);
    engine::logError("to stderr again");
    const std::string err = ::testing::internal::GetCapturedStderr();
    engine::setConsoleLevel(level);
    std::rewind(stream);
    char text[256] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(text, n), "[warning] to the stream\n") << "written out before the next line";
    EXPECT_EQ(err, "[error] to stderr again\n");
}

// Every line of the game's log, and the logger plugin's, lands in the data folder's file.
TEST(LogFile, TheWorldsLogLinesAndTheLoggerPluginsShareOneFile) {
    engine::setLogToStderr(false);
    TempDir data;
    {
        engine::WorldOptions o;
        o.dataDir = data.str();
        engine::World world{o};
        engine::logWarning("game line");
        world.host().javaClass("com.quillmarsh.utils.Logger").callStatic("logError", {"[Ads] plugin line"});
    }
    engine::setLogToStderr(true);
    const std::string text = TempDir::read(data.path() / "spotless.log");
    const auto game = text.find(" W game line\n"), plugin = text.find(" E [Ads] plugin line\n");
    ASSERT_NE(game, std::string::npos) << text;
    ASSERT_NE(plugin, std::string::npos) << text;
    EXPECT_LT(game, plugin);
}
