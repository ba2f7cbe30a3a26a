/*
 * Turns a session's input events into script steps whose replay lands them on the frames they came
 * from. Everything hangs on covered_, the number of frames the steps so far take:
 * waitUntilBefore() fills the gap up to an event, and framed() then adds a step that uses up a
 * frame itself. Events must arrive in frame order, since a wait can only move forward. finish()
 * assembles the script and format() lays it out as text.
 */
#include "session/session_recording.hpp"

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <system_error>

namespace app {

using nlohmann::json;

SessionRecording::SessionRecording(std::string scene, json launch)
    : scene_(std::move(scene)), launch_(launch.is_object() ? std::move(launch) : json::object()) {}

json SessionRecording::coordinate(float v) {
    char buf[32];
    // to_chars writes no terminating zero, and strtod needs one, so it is added by hand. Thus 0.1f
    // becomes 0.1, where a plain cast to double would print 0.10000000149011612.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    if (r.ec != std::errc()) return static_cast<double>(v);
    *r.ptr = 0;
    // The shortest text of the float, read as a double: printed as that text, read back as the
    // same float.
    return std::strtod(buf, nullptr);
}

// Leaves covered_ at frame - 1, so the next step runs on `frame`. With 4 frames covered and an
// event on frame 10, it adds a wait of 5. A gap of zero or less adds nothing.
void SessionRecording::waitUntilBefore(int64_t frame) {
    const int64_t gap = frame - 1 - covered_;
    if (gap <= 0) return;
    steps_.push_back({{"do", "wait"}, {"frames", gap}});
    covered_ += gap;
}

void SessionRecording::framed(int64_t frame, json step) {
    // Two steps seen on one frame cannot both have it: the second takes the next.
    waitUntilBefore(frame);
    steps_.push_back(std::move(step));
    ++covered_;
}

void SessionRecording::pointer(int64_t frame, Pointer what, engine::Vec2 world) {
    // Indexed by the enum's value, so the order must match Pointer.
    static constexpr const char* kNames[] = {"press", "move", "release"};
    framed(frame, {{"do", kNames[static_cast<int>(what)]}, {"at", {coordinate(world.x), coordinate(world.y)}}});
}

void SessionRecording::backKey(int64_t frame) { framed(frame, {{"do", "key"}, {"key", "back"}}); }

void SessionRecording::app(int64_t beforeFrame, const std::string& event) {
    waitUntilBefore(beforeFrame);
    steps_.push_back({{"do", "app"}, {"event", event}});
}

void SessionRecording::note(int64_t beforeFrame, const std::string& message) {
    waitUntilBefore(beforeFrame);
    steps_.push_back({{"do", "log"}, {"message", message}});
}

void SessionRecording::relaunch(int64_t beforeFrame) {
    waitUntilBefore(beforeFrame);
    steps_.push_back({{"do", "relaunch"}});
}

// Works on a copy of the steps, so the recording can go on afterwards.
json SessionRecording::finish(int64_t frames, const std::vector<json>& expects) const {
    json steps = steps_;
    if (frames > covered_) steps.push_back({{"do", "wait"}, {"frames", frames - covered_}});
    for (const json& e : expects) steps.push_back(e);
    json script = json::object();
    script["description"] = "a recorded session: " + std::to_string(frames) + " frames";
    script["scene"] = scene_;
    script["launch"] = launch_;
    script["steps"] = std::move(steps);
    return script;
}

namespace {
// A step with its "do" first, as a person writes one.
std::string stepLine(const json& step) {
    if (!step.is_object() || !step.contains("do")) return step.dump();
    // json keeps its keys sorted, which would put "at" before "do"; writing "do" by hand and
    // skipping it in the loop avoids that.
    std::string out = "{\"do\":" + step["do"].dump();
    for (auto it = step.begin(); it != step.end(); ++it)
        if (it.key() != "do") out += "," + json(it.key()).dump() + ":" + it.value().dump();
    return out + "}";
}
}  // namespace

std::string SessionRecording::format(const json& script) {
    std::ostringstream out;
    out << "{\n";
    bool first = true;
    for (auto it = script.begin(); it != script.end(); ++it) {
        if (!first) out << ",\n";
        first = false;
        out << "  " << json(it.key()).dump() << ": ";
        if (it.key() == "steps" && it.value().is_array()) {
            out << "[";
            const json& steps = it.value();
            for (size_t i = 0; i < steps.size(); ++i) out << (i ? ",\n    " : "\n    ") << stepLine(steps[i]);
            out << (steps.empty() ? "]" : "\n  ]");
        } else {
            out << it.value().dump();
        }
    }
    out << "\n}\n";
    return out.str();
}

}  // namespace app
