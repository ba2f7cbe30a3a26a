#pragma once
// Tweens: target-bound value animations advanced in phase 7 of the frame.
//
//   world.service<TweenManager>().move(obj, Vec3{1, 2, 0}, 0.5f)
//       .setEase(Ease::Linear).setLoops(-1, LoopType::Yoyo).setDelay(0.2f)
//       .onComplete([] { ... });
//
// Rules (see also docs/architecture.md, "Time rules"):
// - A tween reads its start value when it starts (after its delay), not when it is created.
// - A tween created during a frame advances from the next frame's phase 7 on, and completes on
//   the first frame whose clock is at or past creation + delay + duration (the same boundary as a
//   routine's WaitForSeconds created on that frame).
// - Tweens on one property run side by side; each frame the one created last writes last.
// - Targets are held as ObjectRef and resolved every frame: a destroyed target (or a removed
//   component) ends its tweens silently, without completion. An inactive target keeps tweening.
// - Completion and step callbacks may create or kill tweens, the running one included.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace engine {

class WorldCore;
class GameObject;
class Transform;
class Component;
class SpriteRenderer;
class Image;
class Text;
class RectTransform;
template <class E>
struct EnumNames;

// ---- easing -------------------------------------------------------------------------------------

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
template <>
struct EnumNames<Ease> {
    static constexpr const char* names[] = {
        "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
        "OutCubic",  "InOutCubic", "InQuart",    "OutQuart",     "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
        "InExpo",    "OutExpo",    "InOutExpo",  "InCirc",       "OutCirc",    "InOutCirc", "InBack",      "OutBack",
        "InOutBack", "InElastic",  "OutElastic", "InOutElastic", "InBounce",   "OutBounce", "InOutBounce",
    };
};

constexpr Ease kDefaultEase = Ease::OutQuad;
constexpr float kDefaultOvershoot = 1.70158f;

// Eased progress for t in [0, 1]: 0 at 0 and exactly 1 at 1. Back and Elastic leave [0, 1] in
// between. `overshoot` shapes the Back family only.
float evaluateEase(Ease ease, float t, float overshoot = kDefaultOvershoot);

// Restart: every loop runs start -> end. Yoyo: odd loops run back end -> start. Incremental: each
// loop continues from where the previous one ended.
enum class LoopType { Restart, Yoyo, Incremental };
// Fast: each Euler angle takes the shorter way round (at most 180 degrees). FastBeyond360: the
// angles are interpolated literally, so 0 -> 720 spins twice.
enum class RotateMode { Fast, FastBeyond360 };
// Full: each shake direction is the opposite of the previous one give or take `randomness`
// degrees either way. Harmonic: the deviation only goes one way, so the shake stays balanced.
enum class ShakeRandomness { Full, Harmonic };

// ---- targets ------------------------------------------------------------------------------------

// What a tween is bound to, or which tweens a pause/play/kill addresses:
//   a GameObject (or its ObjectRef)  every tween on that object;
//   a Transform                      the object's transform tweens (move, scale, rotate, jump, shake);
//   a component                      the tweens of that component (fade, colour, fill, anchors).
// The component pointer is only an identity key: it is dereferenced after being found again in
// the resolved object's component list.
struct TweenTarget {
    enum class Scope { Object, Transform, Component };
    ObjectRef ref;
    Scope scope = Scope::Object;
    const Component* component = nullptr;

    TweenTarget() = default;
    TweenTarget(ObjectRef r) : ref(r) {}
    TweenTarget(const GameObject* o);
    TweenTarget(const GameObject& o) : TweenTarget(&o) {}
    TweenTarget(const Transform* t);
    TweenTarget(const Transform& t) : TweenTarget(&t) {}
    TweenTarget(const Component* c);
    TweenTarget(const Component& c) : TweenTarget(&c) {}
    bool valid() const { return ref.valid(); }
};

class TweenManager;

// A handle to one tween; cheap to copy. Every call on a handle whose tween has ended (or on a
// default-constructed handle) does nothing. Options are meant to be set right after creation,
// on the frame the tween is made: a delay set after the tween started has no effect.
class Tween {
public:
    Tween() = default;

    Tween& setEase(Ease ease, float overshoot = kDefaultOvershoot);
    // loops: number of runs; -1 repeats for ever; 0 counts as 1.
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);
    Tween& setDelay(float seconds);
    // The end value is an offset from the start value.
    Tween& setRelative(bool relative = true);
    // Real-time update: advances with the unscaled delta, so it runs while the time scale is 0.
    Tween& setUpdate(bool realTime);
    Tween& setRealTime(bool realTime = true) { return setUpdate(realTime); }
    // Fires once, after the last loop (also on kill with complete).
    Tween& onComplete(std::function<void()> f);
    // Fires at the end of every loop, the last one included.
    Tween& onStepComplete(std::function<void()> f);
    // Fires every frame after the new value is applied.
    Tween& onUpdate(std::function<void()> f);

    Tween& pause();
    Tween& play();
    // Ends the tween; with `complete` it first jumps to its end value and fires its completion.
    void kill(bool complete = false);
    void complete() { kill(true); }

    bool isActive() const;   // not yet ended (paused tweens are active)
    bool isPlaying() const;  // active and not paused
    // Loops finished so far.
    int completedLoops() const;
    // Seconds advanced so far, delay included.
    double elapsed() const;
    explicit operator bool() const { return isActive(); }
    bool operator==(const Tween& o) const {
        return manager_ == o.manager_ && slot_ == o.slot_ && generation_ == o.generation_;
    }

private:
    friend class TweenManager;
    Tween(TweenManager* m, uint32_t slot, uint32_t generation) : manager_(m), slot_(slot), generation_(generation) {}
    TweenManager* manager_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

class TweenManager {
public:
    explicit TweenManager(WorldCore& world);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Phase 7: advance every playing tween in creation order, apply values, fire callbacks.
    void update();

    // ---- transform ------------------------------------------------------------------------------
    Tween move(TweenTarget target, Vec3 to, float duration);  // world position
    Tween moveX(TweenTarget target, float to, float duration);
    Tween moveY(TweenTarget target, float to, float duration);
    Tween moveZ(TweenTarget target, float to, float duration);
    Tween localMove(TweenTarget target, Vec3 to, float duration);
    Tween localMoveX(TweenTarget target, float to, float duration);
    Tween localMoveY(TweenTarget target, float to, float duration);
    Tween localMoveZ(TweenTarget target, float to, float duration);
    // Local scale.
    Tween scale(TweenTarget target, float to, float duration);
    Tween scale(TweenTarget target, Vec3 to, float duration);
    Tween scaleX(TweenTarget target, float to, float duration);
    Tween scaleY(TweenTarget target, float to, float duration);
    Tween scaleZ(TweenTarget target, float to, float duration);
    // To Euler angles in degrees.
    Tween rotate(TweenTarget target, Vec3 to, float duration, RotateMode mode = RotateMode::Fast);
    Tween localRotate(TweenTarget target, Vec3 to, float duration, RotateMode mode = RotateMode::Fast);
    // A move to `to` with `jumps` arcs of `height` (world y up) added on top; lands exactly on `to`.
    Tween jump(TweenTarget target, Vec3 to, float height, int jumps, float duration);
    Tween localJump(TweenTarget target, Vec3 to, float height, int jumps, float duration);
    // Shakes around the start value and settles back on it. vibrato: direction changes per
    // second; randomness: degrees (0..180); fadeOut: the amplitude decays to 0 over the shake.
    // Directions are drawn from world.random() when the shake is created.
    Tween shakeScale(TweenTarget target, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                     bool fadeOut = true, ShakeRandomness mode = ShakeRandomness::Full);
    Tween shakeScale(TweenTarget target, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                     bool fadeOut = true, ShakeRandomness mode = ShakeRandomness::Full);
    Tween shakePosition(TweenTarget target, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                        bool fadeOut = true, ShakeRandomness mode = ShakeRandomness::Full);  // local
    Tween shakeRotation(TweenTarget target, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                        bool fadeOut = true, ShakeRandomness mode = ShakeRandomness::Full);  // local Euler

    // ---- renderers and user interface ---------------------------------------------------------
    Tween fade(SpriteRenderer* sprite, float alpha, float duration);
    Tween fade(Image* image, float alpha, float duration);
    Tween fade(Text* text, float alpha, float duration);
    Tween color(SpriteRenderer* sprite, Color to, float duration);
    Tween color(Image* image, Color to, float duration);
    Tween color(Text* text, Color to, float duration);
    Tween fillAmount(Image* image, float to, float duration);  // end clamped to 0..1
    Tween anchorPos(RectTransform* rect, Vec2 to, float duration);
    Tween anchorPosX(RectTransform* rect, float to, float duration);
    Tween anchorPosY(RectTransform* rect, float to, float duration);

    // ---- any float, through a getter and a setter ---------------------------------------------
    // Bound to `target`: it ends silently when the target goes away, so the functions may use
    // the target's components.
    Tween to(TweenTarget target, std::function<float()> getter, std::function<void(float)> setter, float end,
             float duration);

    // ---- control --------------------------------------------------------------------------------
    // Each answers the number of tweens it affected.
    int kill(TweenTarget target, bool complete = false);
    int pause(TweenTarget target);
    int play(TweenTarget target);
    int killAll(bool complete = false);
    // Any active tween on the target (paused ones count unless playingOnly).
    bool isTweening(TweenTarget target, bool playingOnly = false) const;
    size_t activeCount() const { return activeCount_; }

private:
    friend class Tween;
    struct Data;
    enum class Prop : uint8_t;
    enum class Mode : uint8_t;

    Data* get(uint32_t slot, uint32_t generation) const;
    Tween create(TweenTarget target, const Component* component, Prop prop, Mode mode, uint8_t mask, const float* end,
                 float duration, const char* what);
    Tween createTransform(TweenTarget target, Prop prop, uint8_t mask, Vec3 end, float duration, const char* what);
    Tween createShake(TweenTarget target, Prop prop, float duration, Vec3 strength, bool vectorStrength, int vibrato,
                      float randomness, bool fadeOut, ShakeRandomness mode, const char* what);
    Tween createColor(const Component* c, GameObject* owner, Prop prop, uint8_t mask, Color to, float duration,
                      const char* what);
    bool matches(const Data& d, const TweenTarget& t) const;
    // Resolves target and component; null when either is gone.
    GameObject* resolveTarget(const Data& d, Component*& component) const;
    void readProp(const Data& d, GameObject& o, Component* c, float out[4]) const;
    void writeProp(Data& d, GameObject& o, Component* c, const float v[4]);
    void begin(Data& d, GameObject& o, Component* c);
    // Applies the value for loop `loop` at (direction-adjusted) progress t in [0, 1].
    void apply(Data& d, GameObject& o, Component* c, int loop, float t, bool exactEnd);
    void finish(Data& d, GameObject& o, Component* c);
    void end(Data& d);
    void fireComplete(Data& d);
    void killOne(Data& d, bool complete);
    void compact();

    WorldCore& world_;
    std::vector<std::unique_ptr<Data>> slots_;  // stable addresses: callbacks may add tweens
    std::vector<uint32_t> free_;
    std::vector<uint32_t> order_;  // live slots in creation order
    size_t activeCount_ = 0;
    bool updating_ = false;
    bool dirty_ = false;
};

}  // namespace engine
