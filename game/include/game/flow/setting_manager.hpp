#pragma once
// The in-level pause panel with the sound and vibration toggles. The toggle logic is shared with
// the main menu through SettingToggles, which works on any pair of toggle images and sprites.
#include "engine/core/component.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/render.hpp"

// The sound and vibration switches over the stored "Sound" and "Vib" keys.
struct SettingToggles {
    engine::Image* soundbtn = nullptr;
    engine::Image* vibrationBtn = nullptr;
    engine::Sprite* AudActive = nullptr;
    engine::Sprite* AudDeactive = nullptr;
    engine::Sprite* VibActive = nullptr;
    engine::Sprite* VibDeactive = nullptr;

    // Creates both keys as 1 when absent, then shows the stored state and applies the master
    // volume (0 for sound off, 1 for on; other values change nothing).
    void ApplySettings() const;
    // Toggles sound, then vibrates 30 ms.
    void Sound() const;
    // Toggles vibration (switching on vibrates 50 ms), then vibrates 30 ms (silent when it has
    // just been switched off).
    void VibrationClick() const;
};

class SettingManager : public engine::Component {
public:
    engine::Image* soundbtn = nullptr;
    engine::Image* vibrationBtn = nullptr;
    engine::Sprite* AudActive = nullptr;
    engine::Sprite* AudDeactive = nullptr;
    engine::Sprite* VibActive = nullptr;
    engine::Sprite* VibDeactive = nullptr;
    engine::GameObject* pausePanel = nullptr;

    void start() override;
    // The back key: closes the pause panel when it is open, closes the hint panel, and otherwise
    // opens the pause panel while the level runs. Over the time-out review and the end panels it
    // does nothing: those panels have their own buttons.
    void update() override;
    void ApplySettings();
    void Sound();
    void VibrationClick();
    // Halts the level and shows the pause panel with an MREC.
    void PauseOn();
    // Resumes the level, hides the panel and the MREC, then asks for the interstitial "Setting".
    void PauseOff();

private:
    SettingToggles toggles() const;
};
