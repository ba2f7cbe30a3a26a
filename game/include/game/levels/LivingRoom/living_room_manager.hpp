#pragma once
// The living room level links three phases: the baskets are put in their places (a sorting board
// that hands over instead of completing), the scattered items are tidied into the baskets (a
// second board), then the floor is mopped (an erase layer), which ends the level. Every public
// operation is invoked by the scene: the boards' completion events, the mop's first contact
// with the floor and the floor's completion.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class BoxCollider;
class EraseLayer;
class EraseSurface;
}  // namespace engine

class BoxContainer;
class SceneControl;

class LivingRoomManager : public engine::Component {
public:
    static constexpr float kMopReadySeconds = 0.5f;  // items all placed -> the mop can be dragged
    static constexpr float kMopAwayY = -20;
    static constexpr float kMopAwaySeconds = 0.5f;
    static constexpr float kCompleteDelay = 1;

    std::vector<engine::GameObject*> basket;  // the baskets as they stand once placed
    engine::GameObject* objectHolder = nullptr;
    BoxContainer* basketBox = nullptr;
    engine::GameObject* mop = nullptr;
    engine::EraseSurface* dirtScratch = nullptr;
    engine::EraseLayer* dirtScratch1 = nullptr;
    std::vector<engine::BoxCollider*> itemControl;  // off until the baskets are placed
    BoxContainer* itemBox = nullptr;
    SceneControl* sceneControl = nullptr;

    void start() override;

    void BasketPlaced();
    void ItemPlace();
    void Mop();
    void MudClean();

private:
    friend void registerLivingRoomTypes();
    // The floor is mopped clean enough: the player's last task is done.
    void FloorMet();
    engine::Routine MopSetUp();
    void LevelComplete();
};
