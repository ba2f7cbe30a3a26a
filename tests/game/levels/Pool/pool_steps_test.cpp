// The pool level's steps, each reached by playing the shipped walkthrough up to it: fungus caught
// once, trash and toys strictly in array order (each once, however often it is tapped), the
// vibration per trash item, the spray arriving before it can be dragged, the mop vanishing at
// once, the halted session during the last second, and indexes outside the scene's arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/erase/erase_mask.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/scenario/scenario.hpp"
#include "game/components/scaling.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Pool/pool_manager.hpp"
#include "pool_level_fixture.hpp"

namespace {

using nlohmann::json;
using pool_test::PoolRun;

// Ids in the order the level offers them. The tests use a position in this list as the expected
// counter value, and id plus "Hand" as the id of the hint.
const std::vector<std::string> kTrash = {"trashBottle", "trashCan", "trashBag", "trashBanana", "trashPaper"};
const std::vector<std::string> kToys = {"duck", "ball", "ring"};

// Item `current` has its hand and collider on; every later one has neither. (Earlier items are
// checked by the tests themselves: thrown trash keeps its collider, a placed toy does not.)
void expectOnlyOffered(PoolRun& run, const std::vector<std::string>& items, size_t current) {
    // With the toys and current = 1, the ball must have its collider and hand on, the ring must
    // have both off, and the duck is checked for its hand alone.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i >= current) {
            EXPECT_EQ(run.colliderOn(items[i]), i == current) << items[i];
        }
        EXPECT_EQ(run.active(items[i] + "Hand"), i == current) << items[i] << "Hand";
    }
}

// ---- step 1: the net ---------------------------------------------------------------------------

TEST(PoolNet, IsDraggableOnlyOnceItHasComeIn) {
    PoolRun run;
    run.seconds(1.9);
    EXPECT_FALSE(run.dragOn("net"));
    run.seconds(0.2);
    EXPECT_TRUE(run.dragOn("net"));
    EXPECT_FLOAT_EQ(run.object("net").transform().position().y, PoolManager::kNetInY);
}

TEST(PoolNet, ACaughtPieceSitsInTheNetAndCannotBeCaughtAgain) {
    PoolRun run;
    run.playUntilStep(1);
    run.play(json::parse(R"([
        {"do": "wait", "seconds": 2.1},
        {"do": "drag", "from": "@net", "via": [[-1.9, -5.8], [-1.9, -0.44], [-1.9, -4.5]], "to": [-1.9, -0.44], "seconds": 1.5}
    ])"));
    PoolManager& level = run.level();
    EXPECT_EQ(level.fungusNo, 1);
    EXPECT_FALSE(run.colliderOn("fungusA"));
    engine::GameObject& piece = run.object("fungusA");
    EXPECT_EQ(piece.transform().parent(), &level.netCaught->transform());
    const engine::Vec3 local = piece.transform().localPosition();
    EXPECT_FLOAT_EQ(local.x, 0);
    EXPECT_FLOAT_EQ(local.y, 0);
    EXPECT_TRUE(run.colliderOn("fungusB"));
    EXPECT_TRUE(run.colliderOn("fungusC"));
    // Still the net step: no trash offered.
    EXPECT_FALSE(run.active("trashBottleHand"));
    EXPECT_TRUE(run.dragOn("net"));
}

// ---- step 2: the trash -------------------------------------------------------------------------

class PoolTrash : public ::testing::Test {
protected:
    // Step 2 begins before the first item can be taken, so the setup waits for the bottle's hand
    // instead of a fixed time.
    void SetUp() override {
        run.playUntilStep(2);
        run.play(json::parse(R"([{"do": "waitUntil", "active": "@trashBottleHand", "timeout": 3}])"));
    }
    // The test framework builds a new fixture object for each test, so every one starts from a
    // freshly launched level with the counter at 0.
    PoolRun run;
};

TEST_F(PoolTrash, OnlyTheNextItemIsOfferedAndATapOnALaterOneDoesNothing) {
    EXPECT_FALSE(run.dragOn("net"));
    expectOnlyOffered(run, kTrash, 0);
    // The position is noted before the tap, and a full second passes before it is compared, longer
    // than the 0.85 seconds in which a thrown item gets to x = -15.
    const engine::Vec3 bag = run.object("trashBag").transform().position();
    run.tap("trashBag");
    run.seconds(1);
    EXPECT_EQ(run.level().trashNo, 0);
    const engine::Vec3 after = run.object("trashBag").transform().position();
    EXPECT_FLOAT_EQ(after.x, bag.x);
    // A thrown item swells to 1.7 before it leaves, so a scale of 1 shows that the throw did not
    // even begin.
    EXPECT_FLOAT_EQ(run.object("trashBag").transform().localScale().x, 1);
    expectOnlyOffered(run, kTrash, 0);
}

TEST_F(PoolTrash, EachItemGoesOnceEvenWhenTappedAgainWhileItFliesOff) {
    // The tap lands at the hand's position, so this also relies on the hand lying over the
    // collider of the item it points at.
    run.tap("trashBottleHand");
    EXPECT_EQ(run.level().trashNo, 1);
    // The thrown item keeps its collider on its way out; tapping it again changes nothing.
    EXPECT_TRUE(run.colliderOn("trashBottle"));
    run.tap("trashBottle");
    run.tap("trashBottle");
    EXPECT_EQ(run.level().trashNo, 1);
    // Three taps were made, and the single vibration shows that the two late ones were dropped
    // before any feedback was given.
    EXPECT_EQ(run.vibrations().size(), 1u);
    EXPECT_TRUE(run.colliderOn("trashCan"));
    EXPECT_TRUE(run.active("trashCanHand"));
    // It swells, then flies off to the left.
    run.seconds(0.4);
    EXPECT_NEAR(run.object("trashBottle").transform().localScale().x, 1.7, 1e-4);
    // Together with the 0.4 seconds above this makes 0.85 seconds since the tap, by which time the
    // item is parked at x = -15.
    run.seconds(0.45);
    EXPECT_FLOAT_EQ(run.object("trashBottle").transform().position().x, -15);
    // The order goes on from the next item.
    for (size_t i = 1; i < kTrash.size(); ++i) {
        // The check comes before the tap, so each round proves that the previous tap moved the
        // offer on by exactly one item.
        expectOnlyOffered(run, kTrash, i);
        run.tap(kTrash[i] + "Hand");
    }
    EXPECT_EQ(run.level().trashNo, 5);
    EXPECT_EQ(run.logLines("Clean Trash Finish"), 1);
}

TEST_F(PoolTrash, CleanTrashThrowsOutTheNamedItemWhileTheHintFollowsTheCounter) {
    // A direct call bypasses the colliders. Argument 3 picks the banana to throw, while the
    // counter, still 0, picks the hint to switch off: the bottle's hand goes, the counter becomes
    // 1 and the can is offered, although the bottle never moved.
    run.level().CleanTrash(3);
    EXPECT_EQ(run.level().trashNo, 1);
    run.seconds(0.9);
    EXPECT_FLOAT_EQ(run.object("trashBanana").transform().position().x, -15);
    EXPECT_FLOAT_EQ(run.object("trashBottle").transform().position().x, -2.3f);
    EXPECT_FALSE(run.active("trashBottleHand"));
    EXPECT_TRUE(run.active("trashCanHand"));
    EXPECT_TRUE(run.colliderOn("trashCan"));
}

TEST_F(PoolTrash, VibratesFor20msForEveryItemAndTheSprayArrivesBeforeItCanBeDragged) {
    for (const auto& item : kTrash) run.tap(item + "Hand");
    EXPECT_EQ(run.vibrations(), std::vector<int64_t>(kTrash.size(), 20));
    EXPECT_FALSE(run.dragOn("spray"));
    run.seconds(0.9);
    EXPECT_FALSE(run.dragOn("spray"));
    run.seconds(0.15);
    EXPECT_TRUE(run.dragOn("spray"));
    EXPECT_FLOAT_EQ(run.object("spray").transform().position().y, PoolManager::kSprayInY);
}

// ---- step 3: the stains ------------------------------------------------------------------------

TEST(PoolSpray, TheStainsRubOffOnlyOnceTheSprayHasReachedThePool) {
    PoolRun run;
    run.playUntilStep(3);
    // Waiting 1.1 seconds gets past the spray's arrival, so the later drag can pick it up.
    run.play(json::parse(R"([{"do": "wait", "seconds": 1.1}])"));
    engine::EraseSurface& stains = run.component<engine::EraseSurface>("stainLayer");
    // A finger on the pool does nothing before the spray touches it.
    run.play(json::parse(R"([{"do": "drag", "from": [-2, 2], "to": [2, 2], "seconds": 0.5}])"));
    // Both values are checked because zero progress alone could also mean that the finger missed
    // the layer; inputEnabled shows that the layer was not listening.
    EXPECT_FLOAT_EQ(stains.progress(), 0);
    EXPECT_FALSE(stains.inputEnabled);
    // The path enters the pool at (0, -2) and goes on to (-2, -1), so there is still some way to
    // rub after the layer starts to listen.
    run.play(json::parse(R"([{"do": "drag", "from": "@spray", "via": [[0, -2]], "to": [-2, -1], "seconds": 0.5}])"));
    EXPECT_TRUE(stains.inputEnabled);
    EXPECT_GT(stains.progress(), 0);
    // The mud underneath stays as it is.
    EXPECT_FLOAT_EQ(run.component<engine::EraseSurface>("mudLayer").progress(), 0);
}

// ---- step 4: the mud ---------------------------------------------------------------------------

TEST(PoolMop, VanishesAtOnceWhenTheMudIsCleanWhileItsMoveAwayRunsOn) {
    PoolRun run;
    run.playUntilStep(4);
    run.play(
        json::parse(R"([{"do": "waitUntil", "inactive": "@dirtBody", "timeout": 3}, {"do": "wait", "seconds": 1.6}])"));
    ASSERT_TRUE(run.dragOn("mop"));

    // Rub the mud with the mop held by its head, frame by frame, until the layer reports clean.
    auto& r = run.runner();
    const engine::Vec2 head{0, PoolManager::kMopInY - 1.8f};  // the head's collider sits 1.8 below
    r.pointerDownAt(head);
    run.frames(1);
    std::vector<engine::Vec2> path;
    const float rows[] = {3.7f, 2.8f, 1.9f, 1.0f, 0.1f, -0.8f, -1.7f, -2.6f, -3.5f};
    engine::Vec2 at = head;
    for (int i = 0; i < 9; ++i) {
        for (float x : {i % 2 ? 3.2f : -3.2f, i % 2 ? -3.2f : 3.2f}) {
            const engine::Vec2 to{x, rows[i]};
            const engine::Vec2 d = to - at;
            const int n = std::max(1, static_cast<int>(d.length() / 0.15f));
            for (int k = 1; k <= n; ++k) path.push_back(at + d * (static_cast<float>(k) / n));
            at = to;
        }
    }
    bool cleaned = false;
    for (const engine::Vec2 p : path) {
        r.pointerMoveTo(p);
        run.frames(1);
        if (run.logLines("Mud has been clean") > 0) {
            cleaned = true;
            break;
        }
    }
    for (int i = 0; i < 120 && !cleaned; ++i) {
        run.frames(1);
        cleaned = run.logLines("Mud has been clean") > 0;
    }
    ASSERT_TRUE(cleaned);

    // Hidden on the very frame the mud is clean, its drag off, its move away only just begun.
    EXPECT_FALSE(run.active("mop"));
    EXPECT_FALSE(run.dragOn("mop"));
    EXPECT_GT(run.object("mop").transform().position().y, -19);
    r.pointerUpAt(at);
    run.seconds(0.5);
    EXPECT_FALSE(run.active("mop"));
    EXPECT_FLOAT_EQ(run.object("mop").transform().position().y, -20);
    // The cover step follows.
    run.seconds(1.05);
    EXPECT_TRUE(run.active("lidHand"));
    EXPECT_TRUE(run.colliderOn("lid"));
}

// ---- step 7: the toys --------------------------------------------------------------------------

class PoolToys : public ::testing::Test {
protected:
    void SetUp() override {
        run.playUntilStep(7);
        // The timeout is longer than in the trash setup; the wait ends as soon as the duck's hand
        // shows up.
        run.play(json::parse(R"([{"do": "waitUntil", "active": "@duckHand", "timeout": 7}])"));
    }
    PoolRun run;
};

TEST_F(PoolToys, AreTakenStrictlyInOrderAndEachOnce) {
    expectOnlyOffered(run, kToys, 0);
    const engine::Vec3 ring = run.object("ring").transform().position();
    run.tap("ring");
    EXPECT_EQ(run.level().toyNo, 0);
    // The duck below needs no more than 0.7 seconds to reach its place, so after 0.8 seconds a
    // ring that had wrongly been accepted would have moved.
    run.seconds(0.8);
    EXPECT_FLOAT_EQ(run.object("ring").transform().position().x, ring.x);

    run.tap("duck");
    EXPECT_EQ(run.level().toyNo, 1);
    expectOnlyOffered(run, kToys, 1);
    // Unlike thrown trash, a toy loses its collider as soon as it is taken, so the second tap
    // finds nothing to hit.
    EXPECT_FALSE(run.colliderOn("duck"));
    run.tap("duck");
    EXPECT_EQ(run.level().toyNo, 1);
    run.seconds(0.7);
    const engine::Vec3 duck = run.object("duck").transform().position();
    // The target is read from the level's own array, so moving a toy's place in the scene does not
    // break this test.
    EXPECT_FLOAT_EQ(duck.x, run.level().toyPos[0].x);
    EXPECT_FLOAT_EQ(duck.y, run.level().toyPos[0].y);
}

TEST_F(PoolToys, TheLastToyHaltsTheSessionAtOnceAndCompletesASecondLater) {
    run.tap("duck");
    run.tap("ball");
    // The flag is false while the session runs and true once it is halted. Checking it before the
    // last tap proves that the ring, and no earlier toy, halts the session.
    EXPECT_FALSE(SceneControl::gameStatus);
    run.tap("ring");
    EXPECT_TRUE(SceneControl::gameStatus);
    EXPECT_EQ(run.logLines("Level Finish"), 1);
    // Taken right after the halt, so any further countdown would show up in the comparison below.
    const float left = run.control().timeToDisplay;
    run.seconds(0.9);
    EXPECT_FALSE(run.active("ui/lvlComp"));
    // The countdown is stopped meanwhile.
    EXPECT_FLOAT_EQ(run.control().timeToDisplay, left);
    // Not complete after 0.9 seconds and complete after 1.05, which puts the panel about one
    // second after the last toy.
    run.seconds(0.15);
    EXPECT_TRUE(run.active("ui/lvlComp"));
}

// ---- indexes from the wiring -------------------------------------------------------------------

struct BadCall {
    const char* name;
    // A member function pointer lets a single test body cover all four operations, since each
    // takes just an index.
    void (PoolManager::*op)(int);
    int arg;
};

class PoolBadIndex : public ::testing::TestWithParam<BadCall> {};

TEST_P(PoolBadIndex, IsRefusedWithOneErrorLineAndChangesNothing) {
    PoolRun run;
    run.frames(1);
    PoolManager& level = run.level();
    const auto errors = [&run] {
        int n = 0;
        for (const auto& e : run.runner().trace())
            if (e.kind == "log" && e.details.value("level", "") == "error") ++n;
        return n;
    };
    // Errors are compared with a count taken just before the call, so lines logged during launch
    // do not matter. Exactly one more is allowed, so a call must not report the same index twice.
    const int before = errors();
    (level.*GetParam().op)(GetParam().arg);
    EXPECT_EQ(errors(), before + 1);
    EXPECT_EQ(level.fungusNo, 0);
    EXPECT_EQ(level.trashNo, 0);
    EXPECT_EQ(level.toyNo, 0);
    EXPECT_TRUE(run.vibrations().empty());
    // Guards the insect case: an index past the end must not hide either of the two insects.
    for (const char* id : {"fly", "beetle"}) EXPECT_TRUE(run.active(id));
}

// The positive arguments equal the array lengths, the smallest index out of range: fungus 0 to 2,
// trash 0 to 4, insects 0 to 1, toys 0 to 2. The lambda turns each name into the test's suffix, so
// names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Pool, PoolBadIndex,
                         ::testing::Values(BadCall{"FungusPastTheEnd", &PoolManager::Fungus, 3},
                                           BadCall{"FungusNegative", &PoolManager::Fungus, -1},
                                           BadCall{"TrashPastTheEnd", &PoolManager::CleanTrash, 5},
                                           BadCall{"InsectPastTheEnd", &PoolManager::KillInsect, 2},
                                           BadCall{"ToyPastTheEnd", &PoolManager::PlaceToy, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PoolTrash, ACallAfterTheLastItemIsRefusedInsteadOfReadingPastTheHints) {
    for (const auto& item : kTrash) run.tap(item + "Hand");
    // Index 0 is valid for the trash itself; it is the counter, already 5, that has run past the
    // last hint. The refusal therefore has to look at the counter as well as at the argument.
    run.level().CleanTrash(0);
    EXPECT_EQ(run.level().trashNo, 5);
    EXPECT_EQ(run.vibrations().size(), kTrash.size());
}

// ---- nothing is cleaned while the level is halted -------------------------------------------------

// One "move" step per frame along the points, for a finger that stays down.
json rubAlong(const std::vector<std::pair<float, float>>& points, int framesPerLeg) {
    json steps = json::array();
    for (size_t i = 1; i < points.size(); ++i)
        for (int f = 1; f <= framesPerLeg; ++f) {
            const float t = static_cast<float>(f) / framesPerLeg;
            const float x = points[i - 1].first + (points[i].first - points[i - 1].first) * t;
            const float y = points[i - 1].second + (points[i].second - points[i - 1].second) * t;
            steps.push_back({{"do", "move"}, {"at", {x, y}}});
        }
    return steps;
}

TEST(PoolHalted, AFingerStillRubbingWhenTheClockRunsOutCleansNothingBehindTheReview) {
    PoolRun run;
    run.playUntilStep(3);
    run.play(json::array({{{"do", "wait"}, {"seconds", 1.1}}, {{"do", "press"}, {"at", "@spray"}}}));
    run.play(rubAlong({{0, PoolManager::kSprayInY}, {-3.2f, 3.7f}, {3.2f, 3.7f}}, 20));
    auto& stains = run.component<engine::EraseSurface>("stainLayer");
    ASSERT_GT(stains.progress(), 0.0f) << "the spray rubs while the level runs";

    run.control().timeToDisplay = 0.01f;
    run.frames(2);
    ASSERT_TRUE(run.active("ui/timeReview"));
    const float atTimeOut = stains.progress();
    // The whole layer, behind the review, with the finger never lifted.
    run.play(rubAlong({{3.2f, 3.7f},
                       {3.2f, 1.9f},
                       {-3.2f, 1.9f},
                       {-3.2f, 0.1f},
                       {3.2f, 0.1f},
                       {3.2f, -1.7f},
                       {-3.2f, -1.7f},
                       {-3.2f, -3.5f},
                       {3.2f, -3.5f}},
                      20));
    EXPECT_FLOAT_EQ(stains.progress(), atTimeOut);
    EXPECT_TRUE(run.active("dirtBody"));  // the spray step did not end
    EXPECT_TRUE(run.dragOn("spray"));

    // Extra time: the same finger rubs again.
    run.control().GrantExtraTime();
    run.play(rubAlong({{3.2f, -3.5f}, {-3.2f, -2.6f}, {3.2f, -0.8f}}, 20));
    EXPECT_GT(stains.progress(), atTimeOut);
}

// ---- the hint hands are seen whole --------------------------------------------------------------

TEST(PoolHints, EveryHintHandLiesInsideTheViewAtTheTopOfItsPulse) {
    PoolRun run;
    for (const char* id : {"trashBottleHand", "trashCanHand", "trashBagHand", "trashBananaHand", "trashPaperHand",
                           "lidHand", "tapHand", "duckHand", "ballHand", "ringHand"}) {
        engine::GameObject& hand = run.object(id);
        // The largest scale is set by hand, which avoids running the pulse and catching it at its
        // top. It also works for hands whose step has not come yet.
        const float peak = hand.getComponent<Scaling>()->scaleRange;
        hand.transform().setLocalScale({peak, peak, 1});
        engine::Vec2 corners[4];
        hand.getComponent<engine::SpriteRenderer>()->worldCorners(corners);
        // The orthographic size is half the height of the view, so both values are distances from
        // the centre, and the limits below assume a camera centred on the origin.
        const float halfW = run.world().camera().halfWidth(), halfH = run.world().camera().orthographicSize;
        for (const engine::Vec2& c : corners) {
            EXPECT_GE(c.y, -halfH) << id;
            EXPECT_LE(c.y, halfH) << id;
            EXPECT_GE(c.x, -halfW) << id;
            EXPECT_LE(c.x, halfW) << id;
        }
    }
}

}  // namespace
