// The process's decoding threads and the pixel buffers a load hands from old pictures to new ones.
#include "engine/scene/decoding.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "testing/temp_dir.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using namespace engine;
namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// ---- threads -----------------------------------------------------------------------------------

TEST(DecodingThreads, EveryJobRunsOnceAndTheCallerSeesWhatItWrote) {
    // Zero jobs must return without calling the function; 5000 gives the threads many jobs to
    // share out.
    for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{5000}}) {
        SCOPED_TRACE(count);
        std::vector<int> runs(count, 0);
        std::vector<size_t> values(count, 0);
        // The vectors are plain and unlocked. Reading them afterwards is valid because runParallel
        // returns after its jobs have finished and their writes are visible to the caller.
        decoding::runParallel(count, [&](size_t i) {
            ++runs[i];  // each job its own element: no two jobs share one
            values[i] = i * 3 + 1;
        });
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(runs[i], 1) << "job " << i;
            ASSERT_EQ(values[i], i * 3 + 1) << "job " << i;
        }
    }
}

// Linux lists one directory per thread under /proc/self/task, so the result includes the calling
// thread.
size_t threadsOfThisProcess() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TEST(DecodingThreads, JobsRunBesideTheCallerOnThreadsThatStay) {
    if (decoding::workerCount() == 0) GTEST_SKIP() << "one core: the caller runs every job";
    // Job 0 waits until another job runs at the same time: only a second thread can run that.
    const auto together = [] {
        // These locals are captured by reference, so no job may still be running once runParallel
        // returns.
        std::mutex m;
        std::condition_variable cv;
        bool second = false;
        decoding::runParallel(64, [&](size_t i) {
            std::unique_lock lock(m);
            if (i == 0) {
                // Waiting releases the mutex, which lets another job enter and set the flag. The
                // predicate also covers a job that set it before job 0 got the lock, when the
                // notification would already be gone.
                cv.wait_for(lock, std::chrono::seconds(20), [&] { return second; });
            } else {
                second = true;
                cv.notify_all();
            }
        });
        return second;
    };
    EXPECT_TRUE(together());
    // The threads stay for the next loads: none is made (or ended) per batch.
    const size_t threads = threadsOfThisProcess();
    // The extra one is the calling thread. The check is a lower bound because the process may have
    // other threads too.
    EXPECT_GE(threads, decoding::workerCount() + 1);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(together());
    EXPECT_EQ(threadsOfThisProcess(), threads);
}

TEST(DecodingThreads, AJobThatThrowsEndsItsBatchAndReachesTheCaller) {
    // Atomic because jobs on different threads add to the same counter, unlike the per-element
    // vectors above.
    std::atomic<int> ran{0};
    EXPECT_THROW(decoding::runParallel(2000,
                                       [&](size_t i) {
                                           // The throw comes before the increment, so job 700 is
                                           // not counted.
                                           if (i == 700) throw std::runtime_error("damaged");
                                           ++ran;
                                       }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 2000);
    // The next batch runs whole.
    std::atomic<int> next{0};
    // Neither the exception nor the early end may carry over: all 300 jobs of the new batch have
    // to run.
    decoding::runParallel(300, [&](size_t) { ++next; });
    EXPECT_EQ(next.load(), 300);
}

TEST(DecodingThreads, AForkedChildOnOneCoreRunsItsJobsAlone) {
    decoding::runParallel(16, [](size_t) {});  // the parent's threads are up
    // fork() copies only the calling thread. The child inherits the memory that describes the
    // parent's decoding threads, but none of the threads themselves.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports through exit codes, since a gtest failure recorded here would stay in the
    // child's memory. _exit also keeps it from going on to run the remaining tests or the parent's
    // exit handlers.
    if (pid == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        // Pins the child to the core it is on, or to core 0 if that cannot be told.
        CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(3);
        // The worker count must follow the affinity set just now and not a number remembered from
        // the parent.
        if (decoding::workerCount() != 0) _exit(4);
        std::vector<int> runs(100, 0);
        // With no workers the calling thread has to run the 100 jobs itself; waiting for the
        // parent's threads would never end.
        decoding::runParallel(runs.size(), [&](size_t i) { ++runs[i]; });
        for (int r : runs)
            if (r != 1) _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False if a signal killed the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: affinity, 4: threads on one core, 5: a job ran not once";
}

// ---- buffers -----------------------------------------------------------------------------------

TEST(PixelBuffers, AGivenBufferComesBackForAPictureOfAboutItsSize) {
    // Kept buffers are shared by the whole process, so whatever earlier tests left must go before
    // bytes are counted.
    decoding::buffers::trim();
    std::vector<uint8_t> old(1 << 20, 7);
    const uint8_t* storage = old.data();
    decoding::buffers::give(std::move(old));
    EXPECT_TRUE(old.empty());
    EXPECT_EQ(decoding::buffers::keptBytes(), size_t{1} << 20);
    // Asks for 1,044,576 bytes from a buffer of 1,048,576. Shrinking a vector does not reallocate,
    // so the address stays the same.
    std::vector<uint8_t> b = decoding::buffers::take((1 << 20) - 4000);
    EXPECT_EQ(b.data(), storage);
    EXPECT_EQ(b.size(), size_t{(1 << 20) - 4000});
    // The old 7s are still there, so whoever takes a buffer must overwrite all of it.
    EXPECT_EQ(b[0], 7) << "handed over as it is, not filled again";
    EXPECT_EQ(decoding::buffers::keptBytes(), 0u);
    // Nothing kept: a new buffer of the size asked.
    std::vector<uint8_t> c = decoding::buffers::take(300000);
    EXPECT_EQ(c.size(), 300000u);
}

TEST(PixelBuffers, AMuchLargerBufferIsFreedRatherThanSpentOnASmallPicture) {
    decoding::buffers::trim();
    // 8 MiB is about 42 times the 200,000 bytes asked for below, too much to tie up for one small
    // picture.
    std::vector<uint8_t> big(8 << 20);
    const uint8_t* storage = big.data();
    decoding::buffers::give(std::move(big));
    std::vector<uint8_t> small = decoding::buffers::take(200000);
    EXPECT_NE(small.data(), storage);
    EXPECT_EQ(small.size(), 200000u);
    // What was kept went before the new one was made: keeping never adds to the peak.
    EXPECT_EQ(decoding::buffers::keptBytes(), 0u);
}

TEST(PixelBuffers, SmallBuffersAreNotKeptNorIsMoreThanTheBound) {
    decoding::buffers::trim();
    decoding::buffers::give(std::vector<uint8_t>(1000));
    EXPECT_EQ(decoding::buffers::keptBytes(), 0u);
    // Offers 96 MiB against a bound of 64 MiB, so some buffers must be turned away or dropped
    // while others stay.
    for (int i = 0; i < 12; ++i) decoding::buffers::give(std::vector<uint8_t>(8 << 20));
    EXPECT_LE(decoding::buffers::keptBytes(), size_t{64} << 20);
    EXPECT_GT(decoding::buffers::keptBytes(), 0u);
    decoding::buffers::trim();
    EXPECT_EQ(decoding::buffers::keptBytes(), 0u);
}

// ---- a scene change ----------------------------------------------------------------------------

void writePicture(const fs::path& file, int w, int h, uint8_t shade) {
    fs::create_directories(file.parent_path());
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = shade;
        // The pixel's index modulo 251 fits in a byte and makes neighbouring pixels differ, so a
        // shifted or stale picture shows up.
        px[i + 1] = static_cast<uint8_t>(i / 4 % 251);
        px[i + 2] = 9;
        px[i + 3] = 255;
    }
    // ASSERT macros return from the function they are in, so this helper must return void, and a
    // failure here does not stop the calling test by itself.
    ASSERT_TRUE(stbi_write_png(file.string().c_str(), w, h, 4, px.data(), w * 4));
}

// The names go into the JSON unescaped, so they must not contain quotes or backslashes.
std::string sceneShowing(const std::string& name, const std::string& sprite) {
    return R"({"name": ")" + name +
           R"(", "objects": [{"id": "pic", "components": [{"type": "SpriteRenderer", "sprite": ")" + sprite +
           R"("}]}]})";
}

TEST(SceneChangeDecoding, TheNewScenesPicturesLandInTheMemoryTheOldOneLetGoAndNoneIsKeptAfter) {
    registerEngineTypes();
    decoding::buffers::trim();
    TempDir dir;
    // Both pictures are 200 by 150, or 120,000 bytes decoded, so the buffer of the first fits the
    // second exactly.
    writePicture(dir / "sprites/before.png", 200, 150, 40);
    writePicture(dir / "sprites/after.png", 200, 150, 200);
    World world{WorldOptions{.assetsRoot = dir.str(), .temporaryStore = true}};
    world.scenes().loadNowFromText(sceneShowing("A", "before"), "scenes/A.json");
    Sprite* before = world.assets().sprite("before");
    ASSERT_TRUE(before->pixelsResident()) << "shown pictures are decoded with the load";
    const uint8_t* storage = before->rgba.data();
    // A running total for the process, so the test compares it with its value before the scene
    // change.
    const size_t reused = decoding::buffers::reusedCount();

    world.scenes().loadNowFromText(sceneShowing("B", "after"), "scenes/B.json");
    Sprite* after = world.assets().sprite("after");
    EXPECT_FALSE(before->pixelsResident());
    ASSERT_TRUE(after->pixelsResident());
    EXPECT_EQ(decoding::buffers::reusedCount(), reused + 1);
    EXPECT_EQ(after->rgba.data(), storage);
    EXPECT_EQ(after->rgba[0], 200) << "the new picture's pixels, not the old one's";
    // Green of the last pixel in the first row: index 199, byte 797, value 199.
    EXPECT_EQ(after->rgba[(199 * 4) + 1], 199 % 251);
    EXPECT_EQ(decoding::buffers::keptBytes(), 0u);
    // The released picture still decodes when asked for.
    ASSERT_NE(before->pixels(), nullptr);
    // Its buffer now belongs to the other picture, so the shade 40 has to come from a new decode.
    EXPECT_EQ(before->rgba[0], 40);
}

TEST(SceneChangeDecoding, AWorldWithoutAPictureDecodesTheAlphaOfItsEraseLayersWithTheLoad) {
    registerEngineTypes();
    TempDir dir;
    writePicture(dir / "sprites/dirt.png", 64, 64, 90);
    writePicture(dir / "sprites/plain.png", 64, 64, 30);
    // In this mode sprites hold alpha alone unless colour is asked for, and the load decodes just
    // the layers that erasing reads.
    World world{WorldOptions{.assetsRoot = dir.str(), .temporaryStore = true, .coverageOnlySprites = true}};
    world.scenes().loadNowFromText(R"({"name": "E", "objects": [
        {"id": "dirt", "components": [{"type": "SpriteRenderer", "sprite": "dirt"}, {"type": "EraseLayer"}]},
        {"id": "plain", "components": [{"type": "SpriteRenderer", "sprite": "plain"}]}]})",
                                   "scenes/E.json");
    Sprite* dirt = world.assets().sprite("dirt");
    EXPECT_TRUE(dirt->pixelsResident());
    EXPECT_TRUE(dirt->rgba.empty()) << "alpha only";
    EXPECT_FALSE(world.assets().sprite("plain")->pixelsResident()) << "nothing reads a plain picture's pixels";
    // Two sprites are shown but one was decoded, and looking up "plain" did not decode it either.
    EXPECT_EQ(world.assets().pixelStats().decodes, 1u);
}

}  // namespace
