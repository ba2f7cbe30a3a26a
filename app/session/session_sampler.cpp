/*
 * Compares the world after each frame with what was seen the frame before, and passes the
 * differences to a SessionRecording as steps and notes. afterFrame() drives it: messages from
 * before the frame first, then pointer and back key, then messages sent after it, then ads that
 * went away. That order matters, because the recording takes events only in frame order. The free
 * functions read the store for the script's launch and build the checks that close it.
 */
#include "session/session_sampler.hpp"

#include "clients/sandbox/sandbox.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"

namespace app {

using nlohmann::json;

// Tries each key as an int, then as a float, and takes what is left as a string. A string key
// answers 0 and 1 to the two int reads, and again to the float reads, so it falls through to
// getString().
json storeSnapshot(const engine::KeyValueStore& store) {
    json out = json::object();
    for (const std::string& key : store.keys()) {
        // The type a key holds is the one whose reading is not the default for both defaults.
        const int i0 = store.getInt(key, 0), i1 = store.getInt(key, 1);
        if (i0 == i1) {
            out[key] = i0;
            continue;
        }
        const float f0 = store.getFloat(key, 0), f1 = store.getFloat(key, 1);
        if (f0 == f1) {
            out[key] = SessionRecording::coordinate(f0);
            continue;
        }
        out[key] = store.getString(key);
    }
    return out;
}

json worldStoreSnapshot(engine::World& world) {
    json store = json::object();
    const json prefs = storeSnapshot(world.store()), shared = storeSnapshot(world.sharedPreferences());
    if (!prefs.empty()) store["prefs"] = prefs;
    if (!shared.empty()) store["shared"] = shared;
    return store;
}

// Ads count only when the current sandbox hub belongs to this very world; with no hub, or another
// world's, the result is empty.
Sampler::AdsSeen Sampler::adsOn(engine::World& w) {
    AdsSeen seen;
    auto hub = clients::sandbox::SandboxHub::Current();
    if (!hub || &hub->world() != &w) return seen;
    seen.fullScreen = hub->adScreen().fullScreen();
    for (const auto& b : hub->adScreen().banners())
        if (b.visible && b.loaded && b.expanded) seen.expandedBanners.push_back(b.vendor);
    return seen;
}

// `frame` counts over the run, the trace by the world's own frames, and offset joins the two. With
// frame 105 and a world count of 5 the offset is 100: a message stamped 4 goes before frame 105,
// one stamped 5 before frame 106.
void Sampler::afterFrame(engine::World& w, int64_t frame) {
    // The host's messages carry the world's frame count when they came: those from before this
    // frame went before it, those sent after its logic (a window's events) before the next one.
    const int64_t offset = frame - w.time().frameCount;
    const std::vector<json> fresh = freshLifecycle(w);
    for (const json& e : fresh)
        if (e["frame"].get<int64_t>() + offset < frame) lifecycle(e, e["frame"].get<int64_t>() + offset + 1);
    const engine::Input& in = w.input();
    const engine::Vec2 at = in.pointerWorldPosition();
    if (in.pointerDown()) {
        rec_.pointer(frame, SessionRecording::Pointer::Press, at);
        last_ = at;
    } else if (in.pointerUp()) {
        rec_.pointer(frame, SessionRecording::Pointer::Release, at);
        // A held pointer that stays put writes no step. last_ is set on press and release too, so
        // the first move is measured from the press point.
        last_ = at;
    } else if (in.pointerHeld() && (at.x != last_.x || at.y != last_.y)) {
        rec_.pointer(frame, SessionRecording::Pointer::Move, at);
        last_ = at;
    }
    // If a pointer step already took this frame, the recording gives the key the next one.
    if (in.keyDown(engine::Key::Back)) rec_.backKey(frame);
    for (const json& e : fresh)
        if (e["frame"].get<int64_t>() + offset >= frame) lifecycle(e, frame + 1);
    ads(w, frame + 1);
}

// appSeen_ is the number of "app" entries already handled. With 3 seen and 5 in the trace, the
// walk from the end stops after two, and inserting each at the front restores their order.
std::vector<json> Sampler::freshLifecycle(engine::World& w) {
    const size_t n = w.trace().count("app");
    std::vector<json> fresh;
    if (n <= appSeen_) return fresh;
    const auto& entries = w.trace().entries();
    for (auto it = entries.rbegin(); it != entries.rend() && fresh.size() < n - appSeen_; ++it)
        if (it->kind == "app") {
            json e = it->details;
            e["frame"] = it->frame;
            fresh.insert(fresh.begin(), std::move(e));
        }
    appSeen_ = n;
    return fresh;
}

// One entry may carry both fields, and then gives two steps.
void Sampler::lifecycle(const json& e, int64_t beforeFrame) {
    if (e.contains("pause")) rec_.app(beforeFrame, e["pause"].get<bool>() ? "pause" : "resume");
    if (e.contains("focus")) rec_.app(beforeFrame, e["focus"].get<bool>() ? "focus" : "blur");
}

void Sampler::ads(engine::World& w, int64_t beforeFrame) {
    // An ad counts as closed when the last frame showed one and this frame shows none; its details
    // come from the last frame's view.
    AdsSeen now = adsOn(w);
    if (was_.fullScreen && !now.fullScreen) {
        const auto& ad = *was_.fullScreen;
        std::string m = "the player closed the " + ad.format + " ad (" + ad.vendor + ")";
        if (ad.format == "Rewarded") m += ad.rewardEarned ? ", reward watched" : ", before its reward";
        rec_.note(beforeFrame, m);
    }
    if (now.expandedBanners.size() < was_.expandedBanners.size())
        rec_.note(beforeFrame, "the player collapsed the expanded banner (" + was_.expandedBanners.front() + ")");
    was_ = std::move(now);
}

// A key is checked only if the store holds it, and without an active scene the list stays empty.
std::vector<json> endChecks(engine::World& w) {
    std::vector<json> out;
    const std::string scene = w.scenes().activeSceneName();
    if (!scene.empty()) out.push_back({{"do", "expect"}, {"scene", scene}});
    const engine::KeyValueStore& s = w.store();
    for (const std::string& key : {scene + "star", std::string("LvlNo")})
        if (!scene.empty() && s.hasKey(key))
            out.push_back({{"do", "expect"}, {"store", key}, {"equals", s.getInt(key)}});
    return out;
}

}  // namespace app
