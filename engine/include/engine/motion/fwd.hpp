#pragma once
// Names of the motion room's types, for headers that only pass them around.

namespace engine {

class AnimationClip;
class Animator;
class ParticleSystem;
class Tween;
class TweenManager;
struct TweenTarget;

}  // namespace engine
