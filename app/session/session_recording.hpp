#pragma once
// A played session written down as a scenario script (docs/scenario-format.md): how it was
// launched, then what the player did, each at the frame of the fixed step on which the game saw
// it, and at the end what the session ended on. Replayed headless, the script feeds the same
// input on the same frames, so the run reaches the same end.
//
// Events come in frame order. A pointer or key step takes one frame of the replay; the frames
// between two of them become waits. App lifecycle messages and notes take none: they land
// between two frames, as the device sent them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace app {

class SessionRecording {
public:
    enum class Pointer { Press, Move, Release };

    // `scene`: the first scene of every launch; `launch`: the script's "launch" object.
    SessionRecording(std::string scene, nlohmann::json launch);

    // The pointer went down, moved while down, or went up at a world point, as frame `frame`
    // (1 = the first frame of the run) saw it.
    void pointer(int64_t frame, Pointer what, engine::Vec2 world);
    // The back key, seen by frame `frame`.
    void backKey(int64_t frame);
    // "pause", "resume", "focus" or "blur", sent before frame `beforeFrame`.
    void app(int64_t beforeFrame, const std::string& event);
    // A note for the reader (what the player closed, say), kept in the replay's trace.
    void note(int64_t beforeFrame, const std::string& message);
    // A new launch on the same data, before frame `beforeFrame`.
    void relaunch(int64_t beforeFrame);

    // The whole script: the steps so far, a wait to the run's last frame `frames`, then `expects`
    // (the checks of what the session ended on).
    nlohmann::json finish(int64_t frames, const std::vector<nlohmann::json>& expects) const;
    const std::vector<nlohmann::json>& steps() const { return steps_; }
    // Frames the steps so far take in the replay.
    int64_t framesCovered() const { return covered_; }

    // The script as a tester reads and trims it: the top-level fields one to a line, each step on
    // a line of its own.
    static std::string format(const nlohmann::json& script);
    // A world coordinate written with the fewest digits that read back as the same float.
    static nlohmann::json coordinate(float v);

private:
    void waitUntilBefore(int64_t frame);
    void framed(int64_t frame, nlohmann::json step);

    std::string scene_;
    nlohmann::json launch_;
    std::vector<nlohmann::json> steps_;
    int64_t covered_ = 0;  // frames the steps take so far
};

}  // namespace app
