#pragma once
// What a played session's recording reads off the world after each frame (the window's and the
// browser page's): the input the frame routed, the app's lifecycle messages, the ads the player
// took away; and the launch's store and the checks of where the session ended.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "clients/sandbox/sandbox_ads.hpp"
#include "engine/core/math.hpp"
#include "session/session_recording.hpp"

namespace engine {
class KeyValueStore;
class World;
}  // namespace engine

namespace app {

// The keys of a store namespace with their values, typed as stored.
nlohmann::json storeSnapshot(const engine::KeyValueStore& store);
// Both namespaces of a world's store ({"prefs": ..., "shared": ...}; empty ones left out).
nlohmann::json worldStoreSnapshot(engine::World& world);
// The checks of where the session ended: the scene, and on a level its stars and the level number.
std::vector<nlohmann::json> endChecks(engine::World& w);

// Watches a world frame by frame and tells the recording what the player did.
class Sampler {
public:
    explicit Sampler(SessionRecording& rec) : rec_(rec) {}

    // After frame `frame`: the input it routed, then what the host sent after it (the app's
    // lifecycle) and which ads went away.
    void afterFrame(engine::World& w, int64_t frame);

private:
    // What the player saw of the sandbox's ads on the last frame.
    struct AdsSeen {
        std::optional<clients::sandbox::FullScreenAdView> fullScreen;
        std::vector<std::string> expandedBanners;
    };
    static AdsSeen adsOn(engine::World& w);
    // The app's lifecycle entries of the trace since the last look, with their frames.
    std::vector<nlohmann::json> freshLifecycle(engine::World& w);
    void lifecycle(const nlohmann::json& entry, int64_t beforeFrame);
    void ads(engine::World& w, int64_t beforeFrame);

    SessionRecording& rec_;
    engine::Vec2 last_{};
    size_t appSeen_ = 0;
    AdsSeen was_;
};

}  // namespace app
