// The frame as both front ends draw it: which commands a draw list, the controls and the toasts
// become, in what order, where they land, what is cut at the view's box, how labels are placed
// from their pictures' sizes, and how much of an erase mask is sent again.
#include "backends/common/draw_data.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/input/canvas_order.hpp"
#include "engine/input/gui.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

using namespace engine;
using backends::DrawCommand;
using backends::DrawData;
using backends::LabelSource;
using backends::MaskRefresh;

namespace {

// Labels of a fixed size per text; texts listed in `missing` cannot be drawn.
struct FakeLabels final : LabelSource {
    std::map<std::string, Size> sizes;
    std::vector<std::string> asked;
    bool label(uint64_t, const std::string& text, int, int, TextAlign, Size& out) override {
        asked.push_back(text);
        auto it = sizes.find(text);
        if (it == sizes.end()) return false;
        out = it->second;
        return true;
    }
};

struct DrawDataTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    FakeLabels labels;
    DrawData data;

    void SetUp() override { registerEngineTypes(); }

    SpriteRenderer* square(Vec2 pos, Color color, int order) {
        GameObject* o = world.createObject("square");
        o->transform().setPosition({pos.x, pos.y, 0});
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = world.assets().sprite("square");
        r->color = color;
        r->sortingOrder = order;
        return r;
    }
    Image* image(Vec2 center, Vec2 size, int canvasOrder) {
        GameObject* canvas = world.createObject("canvas");
        canvas->addComponent<Canvas>()->sortingOrder = canvasOrder;
        GameObject* o = world.createObject("image", &canvas->transform());
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return o->addComponent<Image>();
    }
    void build(int w, int h) {
        world.step(1.0 / 60.0);
        DrawList list;
        buildDrawList(world, list);
        list_ = std::move(list);
        backends::buildDrawData(world, list_, w, h, labels, data);
    }
    DrawList list_;
};

TEST_F(DrawDataTest, ItemsFollowTheListInOutputPixelsAndOnlyAdWindowsReachTheBars) {
    square({0, 0}, {1, 0, 0, 1}, 2);
    square({1, 0}, {0, 0, 1, 0.5f}, 1);
    image({540, 960}, {100, 100}, canvas_order::kScene);
    image({540, -100}, {100, 100}, canvas_order::kBanners);
    build(540, 1170);  // 105 px bars above and below

    EXPECT_TRUE(data.bars);
    EXPECT_EQ(data.background.a, 255);
    EXPECT_EQ(data.clipX, 0);
    EXPECT_EQ(data.clipY, 105);
    EXPECT_EQ(data.clipW, 540);
    EXPECT_EQ(data.clipH, 960);
    ASSERT_EQ(data.commands.size(), 4u);
    // Sorting order first: the blue square (1) under the red one (2).
    const DrawCommand& blue = data.commands[0];
    const DrawCommand& red = data.commands[1];
    EXPECT_EQ(blue.color, (backends::ByteColor{0, 0, 255, 128}));
    EXPECT_EQ(red.color, (backends::ByteColor{255, 0, 0, 255}));
    // The red square: 1x1 world units at the centre of the view; 60 px a unit at 540 wide.
    EXPECT_NEAR(red.quad[0].x, 270 - 30, 0.01);
    EXPECT_NEAR(red.quad[0].y, 105 + 480 + 30, 0.01);
    EXPECT_NEAR(red.quad[2].x, 270 + 30, 0.01);
    EXPECT_NEAR(red.quad[2].y, 105 + 480 - 30, 0.01);
    EXPECT_EQ(red.count, 4);
    ASSERT_NE(red.item, nullptr);
    EXPECT_FALSE(red.isLabel());
    EXPECT_TRUE(blue.clipped && red.clipped);
    EXPECT_TRUE(data.commands[2].clipped) << "the game's canvas is cut at the box";
    EXPECT_FALSE(data.commands[3].clipped) << "the banner's canvas may lie in the bars";
    // Canvas (540, -100): half a unit per pixel, below the view's bottom edge at 1065.
    EXPECT_NEAR((data.commands[3].quad[0].y + data.commands[3].quad[2].y) / 2, 1065 + 50, 0.01);
}

TEST_F(DrawDataTest, AnOutputOfThePicturesShapeHasNoBars) {
    build(540, 960);
    EXPECT_FALSE(data.bars);
    EXPECT_EQ(data.clipW, 540);
    EXPECT_EQ(data.clipH, 960);
}

TEST_F(DrawDataTest, AFillShowingNothingMakesNoCommandAndAPartialOneItsPolygon) {
    for (const float amount : {0.0f, 0.5f, 1.0f}) {
        Image* img = image({540, 960}, {200, 200}, canvas_order::kScene);
        img->type = ImageType::Filled;
        img->fillMethod = FillMethod::Horizontal;
        img->fillAmount = amount;
    }
    build(540, 960);
    ASSERT_EQ(data.commands.size(), 2u) << "the empty fill is left out";
    for (size_t i = 0; i < 2; ++i) {
        const DrawCommand& cmd = data.commands[i];
        EXPECT_EQ(cmd.count, 4);
        EXPECT_NEAR(cmd.uv[1].x, i == 0 ? 0.5f : 1.0f, 1e-4) << "the polygon ends where the fill does";
        // 200 canvas units wide, 100 pixels: the quad is the whole image, the uv its shown part.
        EXPECT_NEAR(cmd.quad[1].x - cmd.quad[0].x, 100, 0.01);
    }
}

struct Control : Component {
    void onGui() override { world().gui().button({100, 100, 300, 120}, "Go"); }
};

TEST_F(DrawDataTest, ControlsAreAFillWithTheirLabelCentredAboveTheItems) {
    square({0, 0}, {1, 1, 1, 1}, 0);
    world.createObject("gui")->addComponent<Control>();
    labels.sizes["Go"] = {40, 10};
    build(540, 960);
    ASSERT_EQ(world.gui().items().size(), 1u);
    const GuiItem g = world.gui().items()[0];
    ASSERT_EQ(data.commands.size(), 3u);
    EXPECT_EQ(data.commands[0].kind, DrawCommand::Kind::Polygon);
    const DrawCommand& box = data.commands[1];
    const DrawCommand& text = data.commands[2];
    ASSERT_EQ(box.kind, DrawCommand::Kind::Fill);
    ASSERT_EQ(text.kind, DrawCommand::Kind::Copy);
    // Logical pixels are half an output pixel at 540x960.
    EXPECT_NEAR(box.x, g.rect.x / 2, 0.01);
    EXPECT_NEAR(box.w, g.rect.w / 2, 0.01);
    EXPECT_NEAR(text.x + text.w / 2, box.x + box.w / 2, 0.01);
    EXPECT_NEAR(text.y + text.h / 2, box.y + box.h / 2, 0.01);
    EXPECT_EQ(text.w, 40);
    EXPECT_EQ(text.h, 10);
    EXPECT_TRUE(text.isLabel());
    EXPECT_TRUE(box.clipped && text.clipped);
}

TEST_F(DrawDataTest, ToastsStackUpwardsNewestLowestAndKeepTheirBoxWithoutAPicture) {
    world.host().showToast("first", false);
    world.host().showToast("second", false);
    labels.sizes["second"] = {100, 20};
    build(540, 960);
    // Newest at the bottom: "second" first, its box and text; then "first", which has no picture
    // and so only its box, of the fallback size (30 % of the view wide).
    ASSERT_EQ(data.commands.size(), 3u);
    const DrawCommand& secondBox = data.commands[0];
    const DrawCommand& secondText = data.commands[1];
    const DrawCommand& firstBox = data.commands[2];
    ASSERT_EQ(secondBox.kind, DrawCommand::Kind::Fill);
    ASSERT_EQ(secondText.kind, DrawCommand::Kind::Copy);
    ASSERT_EQ(firstBox.kind, DrawCommand::Kind::Fill);
    EXPECT_EQ(labels.asked, (std::vector<std::string>{"second", "first"}));
    const float k = 0.5f;  // output pixels per canvas unit
    EXPECT_NEAR(secondBox.y + secondBox.h, 960 * 0.88f, 0.01);
    EXPECT_NEAR(secondBox.w, 100 + 72 * k, 0.01);
    EXPECT_NEAR(secondText.x, secondBox.x + 36 * k, 0.01);
    EXPECT_NEAR(firstBox.w, 540 * 0.3f + 72 * k, 0.01);
    EXPECT_NEAR(firstBox.y + firstBox.h, secondBox.y - 16 * k, 0.01);
    EXPECT_EQ(secondText.color, (backends::ByteColor{255, 255, 255, 255}));
}

TEST_F(DrawDataTest, ALabelWithoutAPictureMakesNoCommand) {
    GameObject* canvas = world.createObject("canvas");
    canvas->addComponent<Canvas>();
    GameObject* o = world.createObject("label", &canvas->transform());
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {540, 960};
    rt->sizeDelta = {400, 100};
    auto* t = o->addComponent<Text>();
    t->text = "Level 3";
    t->fontSize = 40;
    t->color = {1, 1, 1, 1};
    build(540, 960);
    EXPECT_TRUE(data.commands.empty());
    labels.sizes["Level 3"] = {60, 20};
    build(540, 960);
    ASSERT_EQ(data.commands.size(), 1u);
    const DrawCommand& c = data.commands[0];
    EXPECT_TRUE(c.isLabel());
    // Centred in the label's rectangle (canvas (540, 960) is the output's centre), 60x20 pixels.
    EXPECT_NEAR((c.quad[0].x + c.quad[2].x) / 2, 270, 0.01);
    EXPECT_NEAR((c.quad[0].y + c.quad[2].y) / 2, 480, 0.01);
    EXPECT_NEAR(c.quad[1].x - c.quad[0].x, 60, 0.01);
    EXPECT_NEAR(c.quad[0].y - c.quad[3].y, 20, 0.01);
}

TEST(MaskRefreshTest, WhatIsSentAgainDependsOnTheRevisionHeld) {
    struct Case {
        bool sameShape;
        uint32_t held, revision;
        int dirty[4];
        MaskRefresh want;
    };
    const Case cases[] = {
        {false, 4, 4, {0, 0, 1, 1}, MaskRefresh::All},  // another mask or size
        {true, 4, 4, {0, 0, 1, 1}, MaskRefresh::None},  // up to date
        {true, 3, 4, {2, 3, 5, 7}, MaskRefresh::Part},  // one behind: the changed cells
        {true, 3, 4, {2, 3, 2, 7}, MaskRefresh::None},  // one behind, nothing changed
        {true, 3, 4, {2, 3, 5, 3}, MaskRefresh::None},  // nor here
        {true, 2, 4, {2, 3, 5, 7}, MaskRefresh::All},   // two behind: the item knows only the last change
        {true, 5, 4, {2, 3, 5, 7}, MaskRefresh::All},   // ahead (a new layer in the same place)
    };
    for (const Case& c : cases) {
        DrawItem item;
        item.maskRevision = c.revision;
        std::copy_n(c.dirty, 4, item.maskDirty);
        int cells[4] = {-1, -1, -1, -1};
        EXPECT_EQ(backends::maskRefresh(item, c.sameShape, c.held, cells), c.want) << c.held << " " << c.revision;
        if (c.want == MaskRefresh::Part) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(cells[i], c.dirty[i]);
        }
    }
}

}  // namespace
