#pragma once
// A level's own music: while this component's scene runs, it replaces the shared background
// music, which resumes when the component is disabled or its scene goes away.
#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"

class AudioHandler : public engine::Component {
public:
    engine::AudioSource* sceneAud = nullptr;  // the level's own music

    void start() override;
    void onDisable() override;
    // Plays the shared background music again and stops the level's own.
    void AudioReset();
};
