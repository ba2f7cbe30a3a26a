#pragma once
// The pool level's script, seven steps: net the fungus, throw out the trash, spray the stains off,
// mop the mud, put the drain cover back, fill the pool from the tap, put the toys in the water.
// Insects can be removed at any time and count for nothing.
//
// There is no step variable: the step is whichever tool's drag component or item's collider is
// on. Nothing here reads the pointer; every public operation is invoked by the scene's wiring
// (TriggerCheck relays, erase-task completions, presses), and each step ends in a timed set-up
// routine that moves the old tool away, plays the star burst and then makes the next thing
// usable. Only the collider of the item at the current index (trashNo, toyNo) is switched on, so
// trash and toys are handled strictly in array order.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class AudioSource;
class EraseLayer;
class EraseSurface;
class ParticleSystem;
class SpriteRenderer;
}  // namespace engine

class SceneControl;

class PoolManager : public engine::Component {
public:
    // Where each tool comes to rest (world y): what the player grabs (the net's pole, the spray,
    // the mop's head) lies clear of the bottom strip a banner can take, and the net's head stays
    // below the lowest fungus piece so it catches nothing before it is moved.
    static constexpr float kNetInY = -5.8f;
    static constexpr float kSprayInY = -5.75f;
    static constexpr float kMopInY = -4.0f;

    // Step 1: the net and the fungus pieces it catches.
    std::vector<engine::GameObject*> fungus;  // each has a 2D box collider
    engine::GameObject* net = nullptr;
    engine::GameObject* netCaught = nullptr;  // where a caught piece sits inside the net
    engine::AudioSource* fungPickAud = nullptr;
    int fungusNo = 0;  // pieces caught so far

    // Step 2: the trash, removed in array order, each with its hint hand.
    std::vector<engine::GameObject*> grabage;
    std::vector<engine::GameObject*> grabageHand;
    engine::AudioSource* trashSwip1 = nullptr;
    int trashNo = 0;  // items removed so far, and the index of the next one

    std::vector<engine::GameObject*> insect;

    // Step 3: the spray and the stain layer it rubs away (manager and card).
    engine::GameObject* spray = nullptr;
    engine::EraseSurface* shineScratch = nullptr;
    engine::EraseLayer* shineScratch1 = nullptr;

    // Step 4: the mop and the mud layer.
    engine::GameObject* mop = nullptr;
    engine::GameObject* DirtBody = nullptr;  // litter that goes when the spray step ends
    engine::EraseSurface* dirtScratch = nullptr;
    engine::EraseLayer* dirtScratch1 = nullptr;

    // Step 5: the cover.
    engine::Vec2 lidPosition{};
    engine::GameObject* lid = nullptr;
    engine::GameObject* lidHand = nullptr;

    // Step 6: the tap and the water.
    engine::GameObject* tape = nullptr;
    engine::GameObject* tapeHand = nullptr;
    engine::GameObject* waterFlow = nullptr;
    engine::SpriteRenderer* waterSp = nullptr;  // transparent in the scene, faded in while filling
    engine::AudioSource* waterFlowAud = nullptr;

    // Step 7: the toys, placed in array order.
    std::vector<engine::Vec2> toyPos;
    std::vector<engine::GameObject*> toy;
    std::vector<engine::GameObject*> toyHand;
    engine::AudioSource* toyAud = nullptr;
    int toyNo = 0;  // toys placed so far, and the index of the next one

    SceneControl* sceneControl = nullptr;
    engine::ParticleSystem* star = nullptr;  // the burst at the end of each step
    engine::AudioSource* particleAud = nullptr;

    void start() override;

    // Invoked by the scene's wiring; the argument is fixed per object there.
    void Fungus(int fungId);
    void CleanTrash(int trashId);
    void Spray();
    void RustClean();
    void Mop();
    void MudClean();
    void KillInsect(int insectNo);
    void FixLid();
    void FillWater();
    void PlaceToy(int toyId);

    // Run once by the delayed call "LevelComplete" after the last toy.
    void LevelComplete();

private:
    engine::Routine NetSetUp();
    engine::Routine GarbageSetup();
    engine::Routine MopSetUp();
    engine::Routine LidSetup();
    engine::Routine WaterSetUp();
    engine::Routine Filling();

    void playStar();
    // Shows the hint hand and switches on the collider of trash / toy `index`.
    void offerTrash(int index);
    void offerToy(int index);
};
