/*
 * Loads keyframe clips from JSON and plays them on a GameObject and its children. fromJson()
 * checks the data and sorts keys and events, which the later lookups depend on. play() resets the
 * clock and binds the curves to their objects; from then on update() feeds frame time to
 * advance(), which poses the targets with applyPose() and calls event methods through
 * fireEvents(). Either may run code that stops or restarts the animator, so play() and stop()
 * raise generation_, and the running call compares it to know when to give up.
 */
#include "engine/motion/animation.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world_core.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/clip_source.hpp"
#include "engine/motion/particles.hpp"
#include "engine/render/render.hpp"

namespace engine {

// ---- clip ------------------------------------------------------------------------------------

float AnimCurve::evaluate(float t) const {
    if (keys.empty()) return 0;
    // Outside the keys the end values hold. These checks also guarantee that the search below
    // lands on neither the first key nor the end, so both neighbours exist.
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // First key after t; its predecessor is at or before t.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
    const AnimKey& b = *it;
    const AnimKey& a = *(it - 1);
    // On or off cannot be blended: the value of the earlier key holds until the next one.
    if (property == AnimProperty::Active) return a.value;
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    // Keys (1, 10) and (3, 20) at t = 1.5 give 10 + 10 * 0.25 = 12.5.
    return a.value + (b.value - a.value) * ((t - a.time) / span);
}

bool AnimationClip::parseProperty(std::string_view s, AnimProperty& out) {
    struct Name {
        const char* name;
        AnimProperty p;
    };
    // Several spellings share one property; position.x and localPosition.x are both local. The
    // match is exact, and on failure out stays as it was.
    static constexpr Name names[] = {
        {"localPosition.x", AnimProperty::PositionX},
        {"localPosition.y", AnimProperty::PositionY},
        {"position.x", AnimProperty::PositionX},
        {"position.y", AnimProperty::PositionY},
        {"rotation.z", AnimProperty::RotationZ},
        {"localEulerAngles.z", AnimProperty::RotationZ},
        {"scale.x", AnimProperty::ScaleX},
        {"scale.y", AnimProperty::ScaleY},
        {"localScale.x", AnimProperty::ScaleX},
        {"localScale.y", AnimProperty::ScaleY},
        {"alpha", AnimProperty::Alpha},
        {"active", AnimProperty::Active},
    };
    for (const auto& n : names)
        if (s == n.name) {
            out = n.p;
            return true;
        }
    return false;
}

namespace {

using nlohmann::json;

float keyNumber(const json& v, const std::string& where) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0f : 0.0f;
    if (v.is_number()) return v.get<float>();
    throw std::runtime_error(where + ": expected a number or true/false, got " + v.dump());
}

}  // namespace

std::unique_ptr<AnimationClip> AnimationClip::fromJson(const json& j, std::string name) {
    if (!j.is_object()) throw std::runtime_error("an animation clip must be a JSON object");
    auto clip = std::make_unique<AnimationClip>();
    clip->name = std::move(name);
    float lastTime = 0;
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) throw std::runtime_error("\"loop\" must be true or false");
        clip->loop = j["loop"].get<bool>();
    }
    if (j.contains("curves")) {
        const json& curves = j["curves"];
        if (!curves.is_array()) throw std::runtime_error("\"curves\" must be an array");
        for (size_t i = 0; i < curves.size(); ++i) {
            const json& c = curves[i];
            const std::string where = "curves[" + std::to_string(i) + "]";
            if (!c.is_object()) throw std::runtime_error(where + ": expected an object");
            AnimCurve curve;
            if (!c.contains("property") || !c["property"].is_string())
                throw std::runtime_error(where + ": missing \"property\"");
            const std::string prop = c["property"].get<std::string>();
            if (!parseProperty(prop, curve.property))
                throw std::runtime_error(where + ": unknown property \"" + prop + "\"");
            if (c.contains("path")) {
                if (!c["path"].is_string()) throw std::runtime_error(where + ": \"path\" must be a string");
                curve.path = c["path"].get<std::string>();
            }
            if (!c.contains("keys") || !c["keys"].is_array() || c["keys"].empty())
                throw std::runtime_error(where + ": \"keys\" must be a non-empty array");
            for (size_t k = 0; k < c["keys"].size(); ++k) {
                const json& key = c["keys"][k];
                const std::string kw = where + ".keys[" + std::to_string(k) + "]";
                AnimKey ak;
                if (key.is_array() && key.size() == 2) {
                    if (!key[0].is_number()) throw std::runtime_error(kw + ": the time must be a number");
                    ak.time = key[0].get<float>();
                    ak.value = keyNumber(key[1], kw);
                } else if (key.is_object() && key.contains("time") && key.contains("value")) {
                    if (!key["time"].is_number()) throw std::runtime_error(kw + ": the time must be a number");
                    ak.time = key["time"].get<float>();
                    ak.value = keyNumber(key["value"], kw);
                } else {
                    throw std::runtime_error(kw + ": expected [time, value] or {\"time\", \"value\"}");
                }
                if (ak.time < 0) throw std::runtime_error(kw + ": negative time");
                curve.keys.push_back(ak);
            }
            // evaluate() searches by halves and needs ascending times. Keys at the same time keep
            // their file order, which makes a jump from one value to the next.
            std::stable_sort(curve.keys.begin(), curve.keys.end(),
                             [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
            lastTime = std::max(lastTime, curve.keys.back().time);
            clip->curves.push_back(std::move(curve));
        }
    }
    if (j.contains("events")) {
        const json& events = j["events"];
        if (!events.is_array()) throw std::runtime_error("\"events\" must be an array");
        for (size_t i = 0; i < events.size(); ++i) {
            const json& e = events[i];
            const std::string where = "events[" + std::to_string(i) + "]";
            if (!e.is_object() || !e.contains("time") || !e["time"].is_number() || !e.contains("method") ||
                !e["method"].is_string())
                throw std::runtime_error(where + ": expected {\"time\": seconds, \"method\": name, \"arg\": optional}");
            AnimEvent ev;
            ev.time = e["time"].get<float>();
            if (ev.time < 0) throw std::runtime_error(where + ": negative time");
            ev.method = e["method"].get<std::string>();
            try {
                // A missing "arg" is passed on as JSON null; a failure is rethrown with the
                // event's index.
                ev.arg = argFromJson(e.value("arg", json()));
            } catch (const std::exception& ex) {
                throw std::runtime_error(where + ": " + ex.what());
            }
            lastTime = std::max(lastTime, ev.time);
            clip->events.push_back(std::move(ev));
        }
        // fireEvents() stops at the first event beyond its range, so order matters; events at
        // equal times fire in file order.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    }
    // An explicit duration may be shorter than the last key or event; playback then ends or wraps
    // there, and events beyond it do not fire.
    if (j.contains("duration")) {
        if (!j["duration"].is_number()) throw std::runtime_error("\"duration\" must be a number");
        clip->duration = j["duration"].get<float>();
        if (!(clip->duration > 0)) throw std::runtime_error("\"duration\" must be above 0");
    } else {
        if (!(lastTime > 0)) throw std::runtime_error("no \"duration\" and no key or event after time 0");
        clip->duration = lastTime;
    }
    return clip;
}

// ---- animator --------------------------------------------------------------------------------

float Animator::normalizedTime() const {
    if (!clip || clip->duration <= 0) return 0;
    // Whole loops plus the fraction of the current one: two loops and 0.5 s into a 2 s clip give
    // 2.25.
    return static_cast<float>(loops_ + time_ / clip->duration);
}

GameObject* Animator::resolveTarget(const AnimCurve& c) {
    if (c.path.empty()) return &gameObject();
    Transform* t = &transform();
    size_t at = 0;
    // Empty parts are skipped, so "a//b" means "a/b"; at may equal the length after a trailing
    // slash. A missing child makes t null and ends the walk.
    while (t && at <= c.path.size()) {
        const size_t slash = c.path.find('/', at);
        const std::string_view part =
            std::string_view(c.path).substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (!part.empty()) t = t->find(part);
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return t ? &t->gameObject() : nullptr;
}

void Animator::play() {
    if (!clip) {
        logWarning("Animator on '" + gameObject().name() + "' has no clip to play");
        return;
    }
    // Tells an advance() or fireEvents() still on the stack that its playback is over.
    ++generation_;
    time_ = 0;
    loops_ = 0;
    playing_ = true;
    // Makes the next advance() include events at exactly time 0. No pose is applied until then.
    startPending_ = true;
    bind();
}

// targets_ runs parallel to the clip's curves, so a missing child still gets an empty ref to hold
// its index. Paths are looked up now, not per frame, so a rename takes effect at the next bind.
void Animator::bind() {
    targets_.clear();
    targets_.reserve(clip->curves.size());
    for (const AnimCurve& c : clip->curves) {
        GameObject* o = resolveTarget(c);
        if (!o)
            logWarning("Animation '" + clip->name + "': '" + gameObject().name() + "' has no child at '" + c.path +
                       "'");
        targets_.push_back(o ? o->ref() : ObjectRef{});
    }
}

void Animator::play(const std::string& clipName) {
    AnimationClip* found = nullptr;
    // Searched in order: the current clip, the clips list, then the clip source service. If none
    // has the name, whatever is playing goes on unchanged.
    if (clip && clip->name == clipName) found = clip;
    for (AnimationClip* c : clips)
        if (!found && c && c->name == clipName) found = c;
    if (!found)
        if (auto* source = worldCore().findService<AnimationClipSource>()) found = source->animationClip(clipName);
    if (!found) {
        logWarning("Animator on '" + gameObject().name() + "': no animation clip named '" + clipName + "'");
        return;
    }
    clip = found;
    play();
}

// Keeps the pose and time_ where they are; the next play() starts from 0 again.
void Animator::stop() {
    playing_ = false;
    ++generation_;
}

// Poses the targets without firing events and without changing playing_; a running animation goes
// on from the new time. Binding here lets it work before any play().
void Animator::sample(float t) {
    if (!clip) return;
    bind();
    time_ = std::clamp<double>(t, 0, clip->duration);
    applyPose(static_cast<float>(time_));
}

void Animator::onEnable() {
    if (playOnAwake && clip) play();
}

void Animator::onDisable() { stop(); }

void Animator::update() {
    // A speed of 0 or less pauses: playing_ stays set and time stands still, so a negative speed
    // does not play backwards.
    if (!playing_ || speed <= 0) return;
    const Time& tm = worldCore().time();
    advance(static_cast<double>(unscaledTime ? tm.unscaledDeltaTime : tm.deltaTime) * speed);
}

void Animator::applyPose(float t) {
    if (!clip) return;
    WorldCore& w = worldCore();
    // Both bounds are needed because clip can be reassigned without a bind(), leaving targets_
    // with another length.
    for (size_t i = 0; i < clip->curves.size() && i < targets_.size(); ++i) {
        GameObject* o = w.resolve(targets_[i]);
        if (!o) continue;
        const AnimCurve& c = clip->curves[i];
        const float v = c.evaluate(t);
        Transform& tr = o->transform();
        switch (c.property) {
            case AnimProperty::PositionX:
            case AnimProperty::PositionY: {
                const bool x = c.property == AnimProperty::PositionX;
                // UI layout reads anchoredPosition and ignores localPosition, so a RectTransform
                // must be moved this way.
                if (auto* rt = o->getComponent<RectTransform>()) {
                    (x ? rt->anchoredPosition.x : rt->anchoredPosition.y) = v;
                } else {
                    Vec3 p = tr.localPosition();
                    (x ? p.x : p.y) = v;
                    tr.setLocalPosition(p);
                }
                break;
            }
            case AnimProperty::RotationZ: {
                Vec3 e = tr.localEulerAngles();
                e.z = v;
                tr.setLocalEulerAngles(e);
                break;
            }
            case AnimProperty::ScaleX:
            case AnimProperty::ScaleY: {
                Vec3 s = tr.localScale();
                (c.property == AnimProperty::ScaleX ? s.x : s.y) = v;
                tr.setLocalScale(s);
                break;
            }
            case AnimProperty::Alpha:
                if (auto* sr = o->getComponent<SpriteRenderer>())
                    sr->color.a = v;
                else if (auto* img = o->getComponent<Image>())
                    img->color.a = v;
                else if (auto* txt = o->getComponent<Text>())
                    txt->color.a = v;
                break;
            case AnimProperty::Active:
                // May deactivate the animator's own object, which is why advance() checks
                // generation_ and playing_ after a pose.
                o->setActive(v >= 0.5f);
                break;
        }
    }
}

// Fires events after from and up to to, with a small tolerance; inclusiveStart also admits one at
// from itself. An event on a frame boundary, say at 0.5, fires in the frame ending there and is
// left out by the one starting there. False means that the playback was changed or ended and the
// caller must stop.
bool Animator::fireEvents(double from, double to, bool inclusiveStart) {
    const uint64_t gen = generation_;
    const AnimationClip* c = clip;
    constexpr double eps = Time::kEpsilon;
    for (size_t i = 0; i < c->events.size(); ++i) {
        const AnimEvent& e = c->events[i];
        const bool after = inclusiveStart ? e.time >= from : e.time > from + eps;
        if (!after) continue;
        if (e.time > to + eps) break;
        // Every component of the animated object that has the method receives it. Index loop:
        // a receiver may add components.
        GameObject& o = gameObject();
        bool received = false;
        for (size_t k = 0; k < o.components().size(); ++k) {
            Component* comp = o.components()[k].get();
            if (comp->isDestroyed() || !comp->typeInfo() || !comp->typeInfo()->findMethod(e.method)) continue;
            received = true;
            invokeMethod(*comp, e.method, e.arg);
        }
        if (!received)
            logWarning("Animation event '" + e.method + "' of clip '" + c->name + "' has no receiver on '" + o.name() +
                       "'");
        if (generation_ != gen || !playing_ || isDestroyed() || !isActiveAndEnabled()) return false;
    }
    return true;
}

void Animator::advance(double dt) {
    if (!playing_ || !clip) return;
    // Negated so that NaN becomes 0 as well as negative values.
    if (!(dt > 0)) dt = 0;
    const uint64_t gen = generation_;
    const double len = clip->duration;
    double from = time_;
    double to = time_ + dt;
    bool inclusive = startPending_;
    startPending_ = false;
    if (!(len > 0)) {  // degenerate clip: everything happens at once
        applyPose(0);
        if (!fireEvents(0, 0, true)) return;
        playing_ = false;
        return;
    }
    for (;;) {
        if (to + Time::kEpsilon < len) {
            time_ = to;
            applyPose(static_cast<float>(to));
            if (generation_ != gen || !playing_) return;
            fireEvents(from, to, inclusive);
            return;
        }
        // This pass ends within the frame.
        if (!clip->loop) {
            // A clip that does not loop holds its last pose. A looping one skips it, since the
            // wrapped pose follows in the same call.
            time_ = len;
            applyPose(static_cast<float>(len));
            if (generation_ != gen || !playing_) return;
        }
        if (!fireEvents(from, len, inclusive)) return;
        if (!clip->loop) {
            // Set after the events, so a receiver that calls play() is not stopped again:
            // fireEvents() has returned false by then.
            playing_ = false;
            return;
        }
        ++loops_;
        // With length 1, time 0.75 and dt 0.5, to is 1.25: events up to 1 fire, then to becomes
        // 0.25 and those from 0 to 0.25 follow. The max covers a to just short of the length,
        // within the tolerance. A long frame passes here several times.
        to = std::max(0.0, to - len);
        from = 0;
        inclusive = true;
    }
}

// ---- registration ----------------------------------------------------------------------------

void registerAnimationTypes(TypeRegistry& r) {
    r.add<Animator>("Animator")
        .field("clip", &Animator::clip)
        .field("clips", &Animator::clips)
        .field("playOnAwake", &Animator::playOnAwake)
        .field("speed", &Animator::speed)
        .field("unscaledTime", &Animator::unscaledTime)
        .method("play", static_cast<void (Animator::*)()>(&Animator::play))
        .method("playClip", static_cast<void (Animator::*)(const std::string&)>(&Animator::play))
        .method("stop", &Animator::stop)
        .method("Play", static_cast<void (Animator::*)()>(&Animator::play))
        .method("Stop", &Animator::stop);
    // Particle types are registered from here, so a caller needs no separate call for them.
    registerParticleTypes(r);
}

}  // namespace engine
