#pragma once
// The persistent holder of the shared sounds: the button click, the background music and the
// complete and fail clips the level session plays. It lives in the splash scene and survives
// every later scene load; the first instance of a run wins and a later copy removes itself, so
// there is never a second background music.
#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/core/process.hpp"

class SoundManager : public engine::Component {
public:
    // The shared instance of this run (null until the first one starts, and after it is gone).
    static inline engine::ProcessStatic<SoundManager*> instance{"SoundManager.instance", nullptr};

    engine::AudioSource* btnCk = nullptr;  // the button click, played by every button
    engine::AudioSource* bgAud = nullptr;  // the background music
    engine::AudioClip* fail = nullptr;     // played by the level session on failure
    engine::AudioClip* comp = nullptr;     // played by the level session on completion

    // Registers as the shared instance at once (or removes itself when one exists), so scripts
    // that start in the same pass already find it.
    void awake() override;
    void start() override;
    void onDestroy() override;

    // Makes the shared instance from the "SoundManager" prefab when the run has none yet (a level
    // or menu opened directly, not through the splash and the main menu). Answers the instance,
    // or null when the prefab cannot be made (one error line).
    static SoundManager* Ensure(engine::World& world);
    static constexpr const char* kPrefab = "SoundManager";

    // "Click": plays the shared click sound (when there is an instance with a click source) and
    // records a "click" trace entry either way, so a button press is visible in a session.
    static void Click();
};
