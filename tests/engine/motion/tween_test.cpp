// Tweens: every kind's end state, eases, loops, delays, start capture, control by target,
// target loss, real time, composition on one property and the frame boundary.
#include "engine/motion/tween.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"

using namespace engine;

namespace {

// Step length used by nearly all tests. Expected frame counts come from seconds times 60: a 0.5 s
// tween takes 30 steps, a 0.2 s delay takes 12.
constexpr double kDt = 1.0 / 60.0;

// googletest builds a new fixture for each TEST_F, so tests share no tweens or objects. The member
// order matters: tweens and obj are initialized from world, which must therefore be declared
// first.
struct TweenTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    TweenManager& tweens = world.tweens();
    GameObject* obj = world.createObject("obj");

    // Steps synchronously. A tween created between two steps gets its first advance in the next
    // one, so frames(30) right after creation covers exactly 0.5 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(kDt);
    }
    // Reads the local position. It equals the world x only while obj has no parent, which holds in
    // the tests that call it.
    float x() const { return obj->transform().localPosition().x; }
    // Searches the log events held in the trace for a substring. Nothing is cleared between calls,
    // so a message from earlier in the same test also satisfies a later check; use fragments that
    // are unique to the case.
    bool logged(const std::string& fragment) {
        for (auto& e : world.trace().ofKind("log"))
            if (e.details["message"].get<std::string>().find(fragment) != std::string::npos) return true;
        return false;
    }
};

// ---- eases ----------------------------------------------------------------------------------------

struct EaseFamily {
    const char* name;
    Ease in, out, inOut;
    // Decides whether the half-scale relation between InOut and In is checked. The mirror relation
    // between In and Out is checked regardless of this flag.
    bool inOutIsScaledIn;  // Back and Elastic use their own InOut constants
};
const EaseFamily kFamilies[] = {
    {"Sine", Ease::InSine, Ease::OutSine, Ease::InOutSine, true},
    {"Quad", Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
    {"Cubic", Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},
    {"Quart", Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
    {"Quint", Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, true},
    {"Expo", Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
    {"Circ", Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, true},
    {"Back", Ease::InBack, Ease::OutBack, Ease::InOutBack, false},
    {"Elastic", Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, false},
    {"Bounce", Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, true},
};

// Checks curves against each other instead of against tables: exact ends, symmetry of In and Out,
// and InOut built from In. An ease added to kFamilies gets these checks without further code.
TEST(TweenEase, EndsAreExactAndFamiliesAreConsistent) {
    for (const auto& f : kFamilies) {
        SCOPED_TRACE(f.name);
        for (Ease e : {f.in, f.out, f.inOut}) {
            // Compared exactly, not with a tolerance, because many tests below expect a finished
            // tween to sit precisely on its end value.
            EXPECT_EQ(evaluateEase(e, 0), 0.0f);
            EXPECT_EQ(evaluateEase(e, 1), 1.0f);
        }
        // Both halves of an in-out curve meet at the centre, so half the time gives half the way.
        // This holds for Back and Elastic too.
        EXPECT_NEAR(evaluateEase(f.inOut, 0.5f), 0.5f, 1e-4f);
        for (float t : {0.1f, 0.25f, 0.4f, 0.6f, 0.9f}) {
            // Out is In mirrored through the centre.
            EXPECT_NEAR(evaluateEase(f.out, t), 1 - evaluateEase(f.in, 1 - t), 1e-4f) << "t=" << t;
            // The first half of InOut is In at double speed and half height. For Quad at t = 0.25
            // that is InQuad(0.5) / 2 = 0.125. From t = 0.5 on, 2 * t would leave the 0 to 1
            // range, so only the first half is compared.
            if (f.inOutIsScaledIn && t < 0.5f) {
                EXPECT_NEAR(evaluateEase(f.inOut, t), evaluateEase(f.in, 2 * t) / 2, 1e-4f) << "t=" << t;
            }
        }
    }
}

// Pins absolute values, since the family checks would still pass if two families were swapped.
// InExpo at 0.5 is 2 to the power -5 = 1/32, OutSine at 1/3 is sin(30 degrees) = 0.5, and
// OutBounce first touches 1 at 1/2.75.
TEST(TweenEase, KnownValues) {
    struct Case {
        Ease e;
        float t, v;
    };
    for (Case c :
         {Case{Ease::Linear, 0.3f, 0.3f}, Case{Ease::InQuad, 0.5f, 0.25f}, Case{Ease::OutQuad, 0.5f, 0.75f},
          Case{Ease::InOutQuad, 0.25f, 0.125f}, Case{Ease::InCubic, 0.5f, 0.125f}, Case{Ease::OutSine, 1.0f / 3, 0.5f},
          Case{Ease::InExpo, 0.5f, 1.0f / 32}, Case{Ease::OutBounce, 1 / 2.75f, 1.0f}}) {
        // The enum value indexes the name table, so the names must stay in the enum's order. It
        // only affects the failure message.
        EXPECT_NEAR(evaluateEase(c.e, c.t), c.v, 1e-4f) << EnumNames<Ease>::names[static_cast<int>(c.e)];
    }
    // Tests that set no ease rely on this: out-quad at half time gives 1 - 0.5 * 0.5 = 0.75, the
    // factor that appears in many expectations below.
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    // Back overshoots past the end, In-Back dips below the start.
    EXPECT_GT(evaluateEase(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_LT(evaluateEase(Ease::InBack, 0.3f), 0.0f);
    // The optional third argument sets how far Back overshoots; 3 must reach higher than the
    // default at the same t.
    EXPECT_GT(evaluateEase(Ease::OutBack, 0.7f, 3.0f), evaluateEase(Ease::OutBack, 0.7f));
}

// ---- each kind ------------------------------------------------------------------------------------

using Value = std::array<float, 4>;

// One row per tween kind. The functions take the world's objects as arguments and capture none, so
// each row can run in a fresh world. An empty setup means the bare object at its default pose.
struct KindCase {
    const char* name;
    std::function<void(GameObject&)> setup;
    std::function<Tween(TweenManager&, GameObject&)> make;
    std::function<Value(GameObject&)> read;
    // Expected channels before and after the tween. The rows "move" and "moveX" leave start empty
    // because the test reads their world start itself; "moveX" leaves end empty as well.
    Value start, end;
};

// Pads the unused fourth channel with 0, so the test can compare four channels for any kind
// without knowing how many are real.
Value v3(Vec3 v) { return {v.x, v.y, v.z, 0}; }
Value col(Color c) { return {c.r, c.g, c.b, c.a}; }

// Builds the table for the test below. That test counts frames for a 0.5 s tween with the default
// ease, so a new row must use the same duration and leave the ease alone.
std::vector<KindCase> kindCases() {
    auto pos = [](GameObject& o) { return v3(o.transform().position()); };
    auto local = [](GameObject& o) { return v3(o.transform().localPosition()); };
    auto scale = [](GameObject& o) { return v3(o.transform().localScale()); };
    auto euler = [](GameObject& o) { return v3(o.transform().eulerAngles()); };
    auto leuler = [](GameObject& o) { return v3(o.transform().localEulerAngles()); };
    auto sprite = [](GameObject& o) { return col(o.getComponent<SpriteRenderer>()->color); };
    auto image = [](GameObject& o) { return col(o.getComponent<Image>()->color); };
    auto text = [](GameObject& o) { return col(o.getComponent<Text>()->color); };
    auto rect = [](GameObject& o) {
        Vec2 p = o.getComponent<RectTransform>()->anchoredPosition;
        return Value{p.x, p.y, 0, 0};
    };
    // Under a moved, scaled and rotated parent so world and local differ.
    auto parented = [](GameObject& o) {
        // The parent is created in the target's own world, so the row does not depend on the
        // fixture's world.
        GameObject* p = o.world().createObject("parent");
        p->transform().setLocalPosition({10, -2, 0});
        p->transform().setLocalScale({2, 2, 1});
        p->transform().setLocalEulerAngles({0, 0, 30});
        o.transform().setParent(&p->transform(), false);
        // The local pose is set after parenting, so the local start is known exactly: position (1,
        // 1, 0) and 10 degrees about z. Together with the parent's 30 degrees the world angle is
        // 40, the start the "rotate" row expects.
        o.transform().setLocalPosition({1, 1, 0});
        o.transform().setLocalEulerAngles({0, 0, 10});
    };
    // The channels differ from one another, so a fade that touched red, green or blue, or mixed up
    // two channels, would show in the comparison.
    auto withSprite = [](GameObject& o) { o.addComponent<SpriteRenderer>()->color = {1, 0.5f, 0.25f, 0.2f}; };
    auto withImage = [](GameObject& o) {
        auto* i = o.addComponent<Image>();
        i->color = {0.1f, 0.2f, 0.3f, 1};
        i->fillAmount = 0.2f;
    };
    auto withText = [](GameObject& o) { o.addComponent<Text>()->color = {0, 0, 0, 1}; };
    auto withRect = [](GameObject& o) { o.addComponent<RectTransform>()->anchoredPosition = {100, -50}; };
    std::vector<KindCase> c;
    // The end is a world position although the target sits under a scaled, rotated parent. Writing
    // (3, 4, 5) as a local position would land elsewhere and fail.
    c.push_back({"move",
                 parented,
                 [](TweenManager& t, GameObject& o) {
                     return t.move(&o, {3, 4, 5}, 0.5f);
                 },
                 pos,
                 {},
                 {3, 4, 5, 0}});
    // Start and end stay empty: the test takes the start from the object and replaces only x by 7,
    // because y and z in world space follow from the parent's pose.
    c.push_back({"moveX", parented, [](TweenManager& t, GameObject& o) { return t.moveX(&o, 7, 0.5f); }, pos, {}, {}});
    c.push_back({"moveY",
                 nullptr,
                 [](TweenManager& t, GameObject& o) { return t.moveY(&o, -3, 0.5f); },
                 pos,
                 {0, 0, 0, 0},
                 {0, -3, 0, 0}});
    c.push_back({"moveZ",
                 nullptr,
                 [](TweenManager& t, GameObject& o) { return t.moveZ(&o, 2, 0.5f); },
                 pos,
                 {0, 0, 0, 0},
                 {0, 0, 2, 0}});
    // The same parent as in "move", but both the end and the reader are local, so the parent's
    // offset, scale and rotation must not affect the result.
    c.push_back({"localMove",
                 parented,
                 [](TweenManager& t, GameObject& o) {
                     return t.localMove(&o, {-1, 2, 0}, 0.5f);
                 },
                 local,
                 {1, 1, 0, 0},
                 {-1, 2, 0, 0}});
    c.push_back({"localMoveX",
                 parented,
                 [](TweenManager& t, GameObject& o) { return t.localMoveX(&o, 5, 0.5f); },
                 local,
                 {1, 1, 0, 0},
                 {5, 1, 0, 0}});
    c.push_back({"localMoveY",
                 parented,
                 [](TweenManager& t, GameObject& o) { return t.localMoveY(&o, 5, 0.5f); },
                 local,
                 {1, 1, 0, 0},
                 {1, 5, 0, 0}});
    c.push_back({"localMoveZ",
                 parented,
                 [](TweenManager& t, GameObject& o) { return t.localMoveZ(&o, 5, 0.5f); },
                 local,
                 {1, 1, 0, 0},
                 {1, 1, 5, 0}});
    // A single number drives all three axes together, here from (1, 1, 1) to (0, 0, 0).
    c.push_back({"scale(float)",
                 nullptr,
                 [](TweenManager& t, GameObject& o) { return t.scale(&o, 0.0f, 0.5f); },
                 scale,
                 {1, 1, 1, 0},
                 {0, 0, 0, 0}});
    // x and y grow while z shrinks in one tween. At half time the expected scale is (1.375, 1.375,
    // 0.25).
    c.push_back({"scale(Vec3)",
                 nullptr,
                 [](TweenManager& t, GameObject& o) {
                     return t.scale(&o, Vec3{1.5f, 1.5f, 0}, 0.5f);
                 },
                 scale,
                 {1, 1, 1, 0},
                 {1.5f, 1.5f, 0, 0}});
    c.push_back({"scaleX",
                 nullptr,
                 [](TweenManager& t, GameObject& o) { return t.scaleX(&o, 3, 0.5f); },
                 scale,
                 {1, 1, 1, 0},
                 {3, 1, 1, 0}});
    c.push_back({"scaleY",
                 nullptr,
                 [](TweenManager& t, GameObject& o) { return t.scaleY(&o, 3, 0.5f); },
                 scale,
                 {1, 1, 1, 0},
                 {1, 3, 1, 0}});
    c.push_back({"scaleZ",
                 nullptr,
                 [](TweenManager& t, GameObject& o) { return t.scaleZ(&o, 3, 0.5f); },
                 scale,
                 {1, 1, 1, 0},
                 {1, 1, 3, 0}});
    // The world angle goes from 40 to -70, a turn of 110 degrees. That is below 180, so the short
    // way is the direct one, and half time is expected at 40 - 82.5 = -42.5. The reader must
    // return -70 at the end, not 290.
    c.push_back({"rotate",
                 parented,
                 [](TweenManager& t, GameObject& o) {
                     return t.rotate(&o, {0, 0, -70}, 0.5f);
                 },
                 euler,
                 {0, 0, 40, 0},
                 {0, 0, -70, 0}});
    // Two axes change at once: x from 0 to 55 and z from 10 to 0. The angles are expected to blend
    // channel by channel, giving (41.25, 0, 2.5) at half time.
    c.push_back({"localRotate",
                 parented,
                 [](TweenManager& t, GameObject& o) {
                     return t.localRotate(&o, {55, 0, 0}, 0.5f);
                 },
                 leuler,
                 {0, 0, 10, 0},
                 {55, 0, 0, 0}});
    // Only alpha may move, from 0.2 to 1 and so through 0.8 at half time.
    c.push_back({"fade sprite",
                 withSprite,
                 [](TweenManager& t, GameObject& o) { return t.fade(o.getComponent<SpriteRenderer>(), 1, 0.5f); },
                 sprite,
                 {1, 0.5f, 0.25f, 0.2f},
                 {1, 0.5f, 0.25f, 1}});
    c.push_back({"fade image",
                 withImage,
                 [](TweenManager& t, GameObject& o) { return t.fade(o.getComponent<Image>(), 0, 0.5f); },
                 image,
                 {0.1f, 0.2f, 0.3f, 1},
                 {0.1f, 0.2f, 0.3f, 0}});
    c.push_back({"fade text",
                 withText,
                 [](TweenManager& t, GameObject& o) { return t.fade(o.getComponent<Text>(), 0, 0.5f); },
                 text,
                 {0, 0, 0, 1},
                 {0, 0, 0, 0}});
    // Unlike a fade, this drives all four channels, alpha included: at half time red is 0.25 and
    // alpha 0.5.
    c.push_back({"color sprite",
                 withSprite,
                 [](TweenManager& t, GameObject& o) {
                     return t.color(o.getComponent<SpriteRenderer>(), {0, 1, 0, 0.6f}, 0.5f);
                 },
                 sprite,
                 {1, 0.5f, 0.25f, 0.2f},
                 {0, 1, 0, 0.6f}});
    c.push_back({"color image",
                 withImage,
                 [](TweenManager& t, GameObject& o) {
                     return t.color(o.getComponent<Image>(), {1, 1, 1, 0.5f}, 0.5f);
                 },
                 image,
                 {0.1f, 0.2f, 0.3f, 1},
                 {1, 1, 1, 0.5f}});
    // A single float read as channel 0. It starts at the 0.2 set by withImage and passes 0.8 at
    // half time.
    c.push_back({"fillAmount",
                 withImage,
                 [](TweenManager& t, GameObject& o) { return t.fillAmount(o.getComponent<Image>(), 1, 0.5f); },
                 [](GameObject& o) {
                     return Value{o.getComponent<Image>()->fillAmount, 0, 0, 0};
                 },
                 {0.2f, 0, 0, 0},
                 {1, 0, 0, 0}});
    // Both axes move, in opposite directions: (100, -50) passes (25, 212.5) on the way to (0,
    // 300).
    c.push_back({"anchorPos",
                 withRect,
                 [](TweenManager& t, GameObject& o) {
                     return t.anchorPos(o.getComponent<RectTransform>(), {0, 300}, 0.5f);
                 },
                 rect,
                 {100, -50, 0, 0},
                 {0, 300, 0, 0}});
    // Only x is tweened; y must still read -50 at half time and at the end.
    c.push_back(
        {"anchorPosX",
         withRect,
         [](TweenManager& t, GameObject& o) { return t.anchorPosX(o.getComponent<RectTransform>(), -20, 0.5f); },
         rect,
         {100, -50, 0, 0},
         {-20, -50, 0, 0}});
    c.push_back({"anchorPosY",
                 withRect,
                 [](TweenManager& t, GameObject& o) { return t.anchorPosY(o.getComponent<RectTransform>(), 0, 0.5f); },
                 rect,
                 {100, -50, 0, 0},
                 {100, 0, 0, 0}});
    return c;
}

// Runs each row through the same timeline: 15 steps to half time, 14 more to just before the end,
// then the finishing step. The half-time factor 0.75 is the default out-quad at 0.5.
TEST_F(TweenTest, EveryKindPassesThreeQuartersAtHalfTimeAndEndsExactly) {
    for (const KindCase& k : kindCases()) {
        SCOPED_TRACE(k.name);
        // A separate world per row, so the count of active tweens at the end speaks for this row
        // alone.
        World w{WorldOptions{.temporaryStore = true}};
        GameObject* o = w.createObject("target");
        if (k.setup) k.setup(*o);
        // Read after setup and before the tween exists; the half-time expectation is computed from
        // this value.
        Value start = k.read(*o);
        Value end = k.end;
        // Converted to std::string because comparing two const char pointers with == would compare
        // addresses, not text.
        if (std::string(k.name) == "moveX") {  // the other axes keep their world values
            end = start;
            end[0] = 7;
        } else if (std::string(k.name) == "move") {
            // nothing to adjust
        } else {
            // Checks the row itself before the tween is judged. A failing ASSERT returns from the
            // whole test, so the rows after it are not run.
            for (int i = 0; i < 4; ++i) ASSERT_NEAR(start[i], k.start[i], 1e-4f) << "setup channel " << i;
        }
        bool completed = false;
        k.make(w.tweens(), *o).onComplete([&] { completed = true; });
        w.step(kDt);  // phase 7 of the creation-frame-plus-one: first advance
        // Fourteen more steps make 15 in total, or 0.25 s, half the duration.
        for (int i = 1; i < 15; ++i) w.step(kDt);
        const Value mid = k.read(*o);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(mid[i], start[i] + 0.75f * (end[i] - start[i]), 2e-3f) << "mid channel " << i;
        // Brings the count to 29 steps, 1/60 s short of the end, where completion must not have
        // fired yet.
        for (int i = 0; i < 14; ++i) w.step(kDt);
        EXPECT_FALSE(completed) << "completed a frame early";
        w.step(kDt);  // frame 30 = 0.5 s
        EXPECT_TRUE(completed);
        const Value fin = k.read(*o);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(fin[i], end[i], 1e-4f) << "end channel " << i;
        // The finished tween is released within its completing step, so no further step is needed
        // before these two checks.
        EXPECT_FALSE(w.tweens().isTweening(o));
        EXPECT_EQ(w.tweens().activeCount(), 0u);
    }
}

// The start value comes from the getter (10) and each advance goes through the setter, so the
// tween works on a plain variable. The object passed first serves as the target that owns the
// tween.
TEST_F(TweenTest, FloatThroughGetterAndSetter) {
    float counter = 10;
    std::vector<float> seen;
    tweens
        .to(
            obj, [&] { return counter; },
            [&](float v) {
                counter = v;
                seen.push_back(v);
            },
            110, 0.5f)
        .setEase(Ease::Linear);
    frames(15);
    // Linear at half time: 10 + 0.5 * (110 - 10) = 60.
    EXPECT_NEAR(counter, 60, 1e-3f);
    frames(15);
    EXPECT_EQ(counter, 110);
    // One setter call per step for 30 steps, the final value included. The strict increase checked
    // next rules out a repeated value.
    EXPECT_EQ(seen.size(), 30u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    frames(5);
    EXPECT_EQ(seen.size(), 30u);  // finished: the setter is no longer called
}

// The x tween ends after 30 frames while the y tween runs 30 more. If the y tween wrote the whole
// position from a stored start, it would pull x back from 4.
TEST_F(TweenTest, OneAxisTweensCompose) {
    tweens.moveX(obj, 4, 0.5f);
    tweens.moveY(obj, -2, 1.0f);
    frames(60);
    EXPECT_EQ(obj->transform().position(), (Vec3{4, -2, 0}));
}

// From 170 to -170 the short way is +20 degrees through 180; the long way would pass 0 at half
// time. The end must read exactly the -170 asked for, not the equivalent 190.
TEST_F(TweenTest, RotateTakesTheShortWayUnlessAskedNotTo) {
    obj->transform().setLocalEulerAngles({0, 0, 170});
    tweens.rotate(obj, {0, 0, -170}, 1).setEase(Ease::Linear);
    frames(30);
    EXPECT_NEAR(obj->transform().eulerAngles().z, 180, 1e-2f);
    frames(30);
    EXPECT_EQ(obj->transform().eulerAngles().z, -170);

    obj->transform().setLocalEulerAngles({0, 0, 0});
    // This mode follows the numbers as given, so 720 means two full turns with 360 at half time.
    // The angle is kept as 720 and not wrapped to 0.
    tweens.rotate(obj, {0, 0, 720}, 1, RotateMode::FastBeyond360).setEase(Ease::Linear);
    frames(30);
    EXPECT_NEAR(obj->transform().eulerAngles().z, 360, 1e-2f);
    frames(30);
    EXPECT_EQ(obj->transform().eulerAngles().z, 720);
}

TEST_F(TweenTest, RelativeEndIsAnOffsetFromTheStart) {
    obj->transform().setLocalPosition({2, 1, 0});
    // Turns the end into an offset: (2, 1, 0) + (1, -1, 0) = (3, 0, 0). Without it the object
    // would end at (1, -1, 0). It is applied before the first advance, when the start is read.
    tweens.move(obj, {1, -1, 0}, 0.5f).setRelative();
    frames(30);
    EXPECT_EQ(obj->transform().position(), (Vec3{3, 0, 0}));
}

// ---- jump -----------------------------------------------------------------------------------------

TEST_F(TweenTest, JumpAddsArcsOnTopOfTheMoveAndLands) {
    obj->transform().setLocalPosition({0, 0, 0});
    bool landed = false;
    // The arguments after the end point are height 3, one jump and duration 1 s. The linear ease
    // lets the expected positions be computed directly from the frame number.
    tweens.jump(obj, {4, 2, 0}, 3, 1, 1).setEase(Ease::Linear).onComplete([&] { landed = true; });
    frames(30);  // half way: straight line at (2, 1) plus the full height
    EXPECT_NEAR(obj->transform().position().x, 2, 1e-3f);
    EXPECT_NEAR(obj->transform().position().y, 1 + 3, 1e-3f);
    frames(15);  // three quarters: 4h * 0.75 * 0.25 = 0.75h above the line
    EXPECT_NEAR(obj->transform().position().y, 1.5f + 0.75f * 3, 1e-3f);
    // The arc's height is 0 at the end of the jump, so the object lands exactly on the target.
    frames(15);
    EXPECT_TRUE(landed);
    EXPECT_EQ(obj->transform().position(), (Vec3{4, 2, 0}));
}

// Three arcs of height 2 in 1.5 s, so 30 frames per arc.
TEST_F(TweenTest, SeveralJumpsTouchDownBetweenArcs) {
    tweens.jump(obj, {6, 0, 0}, 2, 3, 1.5f).setEase(Ease::Linear);
    std::vector<float> ys;
    for (int i = 0; i < 90; ++i) {
        world.step(kDt);
        // Index i holds the height after frame i + 1, which is why the landing on frame 30 is read
        // from ys[29] and the first peak on frame 15 from ys[14].
        ys.push_back(obj->transform().position().y);
    }
    // Landings at 1/3 and 2/3 of the way (frames 30 and 60), peaks half way between.
    EXPECT_NEAR(ys[29], 0, 1e-3f);
    EXPECT_NEAR(ys[59], 0, 1e-3f);
    EXPECT_NEAR(ys[14], 2, 1e-3f);
    EXPECT_NEAR(ys[44], 2, 1e-3f);
    EXPECT_NEAR(ys[74], 2, 1e-3f);
    EXPECT_EQ(obj->transform().position(), (Vec3{6, 0, 0}));
}

// The end point is read in the parent's space: local (1, 0, 0) under a parent at (5, 5, 0) gives
// world (6, 5, 0).
TEST_F(TweenTest, LocalJumpWorksInTheParentSpace) {
    GameObject* parent = world.createObject("parent");
    parent->transform().setLocalPosition({5, 5, 0});
    obj->transform().setParent(&parent->transform(), false);
    tweens.localJump(obj, {1, 0, 0}, 1, 1, 0.5f);
    frames(30);
    EXPECT_EQ(obj->transform().localPosition(), (Vec3{1, 0, 0}));
    EXPECT_EQ(obj->transform().position(), (Vec3{6, 5, 0}));
}

// ---- shake ----------------------------------------------------------------------------------------

std::vector<Vec3> sampleShake(uint64_t seed, float randomness, ShakeRandomness mode, bool fadeOut, int vibrato = 20) {
    // A world of its own with the given seed, so the samples depend only on the arguments and two
    // calls can be compared.
    World w{WorldOptions{.temporaryStore = true, .seed = seed}};
    GameObject* o = w.createObject("o");
    // A base other than the default 1 shows that the shake is added to the start value; the loop
    // subtracts the same base to leave the pure offset.
    o->transform().setLocalScale({2, 2, 2});
    w.tweens().shakeScale(o, 1, 1, vibrato, randomness, fadeOut, mode);
    std::vector<Vec3> offsets;
    // Sixty steps cover the 1 s duration exactly, so the last sample is the settled state.
    for (int i = 0; i < 60; ++i) {
        w.step(kDt);
        offsets.push_back(o->transform().localScale() - Vec3{2, 2, 2});
    }
    return offsets;
}

TEST(TweenShake, SettlesBackOnTheStartValue) {
    for (auto mode : {ShakeRandomness::Full, ShakeRandomness::Harmonic}) {
        for (bool fade : {true, false}) {
            auto s = sampleShake(7, 90, mode, fade);
            // The last frame must restore the start exactly, also without fade-out, where the
            // shake is still strong shortly before.
            EXPECT_EQ(s.back(), (Vec3{0, 0, 0}));
            // Bounds the shake from both sides: more than 0.3 somewhere, so a tween that does
            // nothing fails, and at most the strength of 1 plus a small rounding allowance.
            float biggest = 0;
            for (auto& v : s) biggest = std::max(biggest, v.length());
            EXPECT_GT(biggest, 0.3f) << "it must actually shake";
            EXPECT_LE(biggest, 1.0f + 1e-3f) << "never beyond the strength";
        }
    }
}

// Exact equality of 60 samples for equal seeds, and a difference for other seeds. A shake that
// took randomness from outside the seeded world would break the first check.
TEST(TweenShake, ReproducibleFromTheWorldSeed) {
    EXPECT_EQ(sampleShake(3, 90, ShakeRandomness::Full, true), sampleShake(3, 90, ShakeRandomness::Full, true));
    EXPECT_NE(sampleShake(3, 90, ShakeRandomness::Full, true), sampleShake(4, 90, ShakeRandomness::Full, true));
}

// With no randomness the shake goes back and forth along one line, alternating sides.
TEST(TweenShake, NoRandomnessShakesAlongOneLine) {
    for (auto mode : {ShakeRandomness::Full, ShakeRandomness::Harmonic}) {
        auto s = sampleShake(11, 0, mode, false);
        // The largest offset serves as the reference direction, because a very small one would
        // define the line poorly.
        Vec3 dir{};
        for (auto& v : s)
            if (v.length() > dir.length()) dir = v;
        int sideChanges = 0;
        float lastSide = 0;
        for (auto& v : s) {
            // The 2D cross product is 0 when the offset is parallel to dir. Together with the
            // check that z is 0 it keeps the offset on one line.
            const float cross = v.x * dir.y - v.y * dir.x;
            EXPECT_NEAR(cross, 0, 1e-3f);
            EXPECT_NEAR(v.z, 0, 1e-5f);
            // The sign of the dot product tells on which side of the start the offset lies.
            const float side = v.x * dir.x + v.y * dir.y;
            // Offsets close to the start are skipped, as rounding could flip their sign and count
            // changes that did not happen.
            if (std::fabs(side) > 0.05f) {
                // A lastSide of 0 means no side has been seen yet, so the first clear offset does
                // not count as a change.
                if (lastSide != 0 && (side > 0) != (lastSide > 0)) ++sideChanges;
                lastSide = side;
            }
        }
        EXPECT_GE(sideChanges, 10);
    }
    // Full randomness leaves the line.
    auto r = sampleShake(11, 90, ShakeRandomness::Full, false);
    // The counter-check: with randomness 90 a single sample clearly off the line through an early
    // offset is enough.
    Vec3 dir{};
    for (size_t i = 0; i < 10; ++i)
        if (r[i].length() > dir.length()) dir = r[i];
    bool offLine = false;
    for (auto& v : r)
        if (std::fabs(v.x * dir.y - v.y * dir.x) > 0.05f) offLine = true;
    EXPECT_TRUE(offLine);
}

TEST(TweenShake, FadeOutDecays) {
    // Largest offset in the half-open range from..to. A maximum is used because single samples can
    // fall near a zero crossing.
    auto amplitude = [](const std::vector<Vec3>& s, size_t from, size_t to) {
        float m = 0;
        for (size_t i = from; i < to; ++i) m = std::max(m, s[i].length());
        return m;
    };
    auto faded = sampleShake(5, 90, ShakeRandomness::Full, true);
    auto flat = sampleShake(5, 90, ShakeRandomness::Full, false);
    // Both runs use the same seed, so only the fade differs. The late window stops at 57, leaving
    // out the last three samples, where the unfaded shake also has to return to the start.
    EXPECT_LT(amplitude(faded, 45, 57), 0.5f * amplitude(faded, 0, 15));
    EXPECT_GT(amplitude(flat, 45, 57), 0.7f * amplitude(flat, 0, 15));
}

// The strength is given per axis, and a zero component must leave its axis untouched, which is why
// x and z are compared exactly on each frame.
TEST_F(TweenTest, VectorStrengthShakesOnlyItsAxes) {
    obj->transform().setLocalScale({1, 1, 1});
    tweens.shakeScale(obj, 1, Vec3{0, 0.5f, 0}, 10, 90, true, ShakeRandomness::Full);
    float maxY = 0;
    for (int i = 0; i < 60; ++i) {
        world.step(kDt);
        Vec3 s = obj->transform().localScale();
        EXPECT_EQ(s.x, 1);
        EXPECT_EQ(s.z, 1);
        maxY = std::max(maxY, std::fabs(s.y - 1));
    }
    EXPECT_GT(maxY, 0.1f);
    EXPECT_LE(maxY, 0.5f + 1e-4f);
    EXPECT_EQ(obj->transform().localScale(), (Vec3{1, 1, 1}));

    obj->transform().setLocalEulerAngles({0, 0, 10});
    // Starts from 10 degrees, so the deviation is measured against 10 and not 0. Vibrato,
    // randomness and fade use their defaults.
    tweens.shakeRotation(obj, 0.5f, Vec3{0, 0, 30});
    float maxZ = 0;
    for (int i = 0; i < 30; ++i) {
        world.step(kDt);
        maxZ = std::max(maxZ, std::fabs(obj->transform().localEulerAngles().z - 10));
    }
    EXPECT_GT(maxZ, 5);
    EXPECT_EQ(obj->transform().localEulerAngles(), (Vec3{0, 0, 10}));
}

// ---- loops ------------------------------------------------------------------------------------------

TEST_F(TweenTest, YoyoLoopsComeBackToTheStart) {
    // Two counters separate the callbacks: the step callback fires at the end of each run,
    // completion once after the last run.
    int steps = 0, completions = 0;
    tweens.moveX(obj, 1, 0.5f)
        .setEase(Ease::Linear)
        .setLoops(2, LoopType::Yoyo)
        .onStepComplete([&] { ++steps; })
        .onComplete([&] { ++completions; });
    frames(30);
    EXPECT_NEAR(x(), 1, 1e-4f);
    // The end of the first run is only a step. At frame 60 the last run triggers both, giving 2
    // steps and 1 completion.
    EXPECT_EQ(steps, 1);
    frames(15);
    EXPECT_NEAR(x(), 0.5f, 1e-4f);
    frames(15);
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(completions, 1);
    // Runs past the end to show that completion does not fire again.
    frames(30);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, YoyoPlaysTheEaseBackwards) {
    tweens.moveX(obj, 1, 0.5f).setLoops(2, LoopType::Yoyo);  // default out-quad
    frames(45);  // half the return's time: out-quad mirrored, still 0.75 of the way out
    // The return retraces the curve from time 1 back to 0, so at its half the value is ease(0.5) =
    // 0.75. Applying the ease forwards on the way back would give 1 - 0.75 = 0.25.
    EXPECT_NEAR(x(), 0.75f, 1e-3f);
}

TEST_F(TweenTest, RestartAndIncrementalLoops) {
    int completions = 0;
    // Each run starts again from 0: frame 45 is one and a half runs, so x is 0.5, and after three
    // runs it is 1.
    tweens.moveX(obj, 1, 0.5f).setEase(Ease::Linear).setLoops(3, LoopType::Restart).onComplete([&] { ++completions; });
    frames(45);
    EXPECT_NEAR(x(), 0.5f, 1e-4f);  // second run, half way
    frames(45);
    EXPECT_EQ(x(), 1);
    EXPECT_EQ(completions, 1);

    // The first tween left x at 1. The reset takes effect because the next tween reads its start
    // on its first advance.
    obj->transform().setLocalPosition({0, 0, 0});
    // Each run begins where the previous one ended: one and a half runs give 1.5, three runs give
    // 3.
    tweens.moveX(obj, 1, 0.5f).setEase(Ease::Linear).setLoops(3, LoopType::Incremental);
    frames(45);
    EXPECT_NEAR(x(), 1.5f, 1e-4f);
    frames(45);
    EXPECT_NEAR(x(), 3, 1e-4f);
}

TEST_F(TweenTest, InfiniteLoopsNeverComplete) {
    int steps = 0;
    bool completed = false;
    // A loop count of -1 means endless. Step callbacks keep firing and the loop counter grows, but
    // completion is not reached.
    Tween t = tweens.scale(obj, Vec3{1.5f, 1.5f, 0}, 0.5f)
                  .setLoops(-1, LoopType::Yoyo)
                  .onStepComplete([&] { ++steps; })
                  .onComplete([&] { completed = true; });
    frames(600);  // 10 s = 20 runs
    EXPECT_TRUE(t.isActive());
    EXPECT_FALSE(completed);
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(t.completedLoops(), 20);
    EXPECT_NEAR(obj->transform().localScale().x, 1, 1e-3f);  // even run count: back at the start
    frames(30);
    // One run more makes 21, an odd number, so the scale now sits at the end value.
    EXPECT_NEAR(obj->transform().localScale().x, 1.5f, 1e-3f);
    EXPECT_NEAR(obj->transform().localScale().z, 0, 1e-3f);
    // A plain kill stops the tween where it is: the value stays at 1.5 and the completion callback
    // is not called.
    t.kill();
    frames(30);
    EXPECT_NEAR(obj->transform().localScale().x, 1.5f, 1e-3f);
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

// ---- delay and start value -------------------------------------------------------------------------

TEST_F(TweenTest, DelayHoldsTheTargetThenRunsTheFullDuration) {
    // Stays -1 until completion, so the test can tell "not yet" from any real frame number.
    int64_t doneFrame = -1;
    tweens.moveX(obj, 1, 0.5f).setDelay(0.2f).onComplete([&] { doneFrame = world.time().frameCount; });
    frames(12);  // 0.2 s: the delay just ran out; nothing moved yet
    EXPECT_NEAR(x(), 0, 1e-5f);
    frames(1);
    EXPECT_GT(x(), 0);
    // Now at frame 41. The tween is due on frame 42: 12 frames of delay plus the full 30 of
    // duration, the delay not being taken out of the duration.
    frames(28);
    EXPECT_EQ(doneFrame, -1);
    frames(1);
    EXPECT_EQ(doneFrame, 42);
    EXPECT_EQ(x(), 1);
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStarts) {
    tweens.moveX(obj, 10, 0.5f).setDelay(0.5f);
    frames(10);
    obj->transform().setLocalPosition({5, 0, 0});  // moved during the delay
    // Twenty frames finish the delay and 15 are half the tween. The start is the moved value 5, so
    // x is 5 + 0.75 * 5 = 8.75.
    frames(20 + 15);
    EXPECT_NEAR(x(), 5 + 0.75f * 5, 1e-3f);

    // No delay: read on the first advance, not at creation.
    tweens.kill(obj);
    obj->transform().setLocalPosition({0, 0, 0});
    tweens.moveX(obj, 10, 0.5f);
    // Set after creation on purpose. With start 8 the half-time value is 9.5; a start captured at
    // creation would give 7.5.
    obj->transform().setLocalPosition({8, 0, 0});
    frames(15);
    EXPECT_NEAR(x(), 8 + 0.75f * 2, 1e-3f);
}

// ---- frame boundary -------------------------------------------------------------------------------

struct Waiter : Component {
    // -1 until the wait returns, so a routine that does not resume fails the comparison instead of
    // matching by chance.
    int64_t resumed = -1;
    // Notes the frame on which the wait resumes, so it can be compared with the frame on which a
    // tween of equal length completes.
    Routine wait(double s) {
        co_await WaitForSeconds(s);
        resumed = world().time().frameCount;
    }
};

TEST(TweenTiming, CompletesOnTheSameFrameAsAnEqualRoutineWait) {
    // Steps of 0.1 s accumulate to just under 0.3: only the shared slack lands both on frame 3.
    struct Case {
        float delay, duration;
        int startFrame;
        double dt;
        int64_t frame;
    };
    // The expected frame is startFrame plus the total time divided by dt, rounded up, and at least
    // one frame. For delay 0.3, duration 0.08 from frame 5 that is 0.38 * 60 = 22.8, so 23 + 5 =
    // 28; a zero length from frame 2 ends on frame 3.
    for (Case c :
         {Case{0, 0.5f, 0, kDt, 30}, Case{0, 1.2f, 0, kDt, 72}, Case{0, 0.1f, 7, kDt, 13},
          Case{0, 1.0f / 60, 3, kDt, 4}, Case{0.2f, 0.5f, 0, kDt, 42}, Case{0.3f, 0.08f, 5, kDt, 28},
          Case{0, 0, 2, kDt, 3}, Case{0, 0.3f, 0, 0.1, 3}, Case{0.3f, 0, 0, 0.1, 3}, Case{0.1f, 0.2f, 1, 0.1, 4}}) {
        World w{WorldOptions{.temporaryStore = true}};
        GameObject* o = w.createObject("o");
        auto* waiter = o->addComponent<Waiter>();
        // Moves the clock on first, so cases can also begin at a time other than 0.
        for (int i = 0; i < c.startFrame; ++i) w.step(c.dt);
        int64_t done = -1;
        w.tweens().moveX(o, 1, c.duration).setDelay(c.delay).onComplete([&] { done = w.time().frameCount; });
        // Started between the same two steps as the tween, so both measure from the same moment; a
        // step in between would shift one of them.
        waiter->startRoutine(waiter->wait(c.delay + c.duration));
        // More than the longest case needs, which is 72 frames, so a late finish is still recorded
        // and reported with its frame.
        for (int i = 0; i < 150; ++i) w.step(c.dt);
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " duration " << c.duration << " from frame "
                                        << c.startFrame << " dt " << c.dt);
        EXPECT_EQ(done, c.frame);
        EXPECT_EQ(waiter->resumed, c.frame);
    }
}

struct Spawner : Component {
    int64_t at = -1;
    // Creates the tween from inside a running frame, only on the frame stored in at, so one tween
    // results.
    void update() override {
        if (world().time().frameCount == at) world().tweens().moveX(&gameObject(), 1, 0.5f).setEase(Ease::Linear);
    }
};

TEST_F(TweenTest, CreatedDuringAFrameAdvancesFromTheNextFrame) {
    auto* s = obj->addComponent<Spawner>();
    s->at = 5;
    frames(5);
    EXPECT_EQ(x(), 0);  // created in phase 5 of frame 5; phase 7 of frame 5 left it alone
    frames(1);
    // One step of a linear 0.5 s tween, 1 of 30. Had the tween also advanced on the frame that
    // created it, x would be 1/15.
    EXPECT_NEAR(x(), 1.0f / 30, 1e-5f);
}

// ---- composition on one property -------------------------------------------------------------------

TEST_F(TweenTest, LastCreatedWinsEachFrame) {
    tweens.moveX(obj, 10, 1.0f).setEase(Ease::Linear);
    tweens.moveX(obj, -10, 0.5f).setEase(Ease::Linear);
    world.step(kDt);
    // The second read its start after the first wrote this frame, then wrote over it.
    const float bStart = 10.0f / 60;
    EXPECT_NEAR(x(), bStart + (-10 - bStart) / 30, 1e-4f);
    frames(29);
    // On this frame the first tween also wrote 5, which the second one covered with its exact end.
    EXPECT_EQ(x(), -10);  // the short one is done...
    frames(1);
    // The first tween kept its own progress while it was covered, so x jumps to 10 * 31 / 60 and
    // does not resume from -10.
    EXPECT_NEAR(x(), 10.0f * 31 / 60, 1e-3f);  // ...and the long one writes on alone
    frames(29);
    EXPECT_EQ(x(), 10);
}

TEST_F(TweenTest, RestartedFadeContinuesFromTheCurrentAlpha) {
    auto* sr = obj->addComponent<SpriteRenderer>();
    sr->color.a = 1;
    // Two seconds are 120 frames, so after 60 frames the alpha is half way, at 0.5.
    tweens.fade(sr, 0, 2).setEase(Ease::Linear);
    frames(60);
    EXPECT_NEAR(sr->color.a, 0.5f, 1e-3f);
    tweens.fade(sr, 0, 2).setEase(Ease::Linear);  // a second contact starts another fade
    frames(60);
    // The new one started from 0.5 - 1/120 and is half way; the old one is done but loses anyway.
    const float s = 0.5f - 1.0f / 120;
    // After 60 more frames the old fade has reached 0, but the newer one writes after it, leaving
    // about 0.246.
    EXPECT_NEAR(sr->color.a, s * 0.5f, 1e-3f);
    frames(60);
    EXPECT_EQ(sr->color.a, 0);
}

// ---- control by target ------------------------------------------------------------------------------

TEST_F(TweenTest, PauseAndPlayByTarget) {
    bool done = false;
    tweens.moveX(obj, 1, 0.5f).setEase(Ease::Linear).onComplete([&] { done = true; });
    frames(15);
    // The result is the number of tweens affected, here the single move on this object.
    EXPECT_EQ(tweens.pause(obj), 1);
    const float held = x();
    frames(60);
    EXPECT_EQ(x(), held);
    EXPECT_TRUE(tweens.isTweening(obj));
    // With the second argument true only playing tweens count. The paused one still exists, as the
    // check before shows.
    EXPECT_FALSE(tweens.isTweening(obj, true));
    EXPECT_EQ(tweens.play(obj), 1);
    // 15 frames before the pause plus 14 now make 29, one short of the end.
    frames(14);
    EXPECT_FALSE(done);
    frames(1);  // the paused second is not counted
    EXPECT_TRUE(done);
    EXPECT_EQ(x(), 1);
}

TEST_F(TweenTest, PausedDelayDoesNotRunOut) {
    Tween t = tweens.moveX(obj, 1, 0.1f).setDelay(0.1f);
    // Paused while still in its delay. The following 60 frames would be enough for delay and
    // duration together, so any movement shows that the delay kept counting.
    t.pause();
    frames(60);
    EXPECT_EQ(x(), 0);
    t.play();
    // Six frames use up the delay from its beginning, and the next six run the 0.1 s tween.
    frames(6);
    EXPECT_NEAR(x(), 0, 1e-5f);
    frames(6);
    EXPECT_EQ(x(), 1);
}

TEST_F(TweenTest, KillByTargetEndsWithoutCompletion) {
    GameObject* other = world.createObject("other");
    int completions = 0;
    tweens.moveX(obj, 1, 0.5f).onComplete([&] { ++completions; });
    tweens.scale(obj, 2.0f, 0.5f).onComplete([&] { ++completions; });
    tweens.moveX(other, 1, 0.5f).onComplete([&] { ++completions; });
    frames(10);
    const float held = x();
    // Both tweens on the object count, the move and the scale, and they are gone at once without
    // another step.
    EXPECT_EQ(tweens.kill(obj), 2);
    EXPECT_FALSE(tweens.isTweening(obj));
    EXPECT_TRUE(tweens.isTweening(other));
    EXPECT_EQ(tweens.activeCount(), 1u);
    frames(30);
    EXPECT_EQ(x(), held);
    EXPECT_EQ(completions, 1);  // only the other object's
    EXPECT_EQ(other->transform().position().x, 1);
}

TEST_F(TweenTest, TargetScopesSelectTransformOrComponentTweens) {
    // Two renderers of the same type on one object show that selection goes by the component
    // itself, not by its type.
    auto* sr = obj->addComponent<SpriteRenderer>();
    auto* sr2 = obj->addComponent<SpriteRenderer>();
    tweens.moveX(obj, 1, 1);
    tweens.fade(sr, 0, 1);
    tweens.fade(sr2, 0, 1);

    EXPECT_EQ(tweens.pause(sr), 1);  // just that renderer's fade
    frames(30);
    EXPECT_EQ(sr->color.a, 1);
    EXPECT_LT(sr2->color.a, 1);
    EXPECT_GT(x(), 0);

    EXPECT_EQ(tweens.kill(obj->transform()), 1);  // the move only
    EXPECT_TRUE(tweens.isTweening(sr2));
    EXPECT_FALSE(tweens.isTweening(obj->transform()));
    // Passing the object covers its component tweens too: the paused fade on sr and the running
    // one on sr2.
    EXPECT_EQ(tweens.kill(obj), 2);  // everything left on the object, paused or not
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    int completions = 0;
    tweens.moveX(obj, 4, 1).onComplete([&] { ++completions; });
    frames(10);
    // The second argument completes the tween before removing it. The end value and the callback
    // arrive inside this call, without a step.
    EXPECT_EQ(tweens.kill(obj, true), 1);
    EXPECT_EQ(x(), 4);
    EXPECT_EQ(completions, 1);
    frames(60);
    EXPECT_EQ(completions, 1);

    // Still in its delay: reads its start, lands on the end.
    obj->transform().setLocalScale({1, 1, 1});
    // Three yoyo runs go 1 to 3, 3 to 1 and 1 to 3, so completing early must land on 3 and not on
    // the start.
    Tween t = tweens.scaleY(obj, 3, 1).setDelay(5).setLoops(3, LoopType::Yoyo).onComplete([&] { ++completions; });
    frames(2);
    t.complete();
    EXPECT_EQ(obj->transform().localScale(), (Vec3{1, 3, 1}));  // odd run count ends at the end
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(t.isActive());
}

TEST_F(TweenTest, HandleOfAFinishedTweenDoesNotReachItsSlotsNextTween) {
    // 0.1 s is 6 frames, so after 10 frames this tween is finished and its handle is stale.
    Tween a = tweens.moveX(obj, 1, 0.1f);
    frames(10);
    EXPECT_FALSE(a.isActive());
    Tween b = tweens.moveY(obj, 1, 0.5f);  // reuses the freed slot
    a.kill();
    // If the stale handle reached the new tween, b would be endless, delayed and paused. The
    // checks that follow would show it.
    a.setLoops(-1).setDelay(3).pause();
    EXPECT_TRUE(b.isActive());
    EXPECT_TRUE(b.isPlaying());
    frames(30);
    EXPECT_EQ(obj->transform().position().y, 1);
    Tween none;
    none.setEase(Ease::Linear).kill(true);  // a default handle does nothing
    EXPECT_FALSE(none);
}

// ---- target loss ------------------------------------------------------------------------------------

TEST_F(TweenTest, DestroyedTargetEndsSilently) {
    auto* sr = obj->addComponent<SpriteRenderer>();
    int completions = 0, updates = 0;
    tweens.moveX(obj, 1, 0.5f).onComplete([&] { ++completions; });
    tweens.fade(sr, 0, 0.5f).onComplete([&] { ++completions; }).onUpdate([&] { ++updates; });
    float counter = 0;
    // This tween writes only a local variable, so nothing but the loss of its target sr can end
    // it.
    tweens
        .to(
            sr, [&] { return counter; }, [&](float v) { counter = v; }, 1, 0.5f)
        .onComplete([&] { ++completions; });
    frames(10);
    world.destroy(obj);
    frames(1);  // still alive during this frame's phase 7, gone at its end
    // Taken after the frame in which the object goes away, since the tweens may still update once
    // during that frame.
    const int updatesAtDeath = updates;
    frames(40);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(updates, updatesAtDeath);
    EXPECT_EQ(tweens.activeCount(), 0u);
    // The dead object's slot is reused by a new object; the old tweens must not reach it.
    GameObject* fresh = world.createObject("fresh");
    EXPECT_FALSE(tweens.isTweening(fresh));
}

// Losing one component ends only the tweens bound to it. The move is bound to the transform and
// runs to completion.
TEST_F(TweenTest, RemovedComponentEndsItsTweensOnly) {
    auto* sr = obj->addComponent<SpriteRenderer>();
    bool fadeDone = false, moveDone = false;
    tweens.fade(sr, 0, 0.5f).onComplete([&] { fadeDone = true; });
    tweens.moveX(obj, 1, 0.5f).onComplete([&] { moveDone = true; });
    frames(5);
    world.destroy(sr);
    frames(40);
    EXPECT_FALSE(fadeDone);
    EXPECT_TRUE(moveDone);
    EXPECT_EQ(x(), 1);
}

// ---- real time ----------------------------------------------------------------------------------------

TEST_F(TweenTest, RealTimeTweensRunWhileTimeIsFrozen) {
    GameObject* other = world.createObject("other");
    world.time().timeScale = 0;
    int64_t realDone = -1;
    // Passing true to setUpdate makes the tween follow real time. Delay and duration together are
    // 6 + 30 = 36 frames even with the time scale at 0.
    tweens.moveX(obj, 1, 0.5f).setUpdate(true).setDelay(0.1f).onComplete([&] { realDone = world.time().frameCount; });
    // The comparison tween follows scaled time and so stays at 0 while the scale is 0.
    tweens.moveX(other, 1, 0.5f);
    frames(60);
    EXPECT_EQ(realDone, 36);
    EXPECT_EQ(x(), 1);
    EXPECT_EQ(other->transform().position().x, 0);
    world.time().timeScale = 2;
    // At time scale 2 each step counts double, so 0.5 s pass in 15 frames.
    frames(15);
    EXPECT_EQ(other->transform().position().x, 1);
}

// ---- callbacks that change the tween set -------------------------------------------------------------

TEST_F(TweenTest, CompletionMayChainKillAndComplete) {
    GameObject* other = world.createObject("other");
    int64_t chainedStart = -1;
    int otherCompletions = 0;
    // Declared before it is assigned so the callback can capture it by reference; by the time the
    // callback runs it holds the handle.
    Tween first;
    first = tweens.moveX(obj, 1, 0.5f).onComplete([&] {
        first.kill();      // killing the completing tween is harmless
        // Has to come before the chained move. Placed after it, this call would remove the new
        // tween as well.
        tweens.kill(obj);  // so is killing by its target
        chainedStart = world.time().frameCount;
        tweens.moveY(obj, 2, 0.5f);  // and chaining the next move
        tweens.kill(other, true);    // completing another one from inside
    });
    // Lasts 10 s, so the only way it can complete by frame 30 is the kill with completion made
    // inside the first callback.
    tweens.moveX(other, 5, 10).onComplete([&] { ++otherCompletions; });
    frames(30);
    EXPECT_EQ(chainedStart, 30);
    EXPECT_EQ(otherCompletions, 1);
    EXPECT_EQ(other->transform().position().x, 5);
    EXPECT_EQ(obj->transform().position().y, 0);  // the chained tween waits for frame 31
    EXPECT_TRUE(tweens.isTweening(obj));
    frames(30);
    EXPECT_EQ(obj->transform().position(), (Vec3{1, 2, 0}));
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, KilledInItsStepCallbackNeverCompletes) {
    bool completed = false;
    int steps = 0;
    Tween t;
    t = tweens.moveX(obj, 1, 0.1f)
            .setLoops(5)
            .onStepComplete([&] {
                // Kills the tween on the second of five runs. The 60 frames that follow would be
                // enough for the remaining 18, so a wrongly surviving tween would reach
                // completion.
                if (++steps == 2) t.kill();
            })
            .onComplete([&] { completed = true; });
    frames(60);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, ManyTweensCreatedInCallbacksAllRun) {
    // Growth of the tween table from inside a callback must not disturb the running pass.
    int completions = 0;
    // Forty targets, so a single callback adds many tweens at once while the pass over the tweens
    // is under way.
    std::vector<GameObject*> objs;
    for (int i = 0; i < 40; ++i) objs.push_back(world.createObject("o" + std::to_string(i)));
    tweens.moveX(obj, 1, 0.1f).onComplete([&] {
        for (auto* o : objs) tweens.moveX(o, 2, 0.1f).onComplete([&] { ++completions; });
    });
    // 6 frames for the first tween and 6 for the ones it creates, so 20 leaves a margin.
    frames(20);
    EXPECT_EQ(completions, 40);
    for (auto* o : objs) EXPECT_EQ(o->transform().position().x, 2);
}

// ---- bad input ------------------------------------------------------------------------------------

TEST_F(TweenTest, BadInputIsLoggedNotFatal) {
    // The calls below log errors on purpose. This only silences stderr; the messages must still
    // reach the trace, which logged() reads.
    setLogToStderr(false);
    // The cast selects the overload, since a bare nullptr would fit several component types. Each
    // rejected call returns a handle that tests false.
    EXPECT_FALSE(tweens.fade(static_cast<SpriteRenderer*>(nullptr), 0, 1));
    EXPECT_TRUE(logged("fade: no target component"));
    EXPECT_FALSE(tweens.fillAmount(nullptr, 1, 1));
    EXPECT_FALSE(tweens.anchorPos(nullptr, {0, 0}, 1));
    EXPECT_FALSE(tweens.move(static_cast<GameObject*>(nullptr), {1, 1, 0}, 1));
    EXPECT_TRUE(logged("move: the target object does not exist"));
    // The getter is missing while the target and setter are valid, so this call is refused for
    // that reason alone.
    EXPECT_FALSE(tweens.to(
        obj, nullptr, [](float) {}, 1, 1));
    EXPECT_FALSE(tweens.move(obj, {NAN, 0, 0}, 1));
    EXPECT_TRUE(logged("not a finite number"));

    GameObject* gone = world.createObject("gone");
    // Taken while the object exists. Destruction takes effect at the end of the frame, so one step
    // is needed before the reference points to nothing.
    const ObjectRef ref = gone->ref();
    world.destroy(gone);
    frames(1);
    EXPECT_FALSE(tweens.scale(ref, 2.0f, 1));

    // A negative duration is taken as 0: lands on the next frame.
    bool done = false;
    // Unlike the cases above, this is corrected and not refused: the handle is valid, the tween
    // completes and the problem is logged.
    EXPECT_TRUE(tweens.moveX(obj, 3, -1).onComplete([&] { done = true; }));
    EXPECT_TRUE(logged("invalid duration"));
    frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(x(), 3);

    // Zero duration with endless loops still finishes instead of spinning.
    done = false;
    // A run of zero length would fit into a frame any number of times, so the endless loop count
    // must not be followed literally here.
    tweens.moveX(obj, 4, 0).setLoops(-1).onComplete([&] { done = true; });
    frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(tweens.activeCount(), 0u);
    // Restores output for the tests that follow. The checks above are EXPECTs, which do not leave
    // the function on failure, so a failed one does not skip this line.
    setLogToStderr(true);
}

}  // namespace
