// The toilet level's steps, driven by holding its tools on the spots of the shipped scene: how
// the counters count, what a brush does past its last counted contact, what holds the gel fill,
// and how the shower's rinse restarts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/levels/ToiletClean/toilet_cleaning_manager.hpp"
#include "toilet_level_fixture.hpp"

using toilet_test::ToiletRun;

namespace {

float alpha(ToiletRun& run, const std::string& id) { return run.component<engine::SpriteRenderer>(id).color.a; }
bool colliderOn(ToiletRun& run, const std::string& id) { return run.component<engine::BoxCollider>(id).enabled(); }
bool playing(ToiletRun& run, const std::string& id) { return run.component<engine::AudioSource>(id).isPlaying(); }

// ---- liquid -----------------------------------------------------------------------------------

TEST(ToiletLiquid, EachSpotCountsOnceAndTheLastOneBringsTheBrush) {
    ToiletRun run;
    run.touch("liquid", "liquidTip", "liquidSpot1");
    EXPECT_EQ(run.level().cleanerNo, 3);
    EXPECT_TRUE(run.component<engine::SpriteRenderer>("liquidMark1").enabled());
    EXPECT_FALSE(colliderOn(run, "liquidSpot1"));
    EXPECT_EQ(run.plays("audLiquid"), 1);

    // Lifted and put back on the same stain: its collider is off, nothing counts.
    run.lift("liquid");
    run.touch("liquid", "liquidTip", "liquidSpot1");
    EXPECT_EQ(run.level().cleanerNo, 3);
    EXPECT_EQ(run.plays("audLiquid"), 1);
    EXPECT_FALSE(run.object("brush").activeSelf());

    for (const char* spot : {"liquidSpot2", "liquidSpot3", "liquidSpot4"}) run.touch("liquid", "liquidTip", spot);
    EXPECT_EQ(run.level().cleanerNo, 0);
    EXPECT_EQ(run.logLines("Cleaner complete"), 1);
    EXPECT_FALSE(run.object("liquid").activeSelf());
    for (const char* shown : {"brush", "brushPar", "foam"}) EXPECT_TRUE(run.object(shown).activeSelf()) << shown;
}

// ---- brush --------------------------------------------------------------------------------------

TEST(ToiletBrush, LeavingAndEnteringTheSameSpotCountsTwice) {
    ToiletRun run;
    run.finishLiquid();
    const int start = run.level().brushNo;
    run.touch("brush", "", "brushSpot1");
    run.lift("brush");
    run.touch("brush", "", "brushSpot1");
    EXPECT_EQ(run.level().brushNo, start - 2);
    EXPECT_TRUE(run.component<engine::SpriteRenderer>("scrubFoam1").enabled());
    EXPECT_TRUE(colliderOn(run, "brushSpot1"));
    EXPECT_TRUE(playing(run, "audBrush"));
}

TEST(ToiletBrush, ContactsPastZeroCountOnButNeverScheduleASecondSwap) {
    ToiletRun run;
    run.finishLiquid();
    run.brushTo(0);
    // The last counted contact silences the scrub and starts the 3 s wait for the shower.
    EXPECT_FALSE(playing(run, "audBrush"));
    EXPECT_TRUE(run.level().isInvoking("BrushWait"));

    // Two more contacts a second later: below zero, the scrub sounds again, the wait is the same.
    run.seconds(1);
    run.touch("brush", "", "brushSpot1");
    run.touch("brush", "", "brushSpot2");
    EXPECT_EQ(run.level().brushNo, -2);
    EXPECT_TRUE(playing(run, "audBrush"));
    run.lift("brush");

    run.seconds(2);
    EXPECT_TRUE(run.object("shower").activeSelf());
    EXPECT_FALSE(run.object("brush").activeSelf());
    EXPECT_FALSE(run.object("brushPar").activeSelf());
    EXPECT_TRUE(run.object("dirt").activeSelf());
    EXPECT_FALSE(run.object("foam").activeSelf());
    EXPECT_FALSE(run.object("liquidMark1").activeSelf());
    EXPECT_EQ(run.component<engine::SpriteRenderer>("comode").sprite->name, "toilet_comode_clean");

    // Once the shower step has ended, a second swap (from the extra contacts) would bring it back.
    run.level().ShowerCheck();
    run.seconds(3);
    EXPECT_FALSE(run.object("shower").activeSelf());
    EXPECT_TRUE(run.object("harpic").activeSelf());
    EXPECT_FALSE(run.level().isInvoking("BrushWait"));
}

// ---- shower -----------------------------------------------------------------------------------

struct ShowerRun : ToiletRun {
    ShowerRun() {
        finishLiquid();
        brushTo(0);
        seconds(3.1);
        // The shower's water shows while the shower is held.
        object("showerWater").setActive(true);
    }
    // Puts the spray's collider (which hangs above the head) on the middle of `band`.
    void sprayOn(const std::string& band) {
        engine::Transform& shower = object("shower").transform();
        const engine::Vec3 waterAt = object("showerWater").transform().position();
        const engine::Vec3 sprayCentre = waterAt + engine::Vec3{0, 1.2f, 0};
        shower.setPosition(shower.position() + (object(band).transform().position() - sprayCentre));
        frames(1);
    }
};

TEST(ToiletShower, EachWaterContactPlaysAndRestartsTheRinseFromWhereItIs) {
    ShowerRun run;
    ASSERT_FLOAT_EQ(alpha(run, "dirt"), 1);
    run.sprayOn("waterLow");
    EXPECT_EQ(run.plays("audShower"), 1);
    run.seconds(1);
    const float halfway = alpha(run, "dirt");
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 1);

    run.sprayOn("waterMid");
    EXPECT_EQ(run.plays("audShower"), 2);
    // The first rinse alone would be done by now; the second one runs 2 s from its own start.
    run.seconds(1.5);
    EXPECT_GT(alpha(run, "dirt"), 0);
    EXPECT_LT(alpha(run, "dirt"), halfway);
    run.seconds(0.6);
    EXPECT_FLOAT_EQ(alpha(run, "dirt"), 0);
}

TEST(ToiletShower, TheRinseEndsTheShowerStepTwoSecondsAfterTheFirstWater) {
    ShowerRun run;
    run.sprayOn("waterLow");
    run.seconds(1.9);
    EXPECT_TRUE(run.object("shower").activeSelf());
    EXPECT_FALSE(run.object("harpic").activeSelf());
    run.seconds(0.2);
    EXPECT_FALSE(run.object("shower").activeSelf());
    EXPECT_FALSE(run.object("cleanerPar").activeSelf());
    EXPECT_TRUE(run.object("harpic").activeSelf());
    EXPECT_TRUE(run.object("harpicLayer").activeSelf());
    EXPECT_FLOAT_EQ(alpha(run, "dirt"), 0);
}

// ---- gel ------------------------------------------------------------------------------------------

struct GelCase {
    const char* name;
    const char* leaver;  // what leaves the spot a second into the fill: a tool id, with its end
    const char* end;
    bool pauses;
};
void PrintTo(const GelCase& c, std::ostream* os) { *os << c.name; }

class ToiletGel : public ::testing::TestWithParam<GelCase> {};

TEST_P(ToiletGel, OnlyABrushLeavingTheSpotHoldsTheFill) {
    const GelCase& c = GetParam();
    ToiletRun run;
    run.finishLiquid();
    run.brushTo(0);
    run.seconds(3.1);
    run.level().ShowerCheck();  // what the scene's rinse calls
    run.frames(1);

    run.touch("harpic", "harpicTip", "gelSpotL");
    EXPECT_TRUE(playing(run, "audGel"));
    run.lift("harpic");  // the bottle lifted at once
    run.seconds(1);
    if (std::string(c.leaver) != "harpic") {
        run.object(c.leaver).setActive(true);
        if (std::string(c.leaver) == "shower") run.object("showerWater").setActive(true);
        run.touch(c.leaver, c.end, "gelSpotL");
        run.lift(c.leaver);
    }
    const float held = alpha(run, "gelL");
    run.seconds(5);

    if (c.pauses) {
        EXPECT_FLOAT_EQ(alpha(run, "gelL"), held);
        EXPECT_LT(held, 1);
        EXPECT_TRUE(colliderOn(run, "gelSpotL"));
        EXPECT_TRUE(run.object("harpic").activeSelf());
        EXPECT_FALSE(run.object("longBrush").activeSelf());
        EXPECT_TRUE(playing(run, "audGel"));
    } else {
        EXPECT_FLOAT_EQ(alpha(run, "gelL"), 1);
        EXPECT_FALSE(colliderOn(run, "gelSpotL"));
        EXPECT_FALSE(run.object("harpic").activeSelf());
        EXPECT_TRUE(run.object("longBrush").activeSelf());
        EXPECT_TRUE(run.object("brushWash").activeSelf());
        EXPECT_FALSE(playing(run, "audGel"));
    }
}

INSTANTIATE_TEST_SUITE_P(Leavers, ToiletGel,
                         ::testing::Values(GelCase{"BottleLifted", "harpic", "harpicTip", false},
                                           GelCase{"WaterLeaves", "shower", "showerWater", false},
                                           GelCase{"BrushLeaves", "brush", "", true}),
                         [](const ::testing::TestParamInfo<GelCase>& i) { return std::string(i.param.name); });

// ---- long brush -------------------------------------------------------------------------------------

TEST(ToiletLongBrush, ScrubbingSwapsItsPictureAndPutsItAwayThreeSecondsLater) {
    ToiletRun run;
    run.level().HarpicCheck();  // what a full gel spot calls
    run.frames(1);
    run.touch("longBrush", "longBrushTip", "shineSpotL");
    EXPECT_EQ(run.component<engine::SpriteRenderer>("longBrush").sprite->name, "toilet_long_brush_scrub");
    EXPECT_TRUE(run.component<engine::SpriteRenderer>("shineL").enabled());
    EXPECT_FALSE(colliderOn(run, "shineSpotL"));
    EXPECT_TRUE(playing(run, "audBrush"));
    EXPECT_FALSE(run.object("flushPress").activeInHierarchy());

    run.seconds(3.05);
    EXPECT_FALSE(run.object("longBrush").activeSelf());
    EXPECT_FALSE(run.object("brushWash").activeSelf());
    EXPECT_TRUE(run.object("cleanerSp").activeSelf());
    EXPECT_TRUE(run.object("flushPress").activeInHierarchy());
}

// ---- steps that are over stay over ---------------------------------------------------------------

struct GelStep : ToiletRun {
    GelStep() {
        finishLiquid();
        brushTo(0);
        seconds(3.1);
        level().ShowerCheck();  // what the scene's rinse calls
        frames(1);
    }
    void dab(const std::string& spot) {
        touch("harpic", "harpicTip", spot);
        lift("harpic");
    }
    // The long brush scrubs the bowl and is put away.
    void scrubBowl() {
        touch("longBrush", "longBrushTip", "shineSpotL");
        lift("longBrush");
        seconds(3.1);
    }
    void expectFinishedBowl() {
        EXPECT_FALSE(object("longBrush").activeSelf());
        EXPECT_FALSE(object("brushWash").activeSelf());
        EXPECT_FALSE(object("harpic").activeSelf());
        EXPECT_TRUE(object("cleanerSp").activeSelf());
        EXPECT_TRUE(object("flushPress").activeInHierarchy());
        EXPECT_FALSE(level().isInvoking("BrushEnd"));
    }
};

TEST(ToiletSteps, GelDabbedTwiceOnOneSpotEndsTheGelStepOnce) {
    GelStep run;
    run.dab("gelSpotL");
    run.seconds(4.5);
    run.dab("gelSpotL");  // the second dab, late in the first fill
    run.play(nlohmann::json::array({{{"do", "waitUntil"}, {"active", "@longBrush"}, {"timeout", 1}}}));
    run.scrubBowl();
    run.seconds(2);  // past where a fill started by the second dab would end
    run.expectFinishedBowl();
}

TEST(ToiletSteps, ASecondGelSpotFillingLateLeavesTheFinishedBowlAlone) {
    GelStep run;
    run.dab("gelSpotL");
    run.seconds(4);
    run.dab("gelSpotR");  // full 5 s later, after the long brush is put away
    run.play(nlohmann::json::array({{{"do", "waitUntil"}, {"active", "@longBrush"}, {"timeout", 2}}}));
    run.scrubBowl();
    ASSERT_FALSE(run.object("longBrush").activeSelf());
    run.seconds(2.5);
    EXPECT_FLOAT_EQ(alpha(run, "gelR"), 1);  // the late spot did fill
    run.expectFinishedBowl();
}

TEST(ToiletSteps, TheLongBrushOnAGelSpotDoesNotEndTheScrubbing) {
    GelStep run;
    run.dab("gelSpotL");
    run.play(nlohmann::json::array({{{"do", "waitUntil"}, {"active", "@longBrush"}, {"timeout", 6}}}));
    ASSERT_TRUE(colliderOn(run, "gelSpotR"));  // never dabbed: still waiting for gel
    run.touch("longBrush", "longBrushTip", "gelSpotR");
    run.lift("longBrush");
    EXPECT_FALSE(run.level().isInvoking("BrushEnd"));
    EXPECT_NE(run.component<engine::SpriteRenderer>("longBrush").sprite->name, "toilet_long_brush_scrub");
    run.seconds(3.1);
    EXPECT_TRUE(run.object("longBrush").activeSelf());
    EXPECT_FALSE(run.object("flushPress").activeInHierarchy());
    // Only the bowl's spots scrub.
    run.scrubBowl();
    run.expectFinishedBowl();
}

}  // namespace
