// The floor level's steps, driven by holding its tools on the spots of the shipped scene: each
// spot counts once, every step hands over to the next tool, the soak runs on after the cleaner is
// lifted, and the level ends once, on the first wipe.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/FloorCleaning/floor_cleaning_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

const char* const kGarbage[] = {"garbPaper", "garbCrumbs", "garbPeel", "garbLeaf", "garbPaper2"};
const char* const kStains[] = {"A", "B", "C"};
const engine::Vec3 kRest{0, -6.5f, 0};  // below the floor's spots, clear of the buttons

class FloorRun : public LevelRun {
public:
    FloorRun() : LevelRun("FloorClean") {}
    FloorCleaningManager& level() { return component<FloorCleaningManager>("level"); }
    float alpha(const std::string& id) { return component<engine::SpriteRenderer>(id).color.a; }
    void placeItems() { playUntil("Step 2"); }
    void sweepAll() {
        for (const char* g : kGarbage) touch("mop", "mopTip", g);
        lift("mop", kRest);
    }
    void sprayAll() {
        for (const char* k : kStains) touch("sprayLiq", "sprayLiqTip", std::string("spray") + k);
        lift("sprayLiq", kRest);
    }
};

TEST(FloorPlacing, TheLastItemPutAwayStartsTheCleaning) {
    FloorRun run;
    EXPECT_FALSE(run.object("mop").activeSelf());
    EXPECT_FALSE(run.object("dustpan").activeSelf());
    run.play(json::array({{{"do", "drag"}, {"from", "@shoes"}, {"to", "@shoeRack"}, {"seconds", 0.5}},
                          {{"do", "drag"}, {"from", "@ball"}, {"to", "@toyBasket"}, {"seconds", 0.5}}}));
    run.frames(2);
    // One box still short of its teddy: still the first phase.
    EXPECT_FALSE(run.level().cleaningStarted());
    EXPECT_FALSE(run.object("mop").activeSelf());
    EXPECT_TRUE(run.colliderOn("shoes"));

    run.play(json::array({{{"do", "drag"}, {"from", "@teddy"}, {"to", "@toyBasket"}, {"seconds", 0.5}}}));
    run.frames(1);  // a released item is counted in the next physics step
    EXPECT_TRUE(run.level().cleaningStarted());
    EXPECT_TRUE(run.object("mop").activeSelf());
    EXPECT_TRUE(run.object("dustpan").activeSelf());
    for (const char* item : {"shoes", "ball", "teddy"}) EXPECT_FALSE(run.colliderOn(item)) << item;
    // The hint now shows the cleaning phase's picture at its own size.
    auto& hint = run.component<engine::Image>("ui/hintHand");
    ASSERT_NE(hint.sprite, nullptr);
    EXPECT_EQ(hint.sprite->name, "floor_hint");
    auto* rect = run.object("ui/hintHand").getComponent<engine::RectTransform>();
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 640);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 220);
}

TEST(FloorPlacing, ASecondStartDoesNotBringTheMopBack) {
    FloorRun run;
    run.placeItems();
    run.sweepAll();
    ASSERT_FALSE(run.object("mop").activeSelf());
    run.level().StartCleaning();
    EXPECT_FALSE(run.object("mop").activeSelf());
    EXPECT_TRUE(run.object("sprayLiq").activeSelf());
}

TEST(FloorGarbage, EachPieceCountsOnceAndTheLastBringsTheSpray) {
    FloorRun run;
    run.placeItems();
    const int start = run.level().garbNo;
    ASSERT_EQ(start, 5);
    run.touch("mop", "mopTip", "garbPeel");
    EXPECT_EQ(run.level().garbNo, 4);
    EXPECT_FALSE(run.object("garbPeel").activeSelf());
    EXPECT_EQ(run.plays("mopSweep"), 1);

    // Back over the same place: the piece is gone with its spot, nothing counts.
    run.lift("mop", kRest);
    run.touch("mop", "mopTip", "garbPeel");
    EXPECT_EQ(run.level().garbNo, 4);
    EXPECT_EQ(run.plays("mopSweep"), 1);
    EXPECT_TRUE(run.object("mop").activeSelf());
    EXPECT_FALSE(run.object("sprayLiq").activeSelf());

    for (const char* g : {"garbPaper", "garbCrumbs", "garbLeaf", "garbPaper2"}) run.touch("mop", "mopTip", g);
    EXPECT_EQ(run.level().garbNo, 0);
    EXPECT_EQ(run.plays("mopSweep"), 5);
    EXPECT_FALSE(run.object("mop").activeSelf());
    EXPECT_TRUE(run.object("sprayLiq").activeSelf());
    EXPECT_TRUE(run.active("sprayStains"));
    EXPECT_FALSE(run.active("wetFloor"));
}

TEST(FloorGarbage, AMopReleasedHalfwayLeavesTheRestToSweep) {
    FloorRun run;
    run.placeItems();
    run.play(json::array({{{"do", "drag"},
                           {"from", "@mopTip"},
                           {"via", json::array({"@garbPaper2"})},
                           {"to", "@garbLeaf"},
                           {"seconds", 0.8}}}));
    EXPECT_EQ(run.level().garbNo, 3);
    EXPECT_TRUE(run.object("mop").activeSelf());
    EXPECT_FALSE(run.object("sprayLiq").activeSelf());
    // Picked up again later, it finishes the job.
    run.play(json::array({{{"do", "drag"},
                           {"from", "@mopTip"},
                           {"via", json::array({"@garbCrumbs", "@garbPaper"})},
                           {"to", "@garbPeel"},
                           {"seconds", 1.2}}}));
    EXPECT_EQ(run.level().garbNo, 0);
    EXPECT_TRUE(run.object("sprayLiq").activeSelf());
}

TEST(FloorSpray, ASprayedSpotIsOffAndTheLastBringsTheCleaner) {
    FloorRun run;
    run.placeItems();
    run.sweepAll();
    run.touch("sprayLiq", "sprayLiqTip", "sprayA");
    EXPECT_EQ(run.level().liqNo, 2);
    EXPECT_TRUE(run.component<engine::SpriteRenderer>("sprayMarkA").enabled());
    EXPECT_FALSE(run.colliderOn("sprayA"));
    run.lift("sprayLiq", kRest);
    run.touch("sprayLiq", "sprayLiqTip", "sprayA");
    EXPECT_EQ(run.level().liqNo, 2);
    EXPECT_FALSE(run.object("cleaner").activeSelf());

    run.touch("sprayLiq", "sprayLiqTip", "sprayB");
    run.touch("sprayLiq", "sprayLiqTip", "sprayC");
    EXPECT_EQ(run.level().liqNo, 0);
    EXPECT_FALSE(run.object("sprayLiq").activeSelf());
    EXPECT_TRUE(run.object("cleaner").activeSelf());
    EXPECT_TRUE(run.active("wetFloor"));
    // The spray marks stay on the floor while the cleaner soaks it.
    EXPECT_TRUE(run.active("sprayMarkB"));
}

TEST(FloorCleaner, TheSoakRunsOnAfterTheCleanerIsLiftedAndEndsAfterThreeSeconds) {
    FloorRun run;
    run.placeItems();
    run.sweepAll();
    run.sprayAll();
    run.touch("cleaner", "cleanerTip", "soakB");
    run.lift("cleaner", kRest);
    run.seconds(2.8);
    EXPECT_TRUE(run.object("cleaner").activeSelf());
    EXPECT_FALSE(run.object("wiper").activeSelf());
    EXPECT_GT(run.alpha("soakMarkB"), 0.8f);
    EXPECT_LT(run.alpha("soakMarkB"), 1.0f);
    run.seconds(0.3);
    EXPECT_FALSE(run.object("cleaner").activeSelf());
    EXPECT_TRUE(run.object("wiper").activeSelf());
    EXPECT_FALSE(run.active("wetFloor"));
    EXPECT_FALSE(run.active("sprayStains"));
    EXPECT_TRUE(run.active("wipeFloor"));
}

TEST(FloorCleaner, ALaterSoakDoesNotBringTheWiperBackAfterTheLevelEnded) {
    FloorRun run;
    run.placeItems();
    run.sweepAll();
    run.sprayAll();
    // Two spots soaked a second and a half apart.
    run.touch("cleaner", "cleanerTip", "soakA");
    run.lift("cleaner", kRest);
    run.seconds(1.5);
    run.touch("cleaner", "cleanerTip", "soakC");
    run.lift("cleaner", kRest);
    run.seconds(1.6);
    ASSERT_TRUE(run.object("wiper").activeSelf());
    // Wiped before the second soak has ended.
    run.touch("wiper", "wiperTip", "wipeSpot");
    ASSERT_TRUE(run.completed());
    run.seconds(2);
    EXPECT_FLOAT_EQ(run.alpha("soakMarkC"), 1);
    EXPECT_FALSE(run.object("wiper").activeSelf());
    EXPECT_FALSE(run.object("cleaner").activeSelf());
    EXPECT_EQ(run.levelEvents("Complete"), 1);
}

TEST(FloorWipe, TheFirstWipeCompletesAtOnceAndOnlyOnce) {
    FloorRun run;
    run.playUntil("Step 5");
    ASSERT_FALSE(run.completed());
    run.touch("wiper", "wiperTip", "wipeSpot");
    // No delay: the panel is up on the frame of the contact.
    EXPECT_TRUE(run.completed());
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_FALSE(run.object("wiper").activeSelf());
    EXPECT_EQ(run.logLines("Cleaning Complete"), 1);
    // The level script asked again (a second wipe contact) changes nothing.
    run.level().WipeComplete();
    run.seconds(1);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.logLines("Cleaning Complete"), 1);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
}

}  // namespace
