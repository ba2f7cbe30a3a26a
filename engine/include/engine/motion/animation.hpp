#pragma once
// Animation clips and the Animator that plays them.
//
// A clip is data, loaded from <assetsRoot>/anim/<name>.json (name = file stem):
//
//   {
//     "duration": 1.5,                 // seconds, > 0; default: the last key or event time
//     "loop": false,
//     "curves": [
//       {"property": "scale.x", "keys": [[0, 1], [0.75, 1.2], [1.5, 1]]},
//       {"property": "alpha",   "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}]},
//       {"path": "Hand/Finger", "property": "rotation.z", "keys": [[0, 0], [1.5, 90]]},
//       {"property": "active",  "keys": [[0, true], [1.2, false]]}
//     ],
//     "events": [
//       {"time": 0.5, "method": "AudioPlay"},
//       {"time": 1.5, "method": "AnimationEvent", "arg": 2}
//     ]
//   }
//
// Properties: "localPosition.x", "localPosition.y" (on an object with a RectTransform these move
// its anchoredPosition), "rotation.z" (local Euler angle, degrees), "scale.x", "scale.y",
// "alpha" (the colour of the object's SpriteRenderer, else Image, else Text), "active" (the
// object's own active flag; a step: the last key at or before the time holds). Numeric
// properties interpolate linearly between keys and hold the first / last key's value outside
// them. "path" names a descendant of the animated object by child names separated by '/'
// (empty: the object itself). Events call a reflected method by name, with the optional
// argument (int, float, string or bool), on every component of the animated object that has it;
// each fires once when playback crosses its time, again on every pass of a looping clip.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/fwd.hpp"
#include "engine/core/handle.hpp"

namespace engine {

enum class AnimProperty { PositionX, PositionY, RotationZ, ScaleX, ScaleY, Alpha, Active };

struct AnimKey {
    float time = 0;
    float value = 0;
};

struct AnimCurve {
    std::string path;  // descendant by child names, '/'-separated; "" = the animated object
    AnimProperty property = AnimProperty::PositionX;
    std::vector<AnimKey> keys;  // sorted by time
    // Linear between keys (a step for Active); the end keys' values outside them.
    float evaluate(float t) const;
};

struct AnimEvent {
    float time = 0;
    std::string method;
    Arg arg;
};

class AnimationClip : public Asset {
public:
    float duration = 1;
    bool loop = false;
    std::vector<AnimCurve> curves;
    std::vector<AnimEvent> events;  // sorted by time

    // Parses the format above; throws std::runtime_error with a message that names the problem.
    static std::unique_ptr<AnimationClip> fromJson(const nlohmann::json& j, std::string name);
    static bool parseProperty(std::string_view s, AnimProperty& out);
};

class Animator : public Component {
public:
    AnimationClip* clip = nullptr;      // the default clip
    std::vector<AnimationClip*> clips;  // further clips play(name) may pick
    bool playOnAwake = true;            // plays the clip each time the animator is enabled
    float speed = 1;                    // <= 0 holds playback
    bool unscaledTime = false;          // advance on real time instead of game time

    // Plays the current clip from its start.
    void play();
    // Plays the clip of that name (from `clips`, else the asset library) from its start; logs
    // and keeps the current state when there is none.
    void play(const std::string& clipName);
    // Stops where it is (the pose stays).
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the clip (for a looping clip, into the current pass).
    float time() const { return static_cast<float>(time_); }
    // Time / duration; the whole part counts completed passes of a looping clip.
    float normalizedTime() const;
    // Jumps to a time without firing events and applies the pose there.
    void sample(float t);

    void onEnable() override;
    void onDisable() override;
    void update() override;

    // Advances playback by dt seconds (what update() does with the frame's delta).
    void advance(double dt);

private:
    void bind();  // resolves each curve's target object for the current clip
    void applyPose(float t);
    // Fires events with time in (from, to] (or [from, to] when `inclusiveStart`); false when
    // playback was stopped, restarted or its object went away in a callback.
    bool fireEvents(double from, double to, bool inclusiveStart);
    GameObject* resolveTarget(const AnimCurve& c);

    bool playing_ = false;
    bool startPending_ = false;  // events at time 0 not yet fired
    double time_ = 0;
    int loops_ = 0;
    uint64_t generation_ = 0;
    std::vector<ObjectRef> targets_;  // per curve of the playing clip
};

// Animators and particle systems for scenes and prefabs (the world registers every room's types).
void registerAnimationTypes(TypeRegistry& r);

}  // namespace engine
