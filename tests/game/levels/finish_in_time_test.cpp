// A level finished in its last moments is a finish: the moment the player's last needed action
// lands, the session clock stands still, so the celebrations, flights and delays after it can
// never run it out. Each level plays its own walkthrough (and the fan level also its work in the
// other order) with the clock set to reach zero a fifth of a second or two seconds after that
// moment; the time-out review must never show.
//
// The moment is found, not assumed: for a last step that is a drag (a layer rubbed clean) it is the
// earliest frame at which the player could lift the finger and still see the level complete;
// for a tap it is the end of the tap. The harness steps at a fixed rate, so every run of a level
// is frame for frame the same and the clock can be set to the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/scenario/scenario.hpp"
#include "game/flow/scene_control.hpp"
#include "level_run.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

// Longer than any level's way from its last action to the complete panel.
constexpr double kCompletionWait = 10;
// How far the clock may run on after the landing frame: the frame that reacts to it.
constexpr float kHaltSlack = 1.5f / 60;

// Looks at the session every frame: the clock as it stood, and whether the time-out review was up.
class SessionWatch : public engine::Component {
public:
    SceneControl* control = nullptr;
    std::vector<float> clock;  // one entry per frame since the watch was added
    bool reviewSeen = false;

    void update() override {
        clock.push_back(control->timeToDisplay);
        engine::GameObject* review = world().findById("ui/timeReview");
        reviewSeen = reviewSeen || (review && review->activeInHierarchy());
    }
    float lowest() const {
        return clock.empty() ? std::numeric_limits<float>::infinity() : *std::min_element(clock.begin(), clock.end());
    }
};

SessionWatch& watch(LevelRun& run) {
    auto* w = run.world().createObject("sessionWatch")->addComponent<SessionWatch>();
    w->control = &run.control();
    return *w;
}

bool isInput(const std::string& op) {
    return op == "press" || op == "move" || op == "release" || op == "tap" || op == "drag";
}

// A play around its last input step: what comes before it, and the step.
struct Split {
    json before = json::array();
    json last;
};
Split splitAtLastInput(const json& steps) {
    size_t last = steps.size();
    for (size_t i = 0; i < steps.size(); ++i)
        if (isInput(steps[i].value("do", ""))) last = i;
    Split s;
    if (last == steps.size()) {
        ADD_FAILURE() << "the script has no input step";
        return s;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i < last) s.before.push_back(steps[i]);
        if (i == last) s.last = steps[i];
    }
    return s;
}

// One way through a level: its walkthrough, or the same work in another order.
struct Play {
    std::string name;
    std::string scene;
    json steps;
};

Play walkthroughOf(const std::string& scene) {
    json steps = json::array();
    for (const auto& st : level_test::walkthrough(scene).steps) steps.push_back(st.json);
    return {scene, scene, steps};
}

// The fan cleaned first and its blades taken off last: the third blade's tap is the last action.
Play fanBladesLast() {
    const json blades = level_test::walkthroughUntil("FanClean", "Step 2");
    const json rest = level_test::walkthroughFrom("FanClean", "Step 2");
    json steps = json::array();
    size_t i = 0;
    for (; i < rest.size() && rest[i].value("active", "") != "@ui/lvlComp"; ++i) steps.push_back(rest[i]);
    for (const auto& st : blades) steps.push_back(st);
    for (; i < rest.size(); ++i) steps.push_back(rest[i]);
    return {"FanCleanBladesLast", "FanClean", steps};
}

const std::vector<Play>& plays() {
    static const std::vector<Play> all = [] {
        level_test::registerAll();  // the steps the scripts use
        std::vector<Play> out;
        for (const std::string& scene : level_test::shippedLevels()) out.push_back(walkthroughOf(scene));
        out.push_back(fanBladesLast());
        return out;
    }();
    return all;
}

int64_t dragMoves(const json& step) {
    return std::max<int64_t>(1, std::llround(step.value("seconds", 0.5) / engine::ScenarioOptions{}.frameSeconds));
}

// The drag `step` as the runner plays it (its targets resolved now, the finger moved at even speed
// along the path, one move a frame) up to its `moves`th move, where the finger then stays down.
json dragHeldAfter(LevelRun& run, const json& step, int64_t moves) {
    const engine::StepArgs args(step, run.scene() + ".json", 0);
    std::vector<engine::Vec2> path{run.runner().resolveWorld(args.target("from"))};
    if (args.has("via"))
        for (const auto& v : args.targets("via")) path.push_back(run.runner().resolveWorld(v));
    path.push_back(run.runner().resolveWorld(args.target("to")));
    std::vector<float> along{0};
    for (size_t i = 1; i < path.size(); ++i) along.push_back(along.back() + engine::distance(path[i - 1], path[i]));
    const int64_t all = dragMoves(step);
    json steps = json::array({{{"do", "press"}, {"at", {path[0].x, path[0].y}}}});
    for (int64_t k = 1; k <= moves; ++k) {
        const float d = along.back() * static_cast<float>(k) / static_cast<float>(all);
        engine::Vec2 p = path.back();
        for (size_t i = 1; i < path.size() && k < all; ++i) {
            if (d > along[i] && i + 1 < path.size()) continue;
            const float seg = along[i] - along[i - 1];
            p = path[i - 1] +
                (path[i] - path[i - 1]) * (seg > 0 ? std::clamp((d - along[i - 1]) / seg, 0.0f, 1.0f) : 1.0f);
            break;
        }
        steps.push_back({{"do", "move"}, {"at", {p.x, p.y}}});
    }
    return steps;
}

// Where the player's last needed action lands: the frames from the start of the watch, and the
// seconds the clock has counted down by then.
struct Landing {
    size_t frame = 0;
    float clockSpent = 0;
    bool found = false;
};

// Plays the level up to its last step, then that step: a drag up to its `moves`th move with the
// finger kept down there (`moves` < 0: the whole step, as the walkthrough plays it). Tells whether
// the level then completes with no more input, and where it stood at the end of what was played.
bool completesAfter(const Play& play, const Split& split, int64_t moves, Landing* landing) {
    LevelRun run(play.scene);
    const float start = run.timeLeft();
    SessionWatch& w = watch(run);
    run.play(split.before);
    run.play(moves < 0 ? json::array({split.last}) : dragHeldAfter(run, split.last, moves));
    if (landing) *landing = {w.clock.size(), start - (w.clock.empty() ? start : w.clock.back()), true};
    for (int i = 0; i < kCompletionWait * 60 && !run.completed(); ++i) run.frames(1);
    return run.completed();
}

// A layer rubbed clean lands when it is clean, though the finger goes on rubbing; a tool dropped
// on its spot lands when it is let go; a tap when it is released.
const Landing& landing(const Play& play) {
    static std::map<std::string, Landing> found;
    if (auto it = found.find(play.name); it != found.end()) return it->second;
    const Split split = splitAtLastInput(play.steps);
    Landing at;
    const int64_t all = split.last.value("do", "") == "drag" ? dragMoves(split.last) : 0;
    if (all > 0 && completesAfter(play, split, all, nullptr)) {
        int64_t lo = 0, hi = all;  // held after lo moves: not yet; after hi: completes
        while (hi - lo > 1) {
            const int64_t mid = (lo + hi) / 2;
            (completesAfter(play, split, mid, nullptr) ? hi : lo) = mid;
        }
        at.found = completesAfter(play, split, hi, &at);
    } else {
        at.found = completesAfter(play, split, -1, &at);
    }
    return found.emplace(play.name, at).first->second;
}

struct FinishCase {
    size_t play;        // in plays()
    float secondsLeft;  // on the clock when the last needed action lands
};
void PrintTo(const FinishCase& c, std::ostream* os) {
    *os << plays()[c.play].name << " with " << c.secondsLeft << " s left";
}

class FinishInTime : public ::testing::TestWithParam<FinishCase> {};

TEST_P(FinishInTime, TheClockHaltsWhenTheLastActionLandsAndTheLevelCompletes) {
    const FinishCase& c = GetParam();
    const Play& play = plays()[c.play];
    const Landing& at = landing(play);
    ASSERT_TRUE(at.found) << play.name << ": the last step does not complete the level";
    SCOPED_TRACE(play.name + ": the last needed action lands " + std::to_string(at.clockSpent) + " s into the level");

    // The whole play, as a player who goes on rubbing after the layer is clean.
    LevelRun run(play.scene);
    run.control().timeToDisplay = at.clockSpent + c.secondsLeft;
    SessionWatch& w = watch(run);
    run.play(play.steps);
    run.seconds(8);  // past the end of a time-out review that may have opened

    ASSERT_GT(w.clock.size(), at.frame);
    // The same frames as the runs that found the landing; only the float sums of the countdown
    // differ a little.
    ASSERT_NEAR(w.clock[at.frame - 1], c.secondsLeft, 0.01f) << "the run is not the one measured";
    EXPECT_FALSE(w.reviewSeen);
    EXPECT_GT(w.lowest(), 0);
    EXPECT_GE(run.timeLeft(), c.secondsLeft - kHaltSlack) << "the clock ran on after the last action";
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.levelEvents("Fail"), 0);
    EXPECT_EQ(run.stars(), 2);
}

std::vector<FinishCase> cases() {
    std::vector<FinishCase> out;
    for (size_t i = 0; i < plays().size(); ++i)
        for (float left : {0.2f, 2.0f}) out.push_back({i, left});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, FinishInTime, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FinishCase>& i) {
                             return plays()[i.param.play].name +
                                    (i.param.secondsLeft < 1 ? "_FifthOfASecondLeft" : "_TwoSecondsLeft");
                         });

TEST(FinishInTimeTable, HoldsEveryLevelOfTheBuild) {
    std::set<std::string> table;
    for (const Play& p : plays())
        if (p.name == p.scene) table.insert(p.scene);
    std::set<std::string> build;
    for (const std::string& s : level_test::shippedBuild())
        if (s != "Splash" && s != "MainMenu" && s != "Selection" && s != "Sample") build.insert(s);
    EXPECT_EQ(table, build);
}

}  // namespace
