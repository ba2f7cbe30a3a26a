/*
 * Creates, advances and ends tweens: timed changes of transforms, colours, fill amounts, anchored
 * positions, or a value behind a getter and setter. The creators lead to create, which fills a
 * Data slot and returns a handle made of slot and generation; handle calls look the slot up again
 * through get. An update adds elapsed time, calls begin once the delay has passed, then apply or
 * finish, which write through writeProp. Ended tweens keep their place in order_ until compact
 * runs at the end of update, so loops over order_ survive callbacks that end or create tweens.
 */
#include "engine/motion/tween.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world_core.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/render.hpp"

namespace engine {

// The order matters: isTransformProp and writeProp test for a transform property with a comparison
// against LocalEuler, so transform entries must stay at or before it and the others after it.
enum class TweenManager::Prop : uint8_t {
    Position,
    LocalPosition,
    LocalScale,
    Euler,
    LocalEuler,
    SpriteColor,
    ImageColor,
    TextColor,
    ImageFill,
    AnchoredPosition,
    Custom,
};

// Selects the path apply takes: Value interpolates from start to end, Jump adds parabolas to the y
// channel of that, and Shake follows precomputed offsets around the start value.
enum class TweenManager::Mode : uint8_t { Value, Jump, Shake };

namespace {

// Bit i stands for element i of the four-float value arrays, which is why the loops test 1 << i.
// For colours kW is the alpha channel.
constexpr uint8_t kX = 1, kY = 2, kZ = 4, kW = 8;
constexpr uint8_t kXYZ = kX | kY | kZ;
constexpr uint8_t kAll = kXYZ | kW;
// A frame hitch over a very short looping tween must not turn into a flood of step callbacks.
constexpr int kMaxStepCallbacksPerFrame = 64;

// Brings an angle into -180 to 180. fmod keeps the sign of its input, so both sides need a
// correction: 350 becomes -10 and -190 becomes 170.
float wrap180(float deg) {
    float d = std::fmod(deg, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// Exact at both ends, so a finished tween lands on the very value it was given.
float mix(float a, float b, float t) {
    if (t == 0) return a;
    if (t == 1) return b;
    return a + (b - a) * t;
}

bool allFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// State of one tween. Its slot is reused for later tweens, so create must reset what compact has
// not already cleared; a new field needs a reset in one of the two.
struct TweenManager::Data {
    struct ShakePoint {
        Vec3 offset;
        float end = 1;  // fraction of the loop at which this point is reached
    };

    // Raised by compact when the slot is freed, so handles to the earlier tween no longer match
    // after the slot is reused.
    uint32_t generation = 1;
    bool live = false;
    bool started = false;
    bool paused = false;
    bool realTime = false;
    bool relative = false;
    Prop prop = Prop::Custom;
    Mode mode = Mode::Value;
    // Channels this tween owns; begin gives the others an end equal to their start, and writeProp
    // leaves them as they are on the target.
    uint8_t mask = 0;
    RotateMode rotateMode = RotateMode::FastBeyond360;
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    float overshoot = kDefaultOvershoot;
    int loops = 1;  // -1: for ever
    int completedLoops = 0;

    ObjectRef target;
    const Component* component = nullptr;  // identity key only, see TweenTarget
    const std::type_info* componentType = nullptr;

    // Length of one loop, not of the whole tween.
    float duration = 0;
    float delay = 0;
    // Counts from the first update that advances the tween and includes the delay, so progress is
    // elapsed minus delay.
    double elapsed = 0;
    int64_t createdFrame = 0;

    float endIn[4]{};     // as given
    float start[4]{};     // read when the tween starts
    float endEff[4]{};    // interpolation end (relative and shortest-rotation applied)
    float endFinal[4]{};  // written on completion

    float jumpHeight = 0;
    int jumps = 1;
    std::vector<ShakePoint> shake;  // capacity kept when the slot is reused

    std::function<float()> getter;
    std::function<void(float)> setter;
    std::function<void()> onComplete, onStep, onUpdate;

    bool isTransformProp() const { return prop <= Prop::LocalEuler; }
};

// ---- targets ------------------------------------------------------------------------------------

TweenTarget::TweenTarget(const GameObject* o) {
    if (o) ref = o->ref();
}

// The scope is set even for a null pointer, while ref then keeps its default. The scope later
// narrows which tweens matches accepts for this target.
TweenTarget::TweenTarget(const Transform* t) : scope(Scope::Transform) {
    if (t) ref = t->gameObject().ref();
}

// The pointer is kept for comparison by address; the object reference is what tells whether the
// owner still exists.
TweenTarget::TweenTarget(const Component* c) : scope(Scope::Component), component(c) {
    if (c) ref = c->gameObject().ref();
}

// ---- handle -------------------------------------------------------------------------------------

Tween& Tween::setEase(Ease ease, float overshoot) {
    // The handle methods repeat this lookup on each call. For an empty handle or an ended tween it
    // yields null, the call changes nothing, and the returned handle keeps the chain going.
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    if (d) {
        // Takes effect at the next apply. Changing the ease of a running tween can therefore make
        // its value jump, because the same progress maps to another point.
        d->ease = ease;
        d->overshoot = overshoot;
    }
    return *this;
}

Tween& Tween::setLoops(int loops, LoopType type) {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    if (d) {
        if (loops < -1) {
            logWarning("Tween setLoops: " + std::to_string(loops) + " loops taken as infinite (-1)");
            loops = -1;
        }
        // Zero loops means one. The count may change while the tween runs; if the new total has
        // already been passed, the next advancing update finishes it.
        d->loops = loops == 0 ? 1 : loops;
        d->loopType = type;
    }
    return *this;
}

Tween& Tween::setDelay(float seconds) {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    if (d) {
        if (!std::isfinite(seconds) || seconds < 0) {
            logWarning("Tween setDelay: invalid delay " + std::to_string(seconds) + " taken as 0");
            seconds = 0;
        }
        // Fixed once the tween has started: progress is elapsed minus delay, so a later change
        // would shift the tween forwards or backwards in time.
        if (!d->started) d->delay = seconds;
    }
    return *this;
}

Tween& Tween::setRelative(bool relative) {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    // Ignored after the start because begin has by then worked the flag into the end values.
    if (d && !d->started) d->relative = relative;
    return *this;
}

Tween& Tween::setUpdate(bool realTime) {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    // Can be switched midway without a jump, since it selects the delta added from then on and
    // leaves the elapsed time alone.
    if (d) d->realTime = realTime;
    return *this;
}

Tween& Tween::onComplete(std::function<void()> f) {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    if (d) d->onComplete = std::move(f);
    return *this;
}

Tween& Tween::onStepComplete(std::function<void()> f) {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    if (d) d->onStep = std::move(f);
    return *this;
}

Tween& Tween::onUpdate(std::function<void()> f) {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    if (d) d->onUpdate = std::move(f);
    return *this;
}

Tween& Tween::pause() {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    // update skips a paused tween before adding time, so the delay stands still as well.
    if (d) d->paused = true;
    return *this;
}

Tween& Tween::play() {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    if (d) d->paused = false;
    return *this;
}

void Tween::kill(bool complete) {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    if (d) manager_->killOne(*d, complete);
}

bool Tween::isActive() const { return manager_ && manager_->get(slot_, generation_); }

bool Tween::isPlaying() const {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    // True during the delay too, as long as the tween is not paused.
    return d && !d->paused;
}

int Tween::completedLoops() const {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    // An ended tween reports 0, not its final count, because its slot may already serve another
    // tween.
    return d ? d->completedLoops : 0;
}

double Tween::elapsed() const {
    auto* d = manager_ ? manager_->get(slot_, generation_) : nullptr;
    return d ? d->elapsed : 0;
}

// ---- manager: creation --------------------------------------------------------------------------

TweenManager::TweenManager(WorldCore& world) : world_(world) {}
TweenManager::~TweenManager() = default;

// Both tests are needed: an ended tween keeps its generation until compact runs, so during that
// time the live flag is what rejects its handle.
TweenManager::Data* TweenManager::get(uint32_t slot, uint32_t generation) const {
    if (slot >= slots_.size()) return nullptr;
    Data* d = slots_[slot].get();
    return d->generation == generation && d->live ? d : nullptr;
}

// Common end of the creators. A missing target or a non-finite end value logs an error and gives
// an empty handle, whereas a bad duration is repaired and the tween still created.
Tween TweenManager::create(TweenTarget target, const Component* component, Prop prop, Mode mode, uint8_t mask,
                           const float* end, float duration, const char* what) {
    if (!world_.resolve(target.ref)) {
        logError(std::string("Tween ") + what + ": the target object does not exist");
        return {};
    }
    for (int i = 0; i < 4; ++i) {
        // Checks the masked channels alone; the rest are fillers that never reach the target.
        if ((mask & (1 << i)) && !std::isfinite(end[i])) {
            logError(std::string("Tween ") + what + ": end value is not a finite number");
            return {};
        }
    }
    if (!std::isfinite(duration) || duration < 0) {
        logWarning(std::string("Tween ") + what + ": invalid duration " + std::to_string(duration) + " taken as 0");
        // With duration 0 the tween jumps to its end at the first update after the delay.
        duration = 0;
    }
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        // Each Data has its own allocation, so references to it stay valid when slots_ grows.
        // update relies on that while callbacks create tweens.
        slots_.push_back(std::make_unique<Data>());
    }
    Data& d = *slots_[slot];
    d.live = true;
    d.started = false;
    d.paused = false;
    d.realTime = false;
    d.relative = false;
    d.prop = prop;
    d.mode = mode;
    d.mask = mask;
    d.rotateMode = RotateMode::FastBeyond360;
    d.loopType = LoopType::Restart;
    d.ease = kDefaultEase;
    d.overshoot = kDefaultOvershoot;
    d.loops = 1;
    d.completedLoops = 0;
    d.target = target.ref;
    d.component = component;
    // The concrete type is recorded while the component exists, for resolveTarget to compare
    // later.
    d.componentType = component ? &typeid(*component) : nullptr;
    d.duration = duration;
    d.delay = 0;
    d.elapsed = 0;
    // update skips a tween until the frame count has moved past this one, so settings chained
    // right after creation are in place before it starts.
    d.createdFrame = world_.time().frameCount;
    for (int i = 0; i < 4; ++i) d.endIn[i] = end[i];
    d.jumpHeight = 0;
    d.jumps = 1;
    d.shake.clear();
    // Tweens run in creation order, so when two write the same channel in a frame, the later one
    // wins.
    order_.push_back(slot);
    ++activeCount_;
    return Tween(this, slot, d.generation);
}

Tween TweenManager::createTransform(TweenTarget target, Prop prop, uint8_t mask, Vec3 end, float duration,
                                    const char* what) {
    const float e[4] = {end.x, end.y, end.z, 0};
    // The null component marks these as tweens of the object itself; matches depends on it for
    // transform-scoped targets.
    return create(target, nullptr, prop, Mode::Value, mask, e, duration, what);
}

Tween TweenManager::move(TweenTarget t, Vec3 to, float d) {
    return createTransform(t, Prop::Position, kXYZ, to, d, "move");
}
Tween TweenManager::moveX(TweenTarget t, float to, float d) {
    // The mask picks x, so the zeros for y and z are ignored. The other single-axis creators work
    // the same way.
    return createTransform(t, Prop::Position, kX, {to, 0, 0}, d, "moveX");
}
Tween TweenManager::moveY(TweenTarget t, float to, float d) {
    return createTransform(t, Prop::Position, kY, {0, to, 0}, d, "moveY");
}
Tween TweenManager::moveZ(TweenTarget t, float to, float d) {
    return createTransform(t, Prop::Position, kZ, {0, 0, to}, d, "moveZ");
}
Tween TweenManager::localMove(TweenTarget t, Vec3 to, float d) {
    return createTransform(t, Prop::LocalPosition, kXYZ, to, d, "localMove");
}
Tween TweenManager::localMoveX(TweenTarget t, float to, float d) {
    return createTransform(t, Prop::LocalPosition, kX, {to, 0, 0}, d, "localMoveX");
}
Tween TweenManager::localMoveY(TweenTarget t, float to, float d) {
    return createTransform(t, Prop::LocalPosition, kY, {0, to, 0}, d, "localMoveY");
}
Tween TweenManager::localMoveZ(TweenTarget t, float to, float d) {
    return createTransform(t, Prop::LocalPosition, kZ, {0, 0, to}, d, "localMoveZ");
}
Tween TweenManager::scale(TweenTarget t, float to, float d) {
    return createTransform(t, Prop::LocalScale, kXYZ, {to, to, to}, d, "scale");
}
Tween TweenManager::scale(TweenTarget t, Vec3 to, float d) {
    return createTransform(t, Prop::LocalScale, kXYZ, to, d, "scale");
}
Tween TweenManager::scaleX(TweenTarget t, float to, float d) {
    return createTransform(t, Prop::LocalScale, kX, {to, 0, 0}, d, "scaleX");
}
Tween TweenManager::scaleY(TweenTarget t, float to, float d) {
    return createTransform(t, Prop::LocalScale, kY, {0, to, 0}, d, "scaleY");
}
Tween TweenManager::scaleZ(TweenTarget t, float to, float d) {
    return createTransform(t, Prop::LocalScale, kZ, {0, 0, to}, d, "scaleZ");
}

Tween TweenManager::rotate(TweenTarget t, Vec3 to, float d, RotateMode mode) {
    Tween tw = createTransform(t, Prop::Euler, kXYZ, to, d, "rotate");
    // Set after creation because create resets the slot to FastBeyond360. The lookup fails when
    // creation was refused, and the empty handle is then returned as it is.
    if (Data* data = get(tw.slot_, tw.generation_)) data->rotateMode = mode;
    return tw;
}

Tween TweenManager::localRotate(TweenTarget t, Vec3 to, float d, RotateMode mode) {
    Tween tw = createTransform(t, Prop::LocalEuler, kXYZ, to, d, "localRotate");
    if (Data* data = get(tw.slot_, tw.generation_)) data->rotateMode = mode;
    return tw;
}

// The tween moves to the end position like a plain move, and apply adds the arcs on y. A jump
// count below 1 becomes 1 with a warning; a non-finite height becomes 0, which leaves the plain
// move.
Tween TweenManager::jump(TweenTarget t, Vec3 to, float height, int jumps, float d) {
    const float e[4] = {to.x, to.y, to.z, 0};
    Tween tw = create(t, nullptr, Prop::Position, Mode::Jump, kXYZ, e, d, "jump");
    if (Data* data = get(tw.slot_, tw.generation_)) {
        if (jumps < 1) logWarning("Tween jump: " + std::to_string(jumps) + " jumps taken as 1");
        data->jumps = std::max(1, jumps);
        data->jumpHeight = std::isfinite(height) ? height : 0;
    }
    return tw;
}

Tween TweenManager::localJump(TweenTarget t, Vec3 to, float height, int jumps, float d) {
    const float e[4] = {to.x, to.y, to.z, 0};
    Tween tw = create(t, nullptr, Prop::LocalPosition, Mode::Jump, kXYZ, e, d, "localJump");
    if (Data* data = get(tw.slot_, tw.generation_)) {
        if (jumps < 1) logWarning("Tween localJump: " + std::to_string(jumps) + " jumps taken as 1");
        data->jumps = std::max(1, jumps);
        data->jumpHeight = std::isfinite(height) ? height : 0;
    }
    return tw;
}

// Computes the whole shake in advance as a list of offsets and the loop fractions at which they
// are reached. Since the points are fixed here, repeated loops replay the same path.
Tween TweenManager::createShake(TweenTarget target, Prop prop, float duration, Vec3 strength, bool vectorStrength,
                                int vibrato, float randomness, bool fadeOut, ShakeRandomness mode, const char* what) {
    if (!allFinite(strength) || !std::isfinite(randomness)) {
        logError(std::string("Tween ") + what + ": strength and randomness must be finite numbers");
        return {};
    }
    const float zero[4] = {0, 0, 0, 0};
    Tween tw = create(target, nullptr, prop, Mode::Shake, kXYZ, zero, duration, what);
    Data* d = get(tw.slot_, tw.generation_);
    if (!d) return tw;
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    if (vibrato < 1) vibrato = 1;
    // Vibrato is points per second of one loop. 10 over 0.5 s gives 5 points; 10 over 0.1 s gives
    // 1, raised to 2 so that there is one kick and one return. The sanitised duration from the
    // slot is used, not the argument.
    const int n = std::max(2, static_cast<int>(static_cast<float>(vibrato) * d->duration));
    Random& rnd = world_.random();

    // The later points of a fading shake get longer segments: it slows as it settles.
    float sum = 0;
    d->shake.resize(n);
    for (int i = 0; i < n; ++i) {
        // With fading and 4 points the running sums are 1, 3, 6 and 10, which the division below
        // turns into 0.1, 0.3, 0.6 and 1.
        sum += fadeOut ? static_cast<float>(i + 1) : 1.0f;
        d->shake[i].end = sum;
    }
    for (auto& p : d->shake) p.end /= sum;
    d->shake[n - 1].end = 1;

    // Axes ranked by strength: the direction turns in the plane of the two strongest, so a
    // single-axis strength still shakes along that axis.
    int axes[3] = {0, 1, 2};
    // A strength of (0, 0, 5) ranks z first, then x and y, because the stable sort keeps equal
    // axes in order. Without vector strength the axes keep their natural order.
    if (vectorStrength)
        std::stable_sort(axes, axes + 3, [&](int a, int b) { return std::fabs(strength[a]) > std::fabs(strength[b]); });
    // Vector strength is multiplied in per axis further down, so the common factor is 1 there. The
    // scalar form has the same value in x, y and z and takes x.
    const float magnitude = vectorStrength ? 1.0f : strength.x;
    // Starting within 45 degrees keeps the cosine at about 0.7 or more, so the first kick favours
    // the strongest axis before the tilt is applied.
    float angle = vectorStrength ? rnd.range(-45.0f, 45.0f) : rnd.range(0.0f, 360.0f);
    for (int i = 0; i < n - 1; ++i) {
        if (i > 0) {
            // The half turn sends each point to roughly the opposite side of the previous one.
            // Randomness bends that turn, in one direction for Harmonic and in both otherwise; at
            // 0 the shake swings back and forth along a line.
            angle += 180 + (mode == ShakeRandomness::Harmonic ? rnd.range(0.0f, randomness)
                                                              : rnd.range(-randomness, randomness));
        }
        // The tilt moves part of the first axis into the third. With randomness 0 it is 0 and the
        // third axis stays still.
        const float tilt =
            (mode == ShakeRandomness::Harmonic ? rnd.range(0.0f, randomness) : rnd.range(-randomness, randomness)) *
            kDegToRad;
        // With 4 points and fading, the kicks have strengths 1, 0.75 and 0.5.
        const float amp = magnitude * (fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(n) : 1.0f);
        const float a = angle * kDegToRad;
        const float dir[3] = {std::cos(a) * std::cos(tilt), std::sin(a), std::cos(a) * std::sin(tilt)};
        Vec3 off;
        if (vectorStrength) {
            for (int k = 0; k < 3; ++k) off[axes[k]] = strength[axes[k]] * dir[k] * amp;
        } else {
            off = Vec3{dir[0], dir[1], dir[2]} * amp;
        }
        d->shake[i].offset = off;
    }
    // The last point is the start value itself, so the shake comes to rest where it began.
    d->shake[n - 1].offset = {};
    return tw;
}

Tween TweenManager::shakeScale(TweenTarget t, float duration, float strength, int vibrato, float randomness,
                               bool fadeOut, ShakeRandomness mode) {
    return createShake(t, Prop::LocalScale, duration, {strength, strength, strength}, false, vibrato, randomness,
                       fadeOut, mode, "shakeScale");
}
Tween TweenManager::shakeScale(TweenTarget t, float duration, Vec3 strength, int vibrato, float randomness,
                               bool fadeOut, ShakeRandomness mode) {
    return createShake(t, Prop::LocalScale, duration, strength, true, vibrato, randomness, fadeOut, mode, "shakeScale");
}
Tween TweenManager::shakePosition(TweenTarget t, float duration, Vec3 strength, int vibrato, float randomness,
                                  bool fadeOut, ShakeRandomness mode) {
    return createShake(t, Prop::LocalPosition, duration, strength, true, vibrato, randomness, fadeOut, mode,
                       "shakePosition");
}
Tween TweenManager::shakeRotation(TweenTarget t, float duration, Vec3 strength, int vibrato, float randomness,
                                  bool fadeOut, ShakeRandomness mode) {
    return createShake(t, Prop::LocalEuler, duration, strength, true, vibrato, randomness, fadeOut, mode,
                       "shakeRotation");
}

Tween TweenManager::createColor(const Component* c, GameObject* owner, Prop prop, uint8_t mask, Color to,
                                float duration, const char* what) {
    // Must come before TweenTarget is built, since with a null component the error would otherwise
    // speak of a missing object.
    if (!c || !owner) {
        logError(std::string("Tween ") + what + ": no target component");
        return {};
    }
    const float e[4] = {to.r, to.g, to.b, to.a};
    return create(TweenTarget(c), c, prop, Mode::Value, mask, e, duration, what);
}

Tween TweenManager::fade(SpriteRenderer* s, float alpha, float d) {
    // Alpha alone is masked, so the black given here is not written and changes made to the other
    // channels during the fade are kept.
    return createColor(s, s ? &s->gameObject() : nullptr, Prop::SpriteColor, kW, {0, 0, 0, alpha}, d, "fade");
}
Tween TweenManager::fade(Image* s, float alpha, float d) {
    return createColor(s, s ? &s->gameObject() : nullptr, Prop::ImageColor, kW, {0, 0, 0, alpha}, d, "fade");
}
Tween TweenManager::fade(Text* s, float alpha, float d) {
    return createColor(s, s ? &s->gameObject() : nullptr, Prop::TextColor, kW, {0, 0, 0, alpha}, d, "fade");
}
Tween TweenManager::color(SpriteRenderer* s, Color to, float d) {
    return createColor(s, s ? &s->gameObject() : nullptr, Prop::SpriteColor, kAll, to, d, "color");
}
Tween TweenManager::color(Image* s, Color to, float d) {
    return createColor(s, s ? &s->gameObject() : nullptr, Prop::ImageColor, kAll, to, d, "color");
}
Tween TweenManager::color(Text* s, Color to, float d) {
    return createColor(s, s ? &s->gameObject() : nullptr, Prop::TextColor, kAll, to, d, "color");
}

Tween TweenManager::fillAmount(Image* image, float to, float d) {
    if (!image) {
        logError("Tween fillAmount: no target image");
        return {};
    }
    // A non-finite value is passed on unclamped so that create rejects it; clamping would turn
    // infinity into a full image.
    const float e[4] = {std::isfinite(to) ? std::clamp(to, 0.0f, 1.0f) : to, 0, 0, 0};
    return create(TweenTarget(image), image, Prop::ImageFill, Mode::Value, kX, e, d, "fillAmount");
}

Tween TweenManager::anchorPos(RectTransform* r, Vec2 to, float d) {
    if (!r) {
        logError("Tween anchorPos: no target rect transform");
        return {};
    }
    const float e[4] = {to.x, to.y, 0, 0};
    // Two channels are masked, and the X and Y variants mask one each, so an anchorPosX and an
    // anchorPosY can run together on one rect.
    return create(TweenTarget(r), r, Prop::AnchoredPosition, Mode::Value, kX | kY, e, d, "anchorPos");
}
Tween TweenManager::anchorPosX(RectTransform* r, float to, float d) {
    if (!r) {
        logError("Tween anchorPosX: no target rect transform");
        return {};
    }
    const float e[4] = {to, 0, 0, 0};
    return create(TweenTarget(r), r, Prop::AnchoredPosition, Mode::Value, kX, e, d, "anchorPosX");
}
Tween TweenManager::anchorPosY(RectTransform* r, float to, float d) {
    if (!r) {
        logError("Tween anchorPosY: no target rect transform");
        return {};
    }
    const float e[4] = {0, to, 0, 0};
    return create(TweenTarget(r), r, Prop::AnchoredPosition, Mode::Value, kY, e, d, "anchorPosY");
}

Tween TweenManager::to(TweenTarget target, std::function<float()> getter, std::function<void(float)> setter, float end,
                       float duration) {
    if (!getter || !setter) {
        logError("Tween to: a getter and a setter are required");
        return {};
    }
    const float e[4] = {end, 0, 0, 0};
    // With a component-scoped target the tween ends when that component goes. With the other
    // scopes it lasts as long as the object.
    const Component* c = target.scope == TweenTarget::Scope::Component ? target.component : nullptr;
    Tween tw = create(target, c, Prop::Custom, Mode::Value, kX, e, duration, "to");
    if (Data* d = get(tw.slot_, tw.generation_)) {
        // The getter is called once, when the tween begins; the setter is called at each write.
        d->getter = std::move(getter);
        d->setter = std::move(setter);
    }
    return tw;
}

// ---- manager: values ----------------------------------------------------------------------------

GameObject* TweenManager::resolveTarget(const Data& d, Component*& component) const {
    GameObject* o = world_.resolve(d.target);
    component = nullptr;
    if (!o || !d.component) return o;
    for (const auto& c : o->components()) {
        if (c.get() == d.component) {
            // The address alone could belong to a newer component of another type.
            const Component& found = *c;
            if (typeid(found) != *d.componentType) return nullptr;
            component = c.get();
            return o;
        }
    }
    return nullptr;
}

// The casts are unchecked. They hold because each creator pairs its property with the matching
// component type and resolveTarget confirms that type before a read or write.
void TweenManager::readProp(const Data& d, GameObject& o, Component* c, float v[4]) const {
    auto put3 = [&](Vec3 p) {
        v[0] = p.x;
        v[1] = p.y;
        v[2] = p.z;
        v[3] = 0;
    };
    auto putColor = [&](const Color& k) {
        v[0] = k.r;
        v[1] = k.g;
        v[2] = k.b;
        v[3] = k.a;
    };
    switch (d.prop) {
        case Prop::Position:
            put3(o.transform().position());
            break;
        case Prop::LocalPosition:
            put3(o.transform().localPosition());
            break;
        case Prop::LocalScale:
            put3(o.transform().localScale());
            break;
        case Prop::Euler:
            put3(o.transform().eulerAngles());
            break;
        case Prop::LocalEuler:
            put3(o.transform().localEulerAngles());
            break;
        case Prop::SpriteColor:
            putColor(static_cast<SpriteRenderer*>(c)->color);
            break;
        case Prop::ImageColor:
            putColor(static_cast<Image*>(c)->color);
            break;
        case Prop::TextColor:
            putColor(static_cast<Text*>(c)->color);
            break;
        case Prop::ImageFill:
            v[0] = static_cast<Image*>(c)->fillAmount;
            v[1] = v[2] = v[3] = 0;
            break;
        case Prop::AnchoredPosition: {
            const Vec2 p = static_cast<RectTransform*>(c)->anchoredPosition;
            v[0] = p.x;
            v[1] = p.y;
            v[2] = v[3] = 0;
            break;
        }
        case Prop::Custom:
            v[0] = d.getter();
            v[1] = v[2] = v[3] = 0;
            break;
    }
}

void TweenManager::writeProp(Data& d, GameObject& o, Component* c, const float in[4]) {
    // Only the tween's own channels change: a moveX and a moveY on one object compose.
    float v[4];
    // When the mask covers the whole value there is nothing to preserve and the read is skipped.
    // Custom is listed so that the caller's getter does not run on each write.
    if (d.mask == kAll || (d.mask == kXYZ && d.prop <= Prop::LocalEuler) || d.prop == Prop::Custom ||
        d.prop == Prop::ImageFill) {
        std::copy(in, in + 4, v);
    } else {
        readProp(d, o, c, v);
        for (int i = 0; i < 4; ++i)
            if (d.mask & (1 << i)) v[i] = in[i];
    }
    const Vec3 p{v[0], v[1], v[2]};
    const Color k{v[0], v[1], v[2], v[3]};
    Transform& t = o.transform();
    switch (d.prop) {
        case Prop::Position:
            t.setPosition(p);
            break;
        case Prop::LocalPosition:
            t.setLocalPosition(p);
            break;
        case Prop::LocalScale:
            t.setLocalScale(p);
            break;
        case Prop::Euler:
            t.setEulerAngles(p);
            break;
        case Prop::LocalEuler:
            t.setLocalEulerAngles(p);
            break;
        case Prop::SpriteColor:
            static_cast<SpriteRenderer*>(c)->color = k;
            break;
        case Prop::ImageColor:
            static_cast<Image*>(c)->color = k;
            break;
        case Prop::TextColor:
            static_cast<Text*>(c)->color = k;
            break;
        case Prop::ImageFill:
            static_cast<Image*>(c)->fillAmount = v[0];
            break;
        case Prop::AnchoredPosition:
            static_cast<RectTransform*>(c)->anchoredPosition = {v[0], v[1]};
            break;
        case Prop::Custom:
            d.setter(v[0]);
            break;
    }
}

// Reads the start value when the delay is over, not at creation, so the tween leaves from wherever
// the target is by then. Must run before apply or finish, which use start and the two end arrays.
void TweenManager::begin(Data& d, GameObject& o, Component* c) {
    readProp(d, o, c, d.start);
    const bool rotation = d.prop == Prop::Euler || d.prop == Prop::LocalEuler;
    for (int i = 0; i < 4; ++i) {
        if (!(d.mask & (1 << i))) {
            d.endEff[i] = d.endFinal[i] = d.start[i];
            continue;
        }
        if (d.mode == Mode::Shake) {
            // A shake has no end of its own; apply adds offsets to the start.
            d.endEff[i] = d.endFinal[i] = d.start[i];
        } else if (d.relative) {
            // Relative is tested first, so a relative rotation turns by the full amount given,
            // even in Fast mode.
            d.endEff[i] = d.endFinal[i] = d.start[i] + d.endIn[i];
        } else if (rotation && d.rotateMode == RotateMode::Fast) {
            // From 350 to 10 the difference of -340 wraps to 20, so the tween runs up to 370
            // instead of turning back. On completion the requested 10 is written.
            d.endEff[i] = d.start[i] + wrap180(d.endIn[i] - d.start[i]);
            d.endFinal[i] = d.endIn[i];
        } else {
            d.endEff[i] = d.endFinal[i] = d.endIn[i];
        }
    }
    d.started = true;
}

// Writes the value for progress t, from 0 to 1, within the zero-based loop. With exactEnd the t is
// a landing point and is used without easing.
void TweenManager::apply(Data& d, GameObject& o, Component* c, int loop, float t, bool exactEnd) {
    float v[4];
    if (d.mode == Mode::Shake) {
        // Piecewise path through the shake points, eased within each segment.
        Vec3 off{};
        // At both ends and on completion the offset stays zero, which puts the target back on its
        // start value.
        if (!exactEnd && t > 0 && t < 1) {
            size_t i = 0;
            while (i + 1 < d.shake.size() && t > d.shake[i].end) ++i;
            const float segStart = i == 0 ? 0.0f : d.shake[i - 1].end;
            const Vec3 from = i == 0 ? Vec3{} : d.shake[i - 1].offset;
            const float len = d.shake[i].end - segStart;
            const float local = len > 0 ? std::clamp((t - segStart) / len, 0.0f, 1.0f) : 1.0f;
            // Each segment is eased separately, so the ease shapes the single kicks and not the
            // shake as a whole.
            off = lerp(from, d.shake[i].offset, evaluateEase(d.ease, local, d.overshoot));
        }
        v[0] = d.start[0] + off.x;
        v[1] = d.start[1] + off.y;
        v[2] = d.start[2] + off.z;
        v[3] = d.start[3];
        writeProp(d, o, c, v);
        return;
    }
    // Skipping the ease on landing makes the result independent of rounding in the ease function.
    const float e = exactEnd ? t : evaluateEase(d.ease, t, d.overshoot);
    const bool incremental = d.loopType == LoopType::Incremental && loop > 0;
    for (int i = 0; i < 4; ++i) {
        v[i] = mix(d.start[i], d.endEff[i], e);
        // Incremental loops continue from where the last one ended. From 0 to 10 with a linear
        // ease, halfway through loop index 2 gives 5 + 20 = 25.
        if (incremental) v[i] += (d.endEff[i] - d.start[i]) * static_cast<float>(loop);
    }
    // Incremental is left out because its end moves with the loop: three loops from 0 to 10 must
    // land on 30, not on 10.
    if (exactEnd && t == 1 && d.loopType != LoopType::Incremental) {
        for (int i = 0; i < 4; ++i) v[i] = d.endFinal[i];
    }
    if (d.mode == Mode::Jump && !exactEnd) {
        // One parabola per jump on the raw (uneased) time, zero at every landing.
        const float x = t * static_cast<float>(d.jumps);
        // With 2 jumps, t = 0.25 gives f = 0.5 and the full height, since 4 * 0.5 * 0.5 is 1; t =
        // 0.5 gives f = 0, a landing.
        const float f = x - std::floor(x);
        v[1] += d.jumpHeight * 4 * f * (1 - f);
    }
    writeProp(d, o, c, v);
}

void TweenManager::finish(Data& d, GameObject& o, Component* c) {
    // An endless tween has no last loop, so completing it lands as if it had just one.
    const int total = d.loops > 0 ? d.loops : 1;
    const int last = total - 1;
    // A yoyo with an even loop count finishes on its way back: 2 loops make the last index 1, so
    // the landing is the start value.
    const bool backward = d.loopType == LoopType::Yoyo && (last % 2 == 1);
    apply(d, o, c, last, backward ? 0.0f : 1.0f, true);
}

// Only marks the tween as ended. Removing it from order_ here would shift entries under the loops
// in update and kill; compact does that later. The live test keeps activeCount_ from dropping
// twice.
void TweenManager::end(Data& d) {
    if (!d.live) return;
    d.live = false;
    --activeCount_;
    dirty_ = true;
}

void TweenManager::fireComplete(Data& d) {
    // The callback is moved out and the tween ended before the call. Inside it the handle is
    // already inactive, so killing the same tween again does nothing and completion cannot
    // recurse.
    auto f = std::move(d.onComplete);
    d.onComplete = nullptr;
    end(d);
    if (f) f();
}

// Without complete the value stays where it is and no callback runs. With complete the final value
// is written and onComplete fires, but onUpdate and onStepComplete do not. A lost target ends the
// tween silently in both cases.
void TweenManager::killOne(Data& d, bool complete) {
    if (!d.live) return;
    if (!complete) {
        end(d);
        return;
    }
    Component* c = nullptr;
    GameObject* o = resolveTarget(d, c);
    if (!o) {
        end(d);
        return;
    }
    // A tween still waiting for its delay has no start or end values yet, and finish needs them.
    if (!d.started) begin(d, *o, c);
    d.completedLoops = d.loops > 0 ? d.loops : d.completedLoops + 1;
    finish(d, *o, c);
    fireComplete(d);
}

// ---- manager: frame -----------------------------------------------------------------------------

void TweenManager::update() {
    // A callback that calls update again returns here, so no tween advances twice in one pass and
    // compact does not run under the loop.
    if (updating_) return;
    updating_ = true;
    const Time& time = world_.time();
    const bool suspended = world_.gameSuspended();
    // Tweens created from here on (callbacks) are past `n` and start next frame.
    const size_t n = order_.size();
    for (size_t i = 0; i < n; ++i) {
        Data& d = *slots_[order_[i]];
        // Paused tweens are skipped before the target check, so one with a lost target stays until
        // it is resumed or killed.
        if (!d.live || d.paused || d.createdFrame >= time.frameCount) continue;
        Component* c = nullptr;
        GameObject* o = resolveTarget(d, c);
        if (!o) {
            end(d);  // target gone: silently, no completion
            continue;
        }
        // No time is added while suspended, so the tween resumes where it was. This comes after
        // the target check, so lost targets are still cleaned up.
        if (suspended && !o->runsWhileGameSuspended()) continue;
        d.elapsed += d.realTime ? time.unscaledDeltaTime : time.deltaTime;
        if (!d.started) {
            // Time beyond the delay is not lost: with a delay of 0.5 and steps of 0.2 the tween
            // starts at 0.6 and is already 0.1 in.
            if (d.elapsed + Time::kEpsilon < d.delay) continue;
            begin(d, *o, c);
        }
        const double dur = d.duration;
        const double p = d.elapsed - d.delay;
        // A zero duration finishes at once, even with endless loops, which also keeps the
        // divisions below from dividing by zero. The epsilon lets a tween finish on the intended
        // frame despite rounding in the summed time.
        const bool done = dur <= 0 || (d.loops > 0 && p + Time::kEpsilon >= dur * d.loops);
        int loop;
        if (done) {
            loop = d.loops > 0 ? d.loops : d.completedLoops + 1;
            finish(d, *o, c);
        } else {
            // With a duration of 2 and p = 5 this gives loop 2 and local 0.5. In a yoyo the odd
            // loops run backwards, so loop 2 runs forwards.
            loop = static_cast<int>(std::floor((p + Time::kEpsilon) / dur));
            const double local = std::clamp((p - loop * dur) / dur, 0.0, 1.0);
            const bool backward = d.loopType == LoopType::Yoyo && (loop % 2 == 1);
            const float t = static_cast<float>(backward ? 1.0 - local : local);
            apply(d, *o, c, loop, t, false);
        }
        // Callbacks may kill this tween, create others (which can grow slots_ and order_: `d`
        // stays valid, its storage is stable) or destroy the target.
        if (d.onUpdate) {
            // Moved out first so that a callback which sets a new onUpdate does not destroy itself
            // while running. It is put back only if the tween is still live and no replacement was
            // set.
            auto f = std::move(d.onUpdate);
            d.onUpdate = nullptr;
            f();
            if (d.live && !d.onUpdate) d.onUpdate = std::move(f);
        }
        // One step callback per loop boundary crossed since the last update. If 200 loops passed
        // in one frame, 64 calls are made and the rest dropped, because completedLoops is set to
        // the full count.
        int steps = std::min(loop - d.completedLoops, kMaxStepCallbacksPerFrame);
        d.completedLoops = loop;
        while (steps-- > 0 && d.live && d.onStep) {
            auto f = std::move(d.onStep);
            d.onStep = nullptr;
            f();
            if (d.live && !d.onStep) d.onStep = std::move(f);
        }
        // A callback above may have killed the tween, in which case completion must not fire.
        if (done && d.live) fireComplete(d);
    }
    updating_ = false;
    compact();
}

// Removes ended tweens from order_ and makes their slots available, keeping the order of the rest.
// Until it has run, an ended slot cannot be handed out again, so a reference held by update still
// means the same tween.
void TweenManager::compact() {
    if (!dirty_) return;
    dirty_ = false;
    std::erase_if(order_, [this](uint32_t slot) {
        Data& d = *slots_[slot];
        if (d.live) return false;
        ++d.generation;
        // Dropping the functions frees what they captured now, not when the slot is next used, and
        // create counts on finding them empty.
        d.getter = nullptr;
        d.setter = nullptr;
        d.onComplete = nullptr;
        d.onStep = nullptr;
        d.onUpdate = nullptr;
        d.shake.clear();
        free_.push_back(slot);
        return true;
    });
}

// ---- manager: control ---------------------------------------------------------------------------

bool TweenManager::matches(const Data& d, const TweenTarget& t) const {
    if (!d.live || !(d.target == t.ref)) return false;
    switch (t.scope) {
        case TweenTarget::Scope::Object:
            return true;
        case TweenTarget::Scope::Transform:
            return d.component == nullptr && d.isTransformProp();
        case TweenTarget::Scope::Component:
            return d.component == t.component;
    }
    return false;
}

int TweenManager::kill(TweenTarget target, bool complete) {
    if (!target.valid()) return 0;
    int count = 0;
    // Completion callbacks can append to order_, so the loop goes by index, and the fixed count
    // leaves tweens created by them untouched.
    const size_t n = order_.size();
    for (size_t i = 0; i < n; ++i) {
        Data& d = *slots_[order_[i]];
        if (!matches(d, target)) continue;
        killOne(d, complete);
        ++count;
    }
    return count;
}

int TweenManager::pause(TweenTarget target) {
    int count = 0;
    // No callbacks run here, so iterating order_ directly is fine. The result counts tweens that
    // changed state, not those already paused.
    for (uint32_t s : order_) {
        Data& d = *slots_[s];
        if (matches(d, target) && !d.paused) {
            d.paused = true;
            ++count;
        }
    }
    return count;
}

int TweenManager::play(TweenTarget target) {
    int count = 0;
    for (uint32_t s : order_) {
        Data& d = *slots_[s];
        if (matches(d, target) && d.paused) {
            d.paused = false;
            ++count;
        }
    }
    return count;
}

int TweenManager::killAll(bool complete) {
    int count = 0;
    // As in kill, the count is taken up front, so tweens created by completion callbacks outlive
    // this call.
    const size_t n = order_.size();
    for (size_t i = 0; i < n; ++i) {
        Data& d = *slots_[order_[i]];
        if (!d.live) continue;
        killOne(d, complete);
        ++count;
    }
    return count;
}

// A tween waiting for its delay counts as tweening. Paused ones count too unless playingOnly is
// set.
bool TweenManager::isTweening(TweenTarget target, bool playingOnly) const {
    for (uint32_t s : order_) {
        const Data& d = *slots_[s];
        if (matches(d, target) && (!playingOnly || !d.paused)) return true;
    }
    return false;
}

}  // namespace engine
