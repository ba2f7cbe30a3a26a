// The baked pixel cache beside a PNG: it reads back exactly the pixels the PNG decodes to, and a
// cache that was not made from the PNG beside it (changed, damaged, another format) is never
// used, so the sprite still shows what its PNG holds.
#include "engine/scene/pixel_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/world.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using namespace engine;
namespace fs = std::filesystem;
using pixel_file::CacheRead;

namespace {

// Writes small PNGs into a temporary directory, bakes a pixel cache beside them and checks what
// comes back, both from readCache and from a sprite loaded by a World. The PNG has to exist before
// bake() runs, since the cache is tied to its content. Other tests then spoil the cache or change
// the PNG and expect the read to be refused and the sprite to fall back to the PNG. The pictures
// are generated the same way on each call, and tests pick them by index, so their order matters.
struct TempDir {
    fs::path root;
    TempDir() {
        static int n = 0;
        // The process id separates test processes running at once, and the counter separates
        // directories within one process.
        root =
            fs::temp_directory_path() / ("spotless_pixels_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(root / "sprites");
    }
    ~TempDir() {
        // The error_code form does not throw on a file system error, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string png(const std::string& name) const { return (root / "sprites" / (name + ".png")).string(); }
};

// The pixels are rows of four bytes each without padding, so rgba must hold width * height * 4
// bytes.
struct Picture {
    const char* what;
    int width, height;
    std::vector<uint8_t> rgba;
};

// Flat areas, short runs, noise and single pixels: every shape of run the encoder makes.
std::vector<Picture> pictures() {
    // Tests refer to these by position: 1 is flat, 2 is noise and 3 is mixed runs. Add new
    // pictures at the end.
    std::vector<Picture> out;
    out.push_back({"one pixel", 1, 1, {7, 8, 9, 10}});
    out.push_back({"flat", 64, 48, {}});
    for (int i = 0; i < 64 * 48; ++i) out.back().rgba.insert(out.back().rgba.end(), {200, 100, 50, 255});
    out.push_back({"noise", 33, 17, {}});
    // The standard fixes the output of mt19937 for a given seed, so the noise is the same on each
    // run and platform.
    std::mt19937 rng(5);
    for (int i = 0; i < 33 * 17 * 4; ++i) out.back().rgba.push_back(static_cast<uint8_t>(rng()));
    // Runs of 1..6 equal pixels in turn, with alpha that changes between them.
    out.push_back({"mixed runs", 40, 30, {}});
    // k numbers the runs and sets their colour, so neighbouring runs always differ. Run lengths 1
    // to 6 cover 21 pixels per cycle; after 57 cycles and runs of 1 and 2 the 1200 pixels are
    // full. k reaches 343, so the byte casts wrap.
    for (int i = 0, run = 1, k = 0; i < 40 * 30; ++k) {
        for (int j = 0; j < run && i < 40 * 30; ++j, ++i)
            out.back().rgba.insert(out.back().rgba.end(), {static_cast<uint8_t>(k), 0, static_cast<uint8_t>(255 - k),
                                                           static_cast<uint8_t>(k * 37)});
        run = run % 6 + 1;
    }
    return out;
}

std::vector<uint8_t> alphaOf(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> a;
    for (size_t i = 3; i < rgba.size(); i += 4) a.push_back(rgba[i]);
    return a;
}

void writePng(const std::string& path, const Picture& p) {
    ASSERT_TRUE(stbi_write_png(path.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4)) << path;
}

void bake(const std::string& png) {
    std::string error;
    ASSERT_TRUE(pixel_file::bake(png, pixel_file::cachePathFor(png), error)) << error;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, closed at the end of the statement, so the file is complete when the
// next call reads it.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(PixelCache, ReadsBackThePixelsAndTheAlphaOfEveryKindOfPicture) {
    TempDir dir;
    for (const Picture& p : pictures()) {
        SCOPED_TRACE(p.what);
        const std::string png = dir.png("pic");
        writePng(png, p);
        bake(png);
        EXPECT_EQ(pixel_file::cachePathFor(png), (dir.root / "sprites/pic.pixels").string());
        std::vector<uint8_t> out;
        ASSERT_EQ(pixel_file::readCache(png, p.width, p.height, out, false), CacheRead::Used);
        EXPECT_EQ(out, p.rgba);
        // The last argument asks for alpha alone. The same vector is passed again, so readCache
        // must replace its contents and not append.
        ASSERT_EQ(pixel_file::readCache(png, p.width, p.height, out, true), CacheRead::Used);
        EXPECT_EQ(out, alphaOf(p.rgba));
    }
    // Flat art packs small: the point of runs.
    const Picture flat = pictures()[1];
    writePng(dir.png("flat"), flat);
    bake(dir.png("flat"));
    // The flat picture is 12,288 bytes decoded. With a 40-byte header, the limit leaves fewer than
    // 60 bytes for the runs.
    EXPECT_LT(fs::file_size(pixel_file::cachePathFor(dir.png("flat"))), 100u);
}

TEST(PixelCache, ASpriteReadsItsCacheAndShowsThePngsPixelsEitherWay) {
    TempDir dir;
    const Picture p = pictures()[3];
    writePng(dir.png("tile"), p);
    writePng(dir.png("plain"), p);
    bake(dir.png("tile"));
    for (const bool coverageOnly : {false, true}) {
        SCOPED_TRACE(coverageOnly ? "alpha only" : "colour");
        World world{
            WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true, .coverageOnlySprites = coverageOnly}};
        Sprite* tile = world.assets().sprite("tile");
        Sprite* plain = world.assets().sprite("plain");
        ASSERT_NE(tile, nullptr);
        ASSERT_NE(plain, nullptr);
        // Pixel 5 is the last of the third run (pixels 3 to 5, k = 2), so its alpha is 2 * 37 =
        // 74.
        EXPECT_EQ(tile->alphaAt(5, 0), p.rgba[5 * 4 + 3]);
        EXPECT_EQ(plain->alphaAt(5, 0), p.rgba[5 * 4 + 3]);
        // Reading from a cache counts as a decode too, so two sprites give two decodes and one
        // cache read. This is checked before pixels() below asks for colour.
        EXPECT_EQ(world.assets().pixelStats().decodes, 2u);
        EXPECT_EQ(world.assets().pixelStats().cacheReads, 1u) << "only the sprite with a cache reads one";
        // Alpha alone takes one byte per pixel, 1200 in all, against 4800 for colour.
        EXPECT_EQ(tile->pixelBytes(), coverageOnly ? 40u * 30 : 40u * 30 * 4);
        ASSERT_NE(tile->pixels(), nullptr);
        // Colour is available on request even in the alpha-only world, where the first read had
        // loaded just the alpha.
        EXPECT_EQ(tile->rgba, p.rgba);
        EXPECT_EQ(plain->pixels() ? plain->rgba : std::vector<uint8_t>{}, p.rgba);
    }
}

TEST(PixelCache, ACacheNotMadeFromThePngBesideItIsNeverUsed) {
    const Picture old = pictures()[2];
    // One byte of one pixel changed, chosen so that the PNG keeps its byte count: only the
    // content tells the two files apart.
    Picture now = old;
    {
        TempDir probe;
        writePng(probe.png("old"), old);
        const auto oldSize = fs::file_size(probe.png("old"));
        // Flips the lowest bit of one byte at a time, starting from the original each time, until
        // the compressed file has the same size as the old one.
        for (size_t i = 0;; ++i) {
            ASSERT_LT(i, old.rgba.size()) << "no same-sized variant found";
            now.rgba = old.rgba;
            now.rgba[i] ^= 1;
            writePng(probe.png("now"), now);
            if (fs::file_size(probe.png("now")) == oldSize) break;
        }
    }

    struct Case {
        const char* what;
        CacheRead expected;
        // Selects the picture the sprite must show at the end: the changed one if the PNG was
        // rewritten, otherwise the original.
        bool pngChanged;
        // Spoils a cache baked from `old` beside a PNG that holds `old`.
        void (*spoil)(const std::string& png, const Picture& now);
    };
    // Stale means the header does not fit this PNG or format; Damaged means the header is accepted
    // but the body cannot be unpacked.
    const Case cases[] = {
        {"the PNG changed after baking", CacheRead::Stale, true,
         [](const std::string& png, const Picture& p) { writePng(png, p); }},
        {"another format version", CacheRead::Stale, false,
         [](const std::string& png, const Picture&) {
             auto bytes = fileBytes(pixel_file::cachePathFor(png));
             bytes[4] += 1;
             writeBytes(pixel_file::cachePathFor(png), bytes);
         }},
        {"not a cache at all", CacheRead::Stale, false,
         [](const std::string& png, const Picture&) {
             // Three bytes are fewer than the 40-byte header, so reading header fields must be
             // preceded by a length check.
             writeBytes(pixel_file::cachePathFor(png), {'P', 'N', 'G'});
         }},
        {"the body is cut short", CacheRead::Damaged, false,
         [](const std::string& png, const Picture&) {
             auto bytes = fileBytes(pixel_file::cachePathFor(png));
             // The header still states the full body size, now five bytes more than the file
             // holds.
             bytes.resize(bytes.size() - 5);
             writeBytes(pixel_file::cachePathFor(png), bytes);
         }},
        {"a run longer than the picture", CacheRead::Damaged, false,
         [](const std::string& png, const Picture&) {
             // The count is stored low byte first, so 0x7f in its third byte makes it at least
             // 8,323,072, while the picture has 561 pixels.
             auto bytes = fileBytes(pixel_file::cachePathFor(png));
             // The first run's count (just after the 40-byte header), made huge.
             bytes[40 + 2] = 0x7f;
             writeBytes(pixel_file::cachePathFor(png), bytes);
         }},
        {"a body size past the end of the file", CacheRead::Damaged, false,
         [](const std::string& png, const Picture&) {
             auto bytes = fileBytes(pixel_file::cachePathFor(png));
             // Sets the 8-byte body size to its largest value. In 64-bit unsigned arithmetic,
             // adding the 40-byte header would wrap to 39 and look small enough to fit.
             for (int i = 32; i < 40; ++i) bytes[i] = 0xff;
             writeBytes(pixel_file::cachePathFor(png), bytes);
         }},
        {"a run of no pixels", CacheRead::Damaged, false,
         [](const std::string& png, const Picture&) {
             auto bytes = fileBytes(pixel_file::cachePathFor(png));
             // Clears the count but keeps the top bit of its fourth byte, which is not part of the
             // count. A zero-length run would not move the output forward.
             for (int i = 0; i < 4; ++i) bytes[40 + i] &= (i == 3 ? 0x80 : 0);
             writeBytes(pixel_file::cachePathFor(png), bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string png = dir.png("tile");
        writePng(png, old);
        bake(png);
        c.spoil(png, now);
        const Picture& shown = c.pngChanged ? now : old;
        // Starts with bytes in it, so finding it empty afterwards proves that a refused read
        // clears the output.
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_EQ(pixel_file::readCache(png, old.width, old.height, out, false), c.expected);
        EXPECT_TRUE(out.empty());
        World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
        Sprite* s = world.assets().sprite("tile");
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->pixels(), nullptr);
        EXPECT_EQ(s->rgba, shown.rgba) << "the PNG's pixels, not the cache's";
        // A refused cache does not count as a read.
        EXPECT_EQ(world.assets().pixelStats().cacheReads, 0u);
    }
}

TEST(PixelCache, APictureOfAnotherSizeOrNoCacheIsNotRead) {
    TempDir dir;
    const Picture p = pictures()[2];
    const std::string png = dir.png("noise");
    writePng(png, p);
    std::vector<uint8_t> out;
    EXPECT_EQ(pixel_file::readCache(png, p.width, p.height, out, false), CacheRead::Missing);
    bake(png);
    // The caller states the size it expects, and a cache for 33 by 17 is refused for 34 by 17 even
    // though its PNG is unchanged.
    EXPECT_EQ(pixel_file::readCache(png, p.width + 1, p.height, out, false), CacheRead::Stale);
    EXPECT_EQ(pixel_file::readCache(png, p.width, p.height - 1, out, false), CacheRead::Stale);
    // The refused reads left the cache file usable.
    EXPECT_EQ(pixel_file::readCache(png, p.width, p.height, out, false), CacheRead::Used);
}

TEST(PixelCache, BakingWhatIsNotAPngFailsAndWritesNothing) {
    TempDir dir;
    const std::string png = dir.png("broken");
    writeBytes(png, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    std::string error;
    EXPECT_FALSE(pixel_file::bake(png, pixel_file::cachePathFor(png), error));
    EXPECT_NE(error.find("broken.png"), std::string::npos) << error;
    EXPECT_FALSE(pixel_file::bake(dir.png("absent"), pixel_file::cachePathFor(dir.png("absent")), error));
    // The one remaining entry is broken.png itself; the absent picture adds nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.root / "sprites"), fs::directory_iterator{}), 1)
        << "no cache, no temporary file left behind";
}

TEST(PixelCache, TheHashSeesEveryByteAndTheLength) {
    // 37 is four groups of eight bytes and five more, so a hash working in larger words must also
    // take in the odd bytes at the end.
    std::vector<uint8_t> bytes(37);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 11);
    const uint64_t h = pixel_file::contentHash(bytes.data(), bytes.size());
    EXPECT_NE(pixel_file::contentHash(bytes.data(), bytes.size() - 1), h);
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto changed = bytes;
        // One flipped bit is the smallest possible change, tried at each position in turn.
        changed[i] ^= 1;
        EXPECT_NE(pixel_file::contentHash(changed.data(), changed.size()), h) << "byte " << i;
    }
}
