// The worlds of a process share the asset index and each sprite's size and settings; whatever
// changes on disk between two worlds shows in the second, whether the files are fresh or have
// long settled (only settled ones are shared).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/trace.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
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

void writePng(const fs::path& file, int w, int h) {
    fs::create_directories(file.parent_path());
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 200);
    ASSERT_TRUE(stbi_write_png(file.string().c_str(), w, h, 4, px.data(), w * 4));
}

struct Seen {
    bool found = false;
    int width = 0, height = 0;
    float ppu = 0;
    size_t twinWarnings = 0;
};

// What a new world on `root` sees of sprite `name`.
Seen look(const TempDir& root, const std::string& name) {
    World w{WorldOptions{.assetsRoot = root.str(), .temporaryStore = true}};
    Seen s;
    const size_t logs = w.trace().count("log");
    if (Sprite* sp = w.assets().sprite(name)) {
        s.found = true;
        s.width = sp->width;
        s.height = sp->height;
        s.ppu = sp->pixelsPerUnit;
    }
    (void)w.assets().sprite("twin");
    s.twinWarnings = w.trace().count("log") - logs;
    return s;
}

// Runs the same changes on a fresh folder and on one whose files have settled (old enough to be
// shared between worlds): every world sees the folder as it is.
void changesShowInTheNextWorld(const TempDir& dir) {
    Seen a = look(dir, "a");
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.width, 10);
    EXPECT_FLOAT_EQ(a.ppu, 50);
    EXPECT_EQ(a.twinWarnings, 1u) << "each world says once that a name is used twice";
    a = look(dir, "a");
    EXPECT_EQ(a.width, 10);
    EXPECT_FLOAT_EQ(a.ppu, 50);
    EXPECT_EQ(a.twinWarnings, 1u);

    EXPECT_FALSE(look(dir, "b").found);
    writePng(dir / "sprites/sub/b.png", 3, 3);
    EXPECT_TRUE(look(dir, "b").found) << "a file added to a folder";

    writePng(dir / "sprites/a.png", 20, 10);  // rewritten in place
    a = look(dir, "a");
    EXPECT_EQ(a.width, 20) << "a picture rewritten with another size";
    dir.write("sprites/a.json", R"({"ppu": 25})");
    EXPECT_FLOAT_EQ(look(dir, "a").ppu, 25) << "its settings rewritten";
    fs::remove(dir / "sprites/a.json");
    EXPECT_FLOAT_EQ(look(dir, "a").ppu, 100) << "its settings removed";

    fs::remove(dir / "sprites/sub/b.png");
    EXPECT_FALSE(look(dir, "b").found) << "a file removed";
}

void fill(const TempDir& dir) {
    writePng(dir / "sprites/a.png", 10, 10);
    dir.write("sprites/a.json", R"({"ppu": 50})");
    writePng(dir / "sprites/one/twin.png", 2, 2);
    writePng(dir / "sprites/two/twin.png", 2, 2);
    fs::create_directories(dir / "sprites/sub");
}

TEST(SharedAssets, WhatChangesInAFreshFolderShowsInTheNextWorld) {
    TempDir dir;
    fill(dir);
    changesShowInTheNextWorld(dir);
}

TEST(SharedAssets, WhatChangesInASettledFolderShowsInTheNextWorld) {
    TempDir dir;
    fill(dir);
    // Files count as settled a few seconds after their last change (see assets.cpp).
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    changesShowInTheNextWorld(dir);
}

}  // namespace
