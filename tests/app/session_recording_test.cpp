// A session written down as a script: the steps each input becomes, at its frame, and a replay
// of the script feeding the world on exactly those frames.
#include "session/session_recording.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scenario/scenario.hpp"

namespace {

using app::SessionRecording;
using nlohmann::json;
using P = SessionRecording::Pointer;

// One row of the table: `play` feeds a fresh recording, and `frames` is the length of the session,
// which decides the wait after the last input.
struct Case {
    const char* name;
    std::function<void(SessionRecording&)> play;
    int64_t frames;
    const char* steps;  // the expected steps, as JSON
};

class RecordedSteps : public ::testing::TestWithParam<Case> {};

TEST_P(RecordedSteps, EachInputBecomesItsStepAtItsFrame) {
    const Case& c = GetParam();
    SessionRecording rec("Sample", json::object());
    c.play(rec);
    const json script = rec.finish(c.frames, {});
    // The comparison is by value: an integer 1 in the expected text equals a coordinate stored as
    // 1.0, and the order of keys does not count.
    EXPECT_EQ(script["steps"], json::parse(c.steps)) << c.name << "\n" << script["steps"].dump();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RecordedSteps,
    ::testing::Values(Case{"a drag: the frames before the press are waited, each later input takes its own frame",
                           [](SessionRecording& r) {
                               // The inputs take frames 5, 6 and 7. Frames 1 to 4 become the first
                               // wait, and a session of 10 frames leaves 10 - 7 = 3 for the last
                               // one.
                               r.pointer(5, P::Press, {1, 2});
                               r.pointer(6, P::Move, {1.5f, 2});
                               r.pointer(7, P::Release, {1.5f, 2});
                           },
                           10,
                           R"j([{"do":"wait","frames":4},{"do":"press","at":[1,2]},{"do":"move","at":[1.5,2]},
                 {"do":"release","at":[1.5,2]},{"do":"wait","frames":3}])j"},
                      Case{"an input on the first frame needs no wait; a session that ends on it none after",
                           [](SessionRecording& r) {
                               // Frames count from 1, so there are 1 - 1 = 0 frames before this
                               // press and 0 after it, and a wait of zero frames is not written.
                               r.pointer(1, P::Press, {0, 0});
                           },
                           1, R"j([{"do":"press","at":[0,0]}])j"},
                      Case{"the back key is a key step on its frame", [](SessionRecording& r) { r.backKey(3); }, 4,
                           R"j([{"do":"wait","frames":2},{"do":"key","key":"back"},{"do":"wait","frames":1}])j"},
                      Case{"a key on the frame of a release takes the next frame",
                           [](SessionRecording& r) {
                               // The release takes frame 3, which pushes the key to frame 4. The
                               // wait before the press on frame 9 is then 9 - 4 - 1 = 4 rather
                               // than 5, so the delay does not carry over to later inputs.
                               r.pointer(3, P::Release, {0, 0});
                               r.backKey(3);
                               r.pointer(9, P::Press, {0, 0});
                           },
                           9,
                           R"j([{"do":"wait","frames":2},{"do":"release","at":[0,0]},{"do":"key","key":"back"},
                 {"do":"wait","frames":4},{"do":"press","at":[0,0]}])j"},
                      Case{"lifecycle messages and notes come between frames and take none",
                           [](SessionRecording& r) {
                               // Between the press on frame 2 and the release on frame 6 lie 3
                               // frames, waited before the blur, the pause and the note are
                               // written. The resume comes ahead of frame 7 and uses up no frame,
                               // so frames 7 and 8 are both left for the final wait.
                               r.pointer(2, P::Press, {0, 0});
                               r.app(6, "blur");
                               r.app(6, "pause");
                               r.note(6, "the player closed the Interstitial ad (AdMob)");
                               r.pointer(6, P::Release, {0, 0});
                               r.app(7, "resume");
                           },
                           8,
                           R"j([{"do":"wait","frames":1},{"do":"press","at":[0,0]},{"do":"wait","frames":3},
                 {"do":"app","event":"blur"},{"do":"app","event":"pause"},
                 {"do":"log","message":"the player closed the Interstitial ad (AdMob)"},
                 {"do":"release","at":[0,0]},{"do":"app","event":"resume"},{"do":"wait","frames":2}])j"},
                      Case{"a relaunch between two frames",
                           [](SessionRecording& r) {
                               // The relaunch comes after the wait for frames 1 to 3 and takes no
                               // frame itself, so the press still lands on frame 4.
                               r.relaunch(4);
                               r.pointer(4, P::Press, {0, 0});
                           },
                           4, R"j([{"do":"wait","frames":3},{"do":"relaunch"},{"do":"press","at":[0,0]}])j"}),
    [](const ::testing::TestParamInfo<Case>& i) { return "Case" + std::to_string(i.index); });

TEST(RecordedScript, CarriesTheSceneTheLaunchAndTheEndChecksAfterTheLastWait) {
    SessionRecording rec("ToiletClean", {{"sandbox", "default"}, {"seed", 7}});
    rec.pointer(2, P::Press, {0, 0});
    const json end = {{"do", "expect"}, {"scene", "ToiletClean"}};
    const json script = rec.finish(5, {end});
    EXPECT_EQ(script["scene"], "ToiletClean");
    EXPECT_EQ(script["launch"]["seed"], 7);
    EXPECT_EQ(script["launch"]["sandbox"], "default");
    // A wait of 1, the press on frame 2, a wait of 5 - 2 = 3, then the end check, which must see
    // the world after the whole session has passed.
    ASSERT_EQ(script["steps"].size(), 4u);
    EXPECT_EQ(script["steps"][2], json({{"do", "wait"}, {"frames", 3}}));
    EXPECT_EQ(script["steps"][3], end);
}

TEST(RecordedScript, CoordinatesReadBackAsTheSameFloatInTheFewestDigits) {
    for (float v : {0.1f, -2.4916667f, 3.0f, 1e-7f, -4.5f, 7.123456f}) {
        const json j = SessionRecording::coordinate(v);
        const std::string text = j.dump();
        EXPECT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), v) << text;
        // Ten characters just hold the longest sample, -2.4916667. Writing 0.1f with the digits of
        // a double, 0.10000000149011612, would break the limit.
        EXPECT_LE(text.size(), 10u) << text;
    }
    EXPECT_EQ(SessionRecording::coordinate(0.1f).dump(), "0.1");
}

TEST(RecordedScript, IsWrittenOneStepALineAndReadsBackAsTheSameScript) {
    SessionRecording rec("Sample", {{"seed", 1}});
    rec.pointer(3, P::Press, {-2.5f, -4});
    rec.pointer(4, P::Move, {-1, -2});
    rec.pointer(5, P::Release, {-1, -2});
    const json script = rec.finish(8, {{{"do", "expect"}, {"scene", "Sample"}}});
    const std::string text = SessionRecording::format(script);
    EXPECT_EQ(json::parse(text), script);
    // One step a line, so a tester deletes a step by deleting its line.
    EXPECT_NE(text.find("\n    {\"do\":\"press\",\"at\":[-2.5,-4.0]},\n"), std::string::npos) << text;
    // The scenario parser has to accept the text as well, since a recording is meant to be played
    // and not only read as JSON.
    const engine::ScenarioScript parsed = engine::ScenarioScript::parseText(text, "recording.json");
    EXPECT_EQ(parsed.scene, "Sample");
    EXPECT_EQ(parsed.launch["seed"], 1);
    EXPECT_EQ(parsed.steps.size(), script["steps"].size());
}

// Played by the runner, every recorded input starts on the frame before the one that saw it, and
// the replay lasts as many frames as the session.
TEST(RecordedScript, ReplaysEachInputOnItsFrame) {
    SessionRecording rec("", json::object());
    // Frames 4 and 5, and 30 and 31, are neighbours with no wait between them; the other gaps need
    // one.
    const std::vector<int64_t> frames = {4, 5, 9, 30, 31};
    rec.pointer(frames[0], P::Press, {0, 0});
    rec.pointer(frames[1], P::Move, {1, 1});
    rec.pointer(frames[2], P::Release, {1, 1});
    rec.backKey(frames[3]);
    rec.pointer(frames[4], P::Press, {2, 2});
    json script = rec.finish(40, {});
    // This recording was given an empty scene name, so the key is taken out before the script is
    // parsed.
    script.erase("scene");
    engine::ScenarioOptions o;
    o.world.temporaryStore = true;
    engine::ScenarioRunner runner(o);
    const engine::ScenarioResult r = runner.run(engine::ScenarioScript::parse(script));
    ASSERT_TRUE(r.ok) << r.error;
    // Waits of 3, 3, 20 and 9 frames plus five inputs of one frame each make 40.
    EXPECT_EQ(r.frames, 40);
    std::vector<int64_t> seen;
    // The trace stamps a step with the frame before the one that sees its input, so 1 is added to
    // compare it with the recorded frame. Waits are left out because they are not inputs.
    for (const auto& e : runner.trace())
        if (e.kind == "step" && e.details["do"] != "wait") seen.push_back(e.frame + 1);
    EXPECT_EQ(seen, frames);
}

}  // namespace
