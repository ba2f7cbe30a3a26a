#pragma once
// The controller of the main menu's and the level map's buttons: play, choosing a level, back,
// the settings panel with the sound and vibration toggles, the store and privacy-policy pages,
// and unlocking the first levels of its list after completions.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/render.hpp"

class MainMenu : public engine::Component {
public:
    engine::Image* soundbtn = nullptr;
    engine::Image* vibrationBtn = nullptr;
    engine::Sprite* AudActive = nullptr;
    engine::Sprite* AudDeactive = nullptr;
    engine::Sprite* VibActive = nullptr;
    engine::Sprite* VibDeactive = nullptr;
    engine::GameObject* settingPanel = nullptr;
    // Level scene names in unlock order (UnlockCheck); left out by the scene: the build's levels.
    std::vector<std::string> sceneName;

    // The scene the unknown-scene button asks for; it is not part of the build.
    static constexpr const char* kCarWashScene = "PCarWash";
    // Shown when a level button names a scene this build does not have yet.
    static constexpr const char* kComingSoonToast = "Coming soon!";
    static constexpr const char* kLevelMapScene = "Selection";

    void awake() override;
    void start() override;
    // The back key: closes the settings panel when it is open; on the level map goes back to the
    // main menu; on the main menu does nothing.
    void update() override;

    void ApplySettings();
    void Sound();
    void VibrationClick();

    void PlayBtn();
    // Opens the level `sce` (the map's level buttons pass their scene name).
    void Selection(const std::string& sce);
    void BackBtn();
    void SettingOn();
    void SettingOff();
    // Opens the store page (GameLinks record).
    void ratus();
    // Opens the privacy-policy page (GameLinks record).
    void privacypolicy();
    // Unlocks the first "LevelNo" + 1 scenes of sceneName.
    void UnlockCheck();
    void sceeme();
    void Grid(int scrol);

    // True when `scene` can be opened in this build; otherwise logs one line naming it and tells
    // the player with a short toast. Shared by the map's buttons.
    static bool LevelAvailable(engine::World& world, const std::string& scene);
};
