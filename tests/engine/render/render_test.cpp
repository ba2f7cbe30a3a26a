/*
 * Checks how a scene becomes a flat list of things to draw, and how pictures are found, decoded
 * and released. buildDrawList fills a DrawList from a World: the first worldCount items are the
 * world pass, followed by the canvases and then by particles placed above the interface, so the
 * tests read names on either side of that border. The file-based sprite tests write small PNG
 * files to a temporary folder first, then build a World on it and ask its AssetLibrary by name. A
 * Sprite from a file starts with its size alone; its pixels are decoded when asked for, can be
 * dropped and are then decoded again.
 */
#include "engine/render/render.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/reflection.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/particles.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/draw_list.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A throw-away assets folder.
struct TempAssets {
    fs::path root;
    TempAssets() {
        // The process id keeps test programs that run side by side apart, and the counter keeps
        // apart the folders made within one process.
        root = fs::temp_directory_path() /
               ("spotless_render_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        fs::create_directories(root);
    }
    ~TempAssets() {
        // With an error_code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A static inside a function is shared by all instances and needs no definition outside the
    // struct. The post-increment in the constructor hands out 0, 1, 2 and so on.
    static int& counter() {
        static int n = 0;
        return n;
    }
    // Creates missing folders on the way, so rel may be nested. The stream is a temporary that
    // closes at the end of its statement, so the file is complete on return; binary mode keeps the
    // bytes as given.
    void write(const std::string& rel, const std::string& text) const {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << text;
    }
};

struct DrawListTest : ::testing::Test {
    // Runs for each test while the registry is one instance for the whole process, so registering
    // the same types again has to be harmless. world already exists by then, because members are
    // built before SetUp is called.
    void SetUp() override {
        registerRenderTypes(TypeRegistry::instance());
        registerAnimationTypes(TypeRegistry::instance());
    }
    World world{WorldOptions{.temporaryStore = true}};

    // Places the built-in square, 100 px at 100 pixels per unit and so one unit wide, leaving
    // order and z as the values a sorting test varies. The renderer is returned because its object
    // can be reached from it.
    SpriteRenderer* sprite(const char* name, int order, float z) {
        auto* o = world.createObject(name);
        o->transform().setLocalPosition({0, 0, z});
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = world.assets().sprite("square");
        r->sortingOrder = order;
        return r;
    }
    // Stops at worldCount, so canvas and overlay items are left out. A name comes once for each
    // item, which means once for each particle of a system.
    std::vector<std::string> worldNames(const DrawList& list) {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.worldCount; ++i) out.push_back(list.items[i].source->gameObject().name());
        return out;
    }
};

// ---- world pass ----------------------------------------------------------------------------------

TEST_F(DrawListTest, WorldSpritesSortBySortingOrderThenFartherZThenCreation) {
    sprite("A", 1, 0);
    sprite("B", 0, 0);
    sprite("C", 0, 5);  // farther away than B and D
    sprite("D", 0, 0);
    sprite("E", -2, -1);
    sprite("hidden", 0, 0)->gameObject().setActive(false);
    sprite("off", 0, 0)->setEnabled(false);
    DrawList list;
    buildDrawList(world, list);
    // E has the lowest order, -2, and A the highest, 1. Between them are the three with order 0: C
    // at z 5 is farther away and goes first, while B and D tie and keep the order of creation. The
    // inactive object and the disabled renderer give no item.
    EXPECT_EQ(worldNames(list), (std::vector<std::string>{"E", "C", "B", "D", "A"}));
    EXPECT_EQ(list.worldCount, list.items.size());
}

TEST_F(DrawListTest, SpriteCornersFollowPositionRotationScaleAndPivot) {
    SpriteRenderer* r = sprite("s", 0, 0);  // 100x100 px at 100 ppu: one unit square
    r->transform().setLocalPosition({2, 3, 0});
    r->transform().setLocalScale({2, 2, 1});
    r->transform().setLocalEulerAngles({0, 0, 90});
    r->color = {1, 0, 0, 0.5f};
    r->flipX = true;
    const DrawList& list = buildDrawList(world);
    ASSERT_EQ(list.items.size(), 1u);
    const DrawItem& it = list.items[0];
    // Local (-0.5,-0.5) scaled to (-1,-1) and turned a quarter to (1,-1), then moved by (2,3).
    const Vec2 want[4] = {{3, 2}, {3, 4}, {1, 4}, {1, 2}};
    // Corners run bottom left, bottom right, top right, top left in the sprite's own frame. Corner
    // 1, local (0.5,-0.5), is scaled to (1,-1), turned to (1,1) and moved to (3,4).
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(it.corners[i].x, want[i].x, 1e-4) << i;
        EXPECT_NEAR(it.corners[i].y, want[i].y, 1e-4) << i;
    }
    EXPECT_EQ(it.color, (Color{1, 0, 0, 0.5f}));
    // Mirroring travels as a flag and leaves the corners alone: a swap of left and right would
    // have put corner 0 at (3,4) instead of (3,2).
    EXPECT_TRUE(it.flipX);
    EXPECT_EQ(it.sprite, world.assets().sprite("square"));
    EXPECT_EQ(it.kind, DrawKind::Sprite);

    // A pivot at the bottom-left corner puts the picture up and right of the position.
    Sprite corner = Sprite::solid("corner", 50, 100);
    corner.pivot = {0, 0};
    r->sprite = world.assets().addSprite(corner);
    r->transform().setLocalEulerAngles({0, 0, 0});
    r->transform().setLocalScale({1, 1, 1});
    const DrawItem& moved = buildDrawList(world).items[0];
    // 50 x 100 px at 100 pixels per unit are 0.5 x 1 units. With the pivot at (0,0), corner 0 sits
    // on the position (2,3) and the opposite corner at (2.5,4).
    EXPECT_NEAR(moved.corners[0].x, 2, 1e-4);
    EXPECT_NEAR(moved.corners[0].y, 3, 1e-4);
    EXPECT_NEAR(moved.corners[2].x, 2.5, 1e-4);
    EXPECT_NEAR(moved.corners[2].y, 4, 1e-4);
}

TEST_F(DrawListTest, ParticlesDrawInTheWorldPassAtTheirSystemsSortingOrder) {
    sprite("low", 0, 0);
    sprite("high", 10, 0);
    auto* fx = world.createObject("fx");
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->burstCount = 3;
    ps->sortingOrder = 5;
    world.step(1.0 / 60.0);  // the burst goes out
    const DrawList& list = buildDrawList(world);
    // Each particle is an item of its own with the system as its source, so fx comes three times.
    // Its order 5 puts the block between the sprites with 0 and 10.
    EXPECT_EQ(worldNames(list), (std::vector<std::string>{"low", "fx", "fx", "fx", "high"}));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(list.items[i].kind, DrawKind::Particle);
        // The system was given no sprite, so its particles use the built-in circle.
        EXPECT_EQ(list.items[i].sprite, world.assets().sprite("circle"));
        // Corner 2 lies opposite corner 0, so for a particle that is not turned their distance in
        // x is its width.
        EXPECT_NEAR(list.items[i].corners[2].x - list.items[i].corners[0].x, ps->startSize, 1e-5);
    }
}

TEST_F(DrawListTest, ParticlesAboveTheInterfaceDrawAfterEveryCanvas) {
    sprite("ground", 0, 0);
    auto* canvas = world.createObject("canvas");
    canvas->addComponent<Canvas>()->sortingOrder = 10;
    auto* panel = world.createObject("panel", &canvas->transform());
    panel->addComponent<RectTransform>();
    panel->addComponent<Image>();
    // Each system sends out two particles in the first step, so each name is expected twice in a
    // row below.
    auto burst = [&](const char* name, bool above, int order) {
        auto* ps = world.createObject(name)->addComponent<ParticleSystem>();
        ps->burstCount = 2;
        ps->sortingOrder = order;
        ps->aboveInterface = above;
    };
    burst("party", true, 3);
    burst("confetti", true, 1);  // lower order: drawn first among the overlay
    burst("dust", false, 5);
    world.step(1.0 / 60.0);
    const DrawList& list = buildDrawList(world);
    // party and confetti are particles too but must be missing from the world pass; dust, without
    // the flag, stays in it after ground.
    EXPECT_EQ(worldNames(list), (std::vector<std::string>{"ground", "dust", "dust"}));
    std::vector<std::string> after;
    for (size_t i = list.worldCount; i < list.items.size(); ++i) {
        after.push_back(list.items[i].source->gameObject().name());
        if (list.items[i].kind == DrawKind::Particle) {
            // Drawing later changes only their turn: the corners are still in world units and must
            // not be taken for canvas coordinates.
            EXPECT_EQ(list.items[i].space, DrawSpace::World);
        }
    }
    // The canvas has order 10, yet the overlay with orders 1 and 3 comes after it, so the two
    // kinds of order are not compared with each other. Within the overlay, confetti goes before
    // party although it was created later.
    EXPECT_EQ(after, (std::vector<std::string>{"panel", "confetti", "confetti", "party", "party"}));
}

// ---- canvases ------------------------------------------------------------------------------------

TEST_F(DrawListTest, CanvasItemsFollowTheWorldInCanvasOrderThenHierarchyOrder) {
    sprite("world", 100, 0);  // however high its order, the world draws below the interface
    // Created before base but with the higher canvas order, so a list built in order of creation
    // would come out wrong.
    auto* top = world.createObject("top");
    top->addComponent<Canvas>()->sortingOrder = 3;
    auto* base = world.createObject("base");
    base->addComponent<Canvas>()->sortingOrder = 1;
    // Hangs the new object below parent, which decides both the canvas it belongs to and its turn
    // within it.
    auto add = [&](GameObject* parent, const char* name) {
        auto* o = world.createObject(name, &parent->transform());
        o->addComponent<RectTransform>();
        return o;
    };
    add(top, "topImage")->addComponent<Image>();
    GameObject* panel = add(base, "panel");
    panel->addComponent<Image>();
    add(panel, "label")->addComponent<Text>()->text = "Level 3";
    add(base, "after")->addComponent<Image>();
    add(base, "hidden")->addComponent<Image>()->gameObject().setActive(false);
    const DrawList& list = buildDrawList(world);
    ASSERT_EQ(list.worldCount, 1u);
    std::vector<std::string> names;
    for (size_t i = list.worldCount; i < list.items.size(); ++i)
        names.push_back(list.items[i].source->gameObject().name());
    // The whole of base, order 1, comes before top, order 3. Within a canvas a parent goes before
    // its children and these before the parent's next sibling, so label covers panel and after
    // covers both. The inactive object gives no item.
    EXPECT_EQ(names, (std::vector<std::string>{"panel", "label", "after", "topImage"}));
    // Index 2 skips the one world item and panel.
    const DrawItem& label = list.items[2];
    EXPECT_EQ(label.kind, DrawKind::Text);
    ASSERT_NE(label.text, nullptr);
    EXPECT_EQ(*label.text, "Level 3");
    EXPECT_EQ(label.space, DrawSpace::Canvas);
}

TEST_F(DrawListTest, ImageFillAndRectangleAreCarriedIntoTheItem) {
    auto* c = world.createObject("c");
    c->addComponent<Canvas>();
    auto* o = world.createObject("bar", &c->transform());
    auto* rt = o->addComponent<RectTransform>();
    // With both anchors and the pivot at the bottom left, anchoredPosition is the place of the
    // rectangle's own bottom left corner, whatever the size of the canvas. The corners are then
    // (100,200) and (100+300, 200+40) = (400,240).
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {100, 200};
    rt->sizeDelta = {300, 40};
    auto* img = o->addComponent<Image>();
    img->type = ImageType::Filled;
    img->fillMethod = FillMethod::Radial360;
    img->fillAmount = 0.4f;
    img->fillOrigin = 2;
    img->fillClockwise = false;
    img->color = {0, 1, 0, 0.25f};
    img->sprite = world.assets().sprite("circle");
    const DrawList& list = buildDrawList(world);
    ASSERT_EQ(list.items.size(), 1u);
    const DrawItem& it = list.items[0];
    EXPECT_EQ(it.kind, DrawKind::Image);
    EXPECT_EQ(it.imageType, ImageType::Filled);
    EXPECT_EQ(it.fillMethod, FillMethod::Radial360);
    EXPECT_FLOAT_EQ(it.fillAmount, 0.4f);
    EXPECT_EQ(it.fillOrigin, 2);
    EXPECT_FALSE(it.fillClockwise);
    EXPECT_EQ(it.color, (Color{0, 1, 0, 0.25f}));
    EXPECT_EQ(it.sprite, img->sprite);
    EXPECT_NEAR(it.corners[0].x, 100, 1e-3);
    EXPECT_NEAR(it.corners[0].y, 200, 1e-3);
    EXPECT_NEAR(it.corners[2].x, 400, 1e-3);
    EXPECT_NEAR(it.corners[2].y, 240, 1e-3);
    // A fill tween writes the field; the next list shows it.
    img->fillAmount = 0.9f;
    EXPECT_FLOAT_EQ(buildDrawList(world).items[0].fillAmount, 0.9f);
    EXPECT_EQ(it.covers({0.75f, 0.75f}), fillCovers(FillMethod::Radial360, 2, 0.9f, false, {0.75f, 0.75f}));
}

TEST_F(DrawListTest, RebuildingReusesTheListsStorage) {
    for (int i = 0; i < 50; ++i) sprite("s", i % 3, 0);
    DrawList list;
    buildDrawList(world, list);
    const DrawItem* data = list.items.data();
    const size_t cap = list.items.capacity();
    buildDrawList(world, list);
    EXPECT_EQ(list.items.size(), 50u);
    // The same address and capacity show that the second build refilled the existing storage
    // without allocating. It also means that a build overwrites the items in place, so a pointer
    // to an item must not be kept for its old content.
    EXPECT_EQ(list.items.data(), data);
    EXPECT_EQ(list.items.capacity(), cap);
}

// ---- sprites and the asset library --------------------------------------------------------------

TEST(SpriteAssets, BuiltInSquareAndCircleAreAlwaysThere) {
    World world{WorldOptions{.temporaryStore = true}};
    Sprite* sq = world.assets().sprite("square");
    Sprite* ci = world.assets().sprite("circle");
    ASSERT_NE(sq, nullptr);
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(sq->width, 100);
    EXPECT_EQ(sq->height, 100);
    EXPECT_EQ(sq->alphaAt(0, 0), 255);
    EXPECT_EQ(sq->alphaAt(99, 99), 255);
    EXPECT_EQ(ci->alphaAt(50, 50), 255);
    // The circle has a radius of 50 px around the middle. The centre of pixel (0,0) is about 70 px
    // away and stays clear, while that of (50,1) is about 48.5 px away and is filled.
    EXPECT_EQ(ci->alphaAt(0, 0), 0);
    EXPECT_EQ(ci->alphaAt(99, 0), 0);
    EXPECT_EQ(ci->alphaAt(50, 1), 255);  // the rim at the top centre is inside
    EXPECT_EQ(ci->alphaAt(-1, 50), 0);   // outside the picture
    EXPECT_EQ(world.assets().find(typeid(Sprite), "circle"), ci);
    EXPECT_EQ(world.assets().find(typeid(Sprite), "no such sprite"), nullptr);
    // The type is part of the lookup: the name exists, but not for an int.
    EXPECT_EQ(world.assets().find(typeid(int), "circle"), nullptr);
}

TEST(SpriteAssets, PngUnderSpritesLoadsWithItsPixelsAndSidecarSettings) {
    TempAssets dir;
    // 3x2 pixels, row 0 at the top: red, green, transparent / blue, white, half-transparent grey.
    const unsigned char px[] = {255, 0, 0,   255, 0,   255, 0,   255, 0,   0,   0,   0,
                                0,   0, 255, 255, 255, 255, 255, 255, 128, 128, 128, 128};
    fs::create_directories(dir.root / "sprites/level");
    // The last argument is the length of a row in bytes: 3 pixels of 4 channels, 12 in all.
    ASSERT_TRUE(stbi_write_png((dir.root / "sprites/level/tile.png").string().c_str(), 3, 2, 4, px, 3 * 4));
    // The settings file shares folder and stem with the picture. Pivots count from the bottom left
    // in parts of the size, so [0, 1] is the top left corner.
    dir.write("sprites/level/tile.json", R"({"ppu": 50, "pivot": [0, 1]})");
    // The same pixels without a settings file, to show the defaults: 100 pixels per unit and a
    // pivot in the middle.
    ASSERT_TRUE(stbi_write_png((dir.root / "sprites/plain.png").string().c_str(), 3, 2, 4, px, 3 * 4));

    World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
    Sprite* s = world.assets().sprite("tile");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->height, 2);
    EXPECT_TRUE(s->rgba.empty()) << "the size comes from the header; the pixels wait until read";
    // Tells whether there is a picture, not whether it is in memory: rgba is still empty here. The
    // call to pixels() below is what fills it, so the check for an empty rgba has to come before
    // that call.
    EXPECT_TRUE(s->hasPixels());
    ASSERT_NE(s->pixels(), nullptr);
    EXPECT_EQ(s->rgba, std::vector<uint8_t>(px, px + sizeof px));
    // Rows count from the top, as in px: (2,0) is the transparent pixel that ends the first row,
    // (2,1) the half-transparent one below it.
    EXPECT_EQ(s->alphaAt(2, 0), 0);
    EXPECT_EQ(s->alphaAt(2, 1), 128);
    EXPECT_EQ(s->pixelAt(0, 1), (Color{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(s->pixelsPerUnit, 50);
    EXPECT_EQ(s->pivot, (Vec2{0, 1}));
    // 3 px at 50 pixels per unit are 3 / 50 = 0.06 units.
    EXPECT_NEAR(s->worldSize().x, 0.06, 1e-6);
    EXPECT_EQ(world.assets().sprite("tile"), s);  // loaded once
    Sprite* plain = world.assets().sprite("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->pixelsPerUnit, 100);
    EXPECT_EQ(plain->pivot, (Vec2{0.5f, 0.5f}));
}

TEST(SpriteAssets, FilesAreFoundInEveryFolderByStemAndTheFirstInPathOrderWinsATie) {
    TempAssets dir;
    // Writes a single pixel whose alpha serves as a mark, so reading it back tells which file a
    // name led to. The ASSERT leaves only this lambda, not the test.
    const auto png = [&](const std::string& rel, uint8_t alpha) {
        const unsigned char px[] = {1, 2, 3, alpha};
        fs::create_directories((dir.root / rel).parent_path());
        ASSERT_TRUE(stbi_write_png((dir.root / rel).string().c_str(), 1, 1, 4, px, 4)) << rel;
    };
    png("sprites/b/deep/er/leaf.png", 10);
    png("sprites/UPPER.PNG", 20);
    png("sprites/.hidden/secret.png", 30);
    png("sprites/some.thing.png", 40);
    png("sprites/x.png.bak", 50);
    dir.write("sprites/notes.txt", "not a picture");
    // Folder by folder, "a" comes before "a-b" (as text, "a-b/" would come before "a/").
    png("sprites/a-b/twin.png", 60);
    png("sprites/a/twin.png", 70);
    // A link to a file does count, under the link's own name: "link" answers the 10 of leaf.png.
    fs::create_symlink(dir.root / "sprites/b/deep/er/leaf.png", dir.root / "sprites/link.png");
    // A link to a folder is not followed (here it would find everything twice, and loop).
    fs::create_directory_symlink(dir.root / "sprites", dir.root / "sprites/b/loop");

    World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
    // Taken when the World is up but nothing has been looked up yet, so the line about the twin
    // has to be written during the lookups that follow.
    const size_t logs = world.trace().count("log");
    AssetLibrary& lib = world.assets();
    // UPPER.PNG shows that the case of the extension does not matter, secret that folders starting
    // with a dot are searched, and some.thing that only the last extension is cut off.
    const std::pair<const char*, int> found[] = {{"leaf", 10},       {"UPPER", 20}, {"secret", 30},
                                                 {"some.thing", 40}, {"twin", 70},  {"link", 10}};
    for (const auto& [name, alpha] : found) {
        Sprite* s = lib.sprite(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->alphaAt(0, 0), alpha) << name;
    }
    // Path order decides, not the order of writing: a-b/twin.png was created first and still
    // loses.
    EXPECT_EQ(fs::path(lib.sprite("twin")->path), dir.root / "sprites/a/twin.png");
    // x.png.bak ends in .bak, so neither x.png nor x leads to it.
    for (const char* name : {"x.png", "x", "notes", "loop"}) EXPECT_EQ(lib.sprite(name), nullptr) << name;
    EXPECT_EQ(world.trace().count("log"), logs + 1) << "one line for the twin, none for a folder seen twice";
}

TEST(SpriteAssets, UnreadablePngAnswersNullAndLogsOnce) {
    TempAssets dir;
    dir.write("sprites/broken.png", "this is not a png");
    World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
    const size_t logs = world.trace().count("log");
    EXPECT_EQ(world.assets().sprite("broken"), nullptr);
    // The failed load is remembered. Otherwise a name asked for in each frame would read the file
    // and write a log line each time.
    EXPECT_EQ(world.assets().sprite("broken"), nullptr);
    EXPECT_EQ(world.trace().count("log"), logs + 1);
}

TEST(SpriteAssets, ReleasedPixelsDecodeAgainAndAPicturelessWorldKeepsOnlyAlpha) {
    TempAssets dir;
    const unsigned char px[] = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 9, 9, 9, 255};
    fs::create_directories(dir.root / "sprites");
    ASSERT_TRUE(stbi_write_png((dir.root / "sprites/tile.png").string().c_str(), 2, 2, 4, px, 2 * 4));
    const std::vector<uint8_t> all(px, px + sizeof px);
    {
        World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
        Sprite* s = world.assets().sprite("tile");
        ASSERT_NE(s, nullptr);
        // Looking the sprite up has decoded nothing yet. The alpha read below causes the first
        // decode.
        EXPECT_EQ(world.assets().pixelStats().decodes, 0u);
        EXPECT_EQ(s->alphaAt(1, 0), 0);
        EXPECT_EQ(s->rgba, all) << "a world with a picture decodes the colour too";
        // Shrinks the 16 bytes of colour to one alpha byte per pixel, 2 x 2 = 4, so hit tests go
        // on working without the file being read again.
        s->keepAlphaOnly();
        EXPECT_TRUE(s->rgba.empty());
        EXPECT_EQ(s->pixelBytes(), 4u);
        EXPECT_EQ(s->alphaAt(0, 1), 128) << "alpha kept for hit tests";
        EXPECT_EQ(world.assets().pixelStats().decodes, 1u) << "no decode for the alpha it kept";
        // Drops the kept alpha as well. The next pixels() therefore has to read the file, which
        // makes the second decode.
        s->releasePixels();
        EXPECT_FALSE(s->pixelsResident());
        EXPECT_TRUE(s->hasPixels()) << "a released picture is still there";
        ASSERT_NE(s->pixels(), nullptr);
        EXPECT_EQ(s->rgba, all);
        EXPECT_EQ(world.assets().pixelStats().decodes, 2u);
        // Pixels made in code are never dropped in favour of the file.
        Sprite* made = world.assets().addSprite(Sprite::solid("made", 2, 2, {0, 0, 0, 1}));
        // There is no file to bring these back, so both calls have to leave the 2 x 2 x 4 = 16
        // bytes as they are.
        made->releasePixels();
        made->keepAlphaOnly();
        EXPECT_EQ(made->rgba.size(), 16u);
    }
    {
        World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true, .coverageOnlySprites = true}};
        Sprite* s = world.assets().sprite("tile");
        // With coverageOnlySprites the alpha read leaves no colour behind, so the later pixels()
        // call has to decode again to get it.
        EXPECT_EQ(s->alphaAt(0, 1), 128);
        EXPECT_EQ(s->alphaAt(1, 1), 255);
        EXPECT_TRUE(s->rgba.empty()) << "hit tests need no colour";
        EXPECT_EQ(s->pixelBytes(), 4u);
        ASSERT_NE(s->pixels(), nullptr) << "asked for, the colour is still there";
        EXPECT_EQ(s->rgba, all);
    }
}

TEST(SpriteAssets, PixelsNoObjectShowsAreReleasedAndTheShownOnesKept) {
    TempAssets dir;
    const unsigned char px[] = {10, 20, 30, 40};
    fs::create_directories(dir.root / "sprites");
    for (const char* name : {"shown", "image", "gone", "spark"})
        ASSERT_TRUE(
            stbi_write_png((dir.root / "sprites" / (std::string(name) + ".png")).string().c_str(), 1, 1, 4, px, 4));
    World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
    registerEngineTypes();
    AssetLibrary& lib = world.assets();
    auto* r = world.createObject("r")->addComponent<SpriteRenderer>();
    r->sprite = lib.sprite("shown");
    // Made inactive before it gets its Image, so the component is never active; its sprite must be
    // kept all the same.
    GameObject* inactive = world.createObject("hidden");
    inactive->setActive(false);
    inactive->addComponent<Image>()->sprite = lib.sprite("image");
    world.createObject("p")->addComponent<ParticleSystem>()->sprite = lib.sprite("spark");
    // Brings all four into memory first. A picture that was never decoded has nothing to give
    // back, and the count of one release below would not hold.
    for (const char* name : {"shown", "image", "gone", "spark"}) ASSERT_NE(lib.sprite(name)->pixels(), nullptr);
    const size_t before = lib.pixelStats().residentBytes;
    // What protects pixels is a component of this World that refers to the sprite: a renderer, an
    // image or a particle system. Having looked up "gone" by name does not, so code that holds a
    // bare Sprite pointer must expect to find its pixels dropped.
    lib.releaseUnusedPixels();
    EXPECT_TRUE(lib.sprite("shown")->pixelsResident());
    EXPECT_TRUE(lib.sprite("image")->pixelsResident()) << "an inactive object still belongs to the scene";
    EXPECT_TRUE(lib.sprite("spark")->pixelsResident());
    EXPECT_FALSE(lib.sprite("gone")->pixelsResident());
    EXPECT_TRUE(lib.sprite("square")->pixelsResident()) << "built-in pictures stay";
    // Counts "gone" alone: the built-in pictures are not released even though no object here shows
    // them.
    EXPECT_EQ(lib.pixelStats().released, 1u);
    EXPECT_LT(lib.pixelStats().residentBytes, before);
    EXPECT_EQ(lib.sprite("gone")->alphaAt(0, 0), 40) << "used again, it decodes again";
}

TEST(SpriteAssets, AFileThatStopsDecodingIsLoggedAndReadsAsNoPicture) {
    TempAssets dir;
    const unsigned char px[] = {1, 2, 3, 4};
    fs::create_directories(dir.root / "sprites");
    const std::string file = (dir.root / "sprites/dot.png").string();
    ASSERT_TRUE(stbi_write_png(file.c_str(), 1, 1, 4, px, 4));
    World world{WorldOptions{.assetsRoot = dir.root.string(), .temporaryStore = true}};
    Sprite* s = world.assets().sprite("dot");
    ASSERT_NE(s, nullptr);
    // Same header, body gone.
    fs::resize_file(file, 33);
    const size_t logs = world.trace().count("log");
    // The lookup went by the header alone, so the damage shows at the first decode. From then on
    // hasPixels() answers false too; a caller has to check the result of pixels() even for a
    // sprite that was found.
    EXPECT_EQ(s->pixels(), nullptr);
    EXPECT_FALSE(s->hasPixels());
    EXPECT_EQ(s->pixels(), nullptr);
    EXPECT_EQ(world.trace().count("log"), logs + 1) << "logged once";
}

TEST(SpriteAssets, SpriteAddedInCodeIsUpdatedInPlace) {
    World world{WorldOptions{.temporaryStore = true}};
    Sprite* first = world.assets().addSprite(Sprite::solid("mask", 4, 4, {1, 1, 1, 1}));
    Sprite* again = world.assets().addSprite(Sprite::solid("mask", 8, 2, {0, 0, 0, 0}));
    // The address stays the same, so components that already hold the sprite show the new picture
    // without being told.
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->width, 8);
    EXPECT_EQ(first->alphaAt(0, 0), 0);
    // Since the pointer does not change, comparing pointers would miss the new content; the
    // revision is what shows it.
    EXPECT_GT(first->revision, 0u);
}

TEST(SpriteRendererShape, ContainsWorldPointFollowsTheTurnedRectangle) {
    World world{WorldOptions{.temporaryStore = true}};
    auto* o = world.createObject("bar");
    auto* r = o->addComponent<SpriteRenderer>();
    r->sprite = world.assets().addSprite(Sprite::solid("bar", 400, 50));  // 4 x 0.5 units
    // The bar reaches 2 units to either side of its middle and 0.25 up and down, so x = 1.9 is
    // inside and y = 1 is not.
    EXPECT_TRUE(r->containsWorldPoint({1.9f, 0}));
    EXPECT_FALSE(r->containsWorldPoint({0, 1}));
    o->transform().setLocalEulerAngles({0, 0, 90});
    // After a quarter turn the long side stands upright, and the two answers for 1.9 along x and
    // along y change places.
    EXPECT_FALSE(r->containsWorldPoint({1.9f, 0}));
    EXPECT_TRUE(r->containsWorldPoint({0, 1.9f}));
    // A width of zero cannot be undone to bring a point into the sprite's own frame, so the
    // flattened bar contains nothing, not even its middle.
    o->transform().setLocalScale({0, 1, 1});
    EXPECT_FALSE(r->containsWorldPoint({0, 0}));
}

}  // namespace
