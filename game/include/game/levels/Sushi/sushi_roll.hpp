#pragma once
// The sushi level's second phase, on the object the first phase shows at its end: lay the nori
// sheet, paint in the rice, the ketchup and the mayonnaise, add the fillings, roll, add what
// remains and carry the roll to the tray; then the level is complete.
//
// A row of prompts (`ingredient`) leads it: one is shown at a time, `ingNo` is the step. The
// scene orders them; the code fixes that the first is the sheet, the three paint layers follow
// one another, and the rolling comes before the last piece (only RollBack brings the mat back
// with the rolled sushi that the last piece carries to the tray).
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class AudioSource;
class EraseLayer;
class EraseSurface;
class Image;
class Sprite;
class SpriteRenderer;
}  // namespace engine

class SceneControl;

class SushiRoll : public engine::Component {
public:
    static constexpr float kSheetSwitch = 1;     // the sheet -> the rice prompt
    static constexpr float kLayerSwitch = 0.5f;  // a paint layer done -> the next prompt
    static constexpr float kPieceSwitch = 0.7f;  // a piece placed -> the next prompt

    engine::GameObject* hintObj = nullptr;
    // The scene's background: a world sprite, as in the first phase.
    engine::SpriteRenderer* bg = nullptr;
    engine::Image* hint = nullptr;
    engine::Sprite* newBg = nullptr;
    engine::Sprite* hintBg = nullptr;
    std::vector<engine::EraseLayer*> sauses;      // the paint layers' cards
    std::vector<engine::GameObject*> ingredient;  // the prompts, in the order of the phase
    engine::GameObject* blackSheet = nullptr;
    engine::GameObject* roller = nullptr;
    engine::GameObject* sushiComp = nullptr;
    engine::Sprite* sushi = nullptr;
    engine::AudioSource* rollAud = nullptr;
    engine::GameObject* rice = nullptr;
    engine::GameObject* ketchup = nullptr;
    engine::GameObject* mayo = nullptr;
    engine::EraseSurface* riceScratch = nullptr;
    engine::EraseLayer* riceScratch1 = nullptr;
    engine::EraseSurface* ketchupScratch = nullptr;
    engine::EraseLayer* ketchupScratch1 = nullptr;
    engine::EraseSurface* mayoScratch = nullptr;
    engine::EraseLayer* mayoScratch1 = nullptr;
    std::vector<engine::GameObject*> vege;
    std::vector<engine::Vec3> vegePos;
    engine::AudioSource* swipAud = nullptr;
    int vegNo = 0;
    int ingNo = 0;
    SceneControl* sceneControl = nullptr;

    // The phase starts when its object first becomes active.
    void start() override;

    void AddBlack();
    void RiceComp();
    void KetchupComp();
    void MayoComp();
    void AddVege();
    void RollBack();

private:
    engine::Routine SwitchTask(float wait);
    engine::Routine SushiComplete();
    engine::Routine SushiTray();
    void Rice();
    void Ketchup();
    void Mayo();
    void SetRoll();
    void openLayer(engine::GameObject* layer, engine::EraseSurface* surface, engine::EraseLayer* card);
    bool rolled_ = false;  // RollBack has run
};
