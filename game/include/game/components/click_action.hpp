#pragma once
// Turns a press on the object, or the marker events of its animation, into scene-wired events.
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"

namespace engine {
class AudioSource;
}

class ClickAction : public engine::Component {
public:
    engine::AudioSource* toolAud = nullptr;
    engine::Event aniEvent;
    engine::Event aniEndEvent;
    engine::Event onClick;

    void onPointerDown() override;

    // Animation markers.
    void AnimationEvent();
    void AnimatoinEnd();  // the marker at the clip's end; the scenes call it by this name
    void AudioPlay();
};
