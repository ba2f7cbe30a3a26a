#pragma once
// The bed-making level's script. The player taps the bedding off the dirty bed piece by piece
// (RemoveSet, in array order: only the next piece's collider is on), then taps the bed's grid
// off (RemoveGrid); the wooden pieces under it jump into the bucket, and the mattress is cleaned
// in a chain of rub-to-clean steps indexed by `stepNo` (dirts[k] rubbed off with tool[k]; taking
// the tool, Tool, lets the player rub; the layer's Cleaner calls Cleaning). After the last step
// the bedding flies back, clean, in the reverse order of its removal, and the level completes.
//
// The scene starts with only bedSet[0]'s collider on, `gridCol` off, the bucket off to the side
// and every dirt layer and tool hidden.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class AudioSource;
class BoxCollider;
class EraseSurface;
class Sprite;
}  // namespace engine

class SceneControl;

class BedSetup : public engine::Component {
public:
    // Pieces of bedding that uncover the grid.
    static constexpr int kBeddingPieces = 4;
    static inline const engine::Vec3 kOffScreen{-15, -4, 0};  // where a removed piece goes
    static constexpr float kRemoveSeconds = 0.7f;
    static constexpr float kBucketSeconds = 0.5f;
    static inline const engine::Vec3 kBucketDrop{0, -3, 0};  // where the wooden pieces land
    static constexpr float kJumpHeight = 5;
    static constexpr float kJumpSeconds = 0.5f;
    static constexpr float kGridOffX = 15;
    static constexpr float kWoodStartWait = 0.7f;
    static constexpr float kWoodEach = 0.2f;
    static constexpr float kWoodEndWait = 0.7f;
    static constexpr float kFirstStepWait = 1;
    static constexpr float kMakeEach = 0.3f;
    static constexpr float kEndAnimWait = 1;
    static constexpr float kCompleteWait = 3;

    std::vector<engine::Vec3> bedSetPos;      // each piece's place on the made bed (world)
    std::vector<engine::GameObject*> bedSet;  // the bedding, in removal order
    std::vector<engine::GameObject*> woodPiece;
    std::vector<engine::Sprite*> bedSetSP;  // each piece's clean picture
    engine::GameObject* bucket = nullptr;
    engine::GameObject* endAnim = nullptr;
    engine::BoxCollider* gridCol = nullptr;
    engine::AudioSource* woodAud = nullptr;
    engine::AudioSource* clickAud = nullptr;
    engine::AudioSource* swipAud = nullptr;
    int bedNo = 0;
    std::vector<engine::GameObject*> dirts;  // one layer per cleaning step: its length is the step count
    std::vector<engine::GameObject*> tool;   // one tool per step, same order
    SceneControl* sceneControl = nullptr;
    std::vector<engine::EraseSurface*> cardManager;  // the surface of each step
    int stepNo = 0;

    // Names scene data the level cannot run on (one line each).
    void start() override;

    void RemoveSet(int objNo);
    void RemoveGrid();
    void Tool();
    void Cleaning();
    void LevelComplete();

    // True from the last step's end on: the bed is being made and the level is finishing.
    bool making() const { return making_; }

private:
    // The last layer is rubbed clean: the player's part is over (the bed making is the level's).
    void LastLayerClean();
    engine::Routine WoodDrop();
    engine::Routine MakeBed();
    bool making_ = false;
};
