#pragma once
// The cloth washing level: after the laundry is sorted, the baskets are pushed aside, the machine's
// door opens, the dirty clothes go in, the door shuts, the detergent box is opened, powder poured
// and the box shut, the machine runs for 9 s, and the door opens on clean clothes. The script never
// reads the pointer: the scene's taps invoke its operations, and the tap areas it switches on and
// off decide which tap is possible next.
#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class Animator;
class AudioSource;
class BoxCollider;
class Sprite;
class SpriteRenderer;
}  // namespace engine

class SceneControl;

class ClothManager : public engine::Component {
public:
    static constexpr float kWashSeconds = 9;
    static constexpr float kPourWait = 1;  // the box tilts before the powder lands
    static constexpr float kPowderGrowSeconds = 0.5f;
    static constexpr float kBasketSeconds = 0.5f;
    static constexpr float kWhiteBasketX = 3, kColourBasketX = 2;
    static constexpr int kDoorShutOrder = 5;           // over the laundry
    static constexpr int kDoorOpenAfterWashOrder = 2;  // under the clean laundry
    static constexpr float kCompleteDelay = 1;

    engine::GameObject* machine = nullptr;
    engine::GameObject* bucket = nullptr;
    engine::SpriteRenderer* door = nullptr;
    engine::Sprite* openDoor = nullptr;
    engine::Sprite* closeDoor = nullptr;
    engine::BoxCollider* statusCol = nullptr;  // the start button
    engine::BoxCollider* doorCol = nullptr;
    engine::GameObject* washingCloth = nullptr;
    engine::AudioSource* doorAud = nullptr;
    engine::GameObject* bicketDirt = nullptr;
    engine::GameObject* bucketClean = nullptr;
    engine::GameObject* powder = nullptr;
    engine::BoxCollider* detBoxCol = nullptr;
    engine::SpriteRenderer* powderBox = nullptr;
    engine::Sprite* openBox = nullptr;
    engine::Sprite* closeBox = nullptr;
    engine::BoxCollider* powderCol = nullptr;
    engine::Animator* detAnim = nullptr;
    engine::AudioSource* detergentAud = nullptr;
    engine::AudioSource* powderAud = nullptr;
    engine::GameObject* whiteBuc = nullptr;
    engine::GameObject* colorBuc = nullptr;
    engine::GameObject* mach1 = nullptr;
    engine::GameObject* mach2 = nullptr;
    SceneControl* sceneControl = nullptr;
    bool doorCheck = false;   // the clothes are in: the next door tap shuts the door
    bool deteCheck = false;   // the detergent box is the next thing to open
    bool cleanCheck = false;  // the wash is over

    void start() override;

    void SeprationComp();
    void SwipBucket();
    void OpenDoor();
    void PlaceCloth();
    // Opens the box while deteCheck is set, else shuts it and arms the start button. Shutting
    // also ends the box's part, so it cannot arm the start button again once the wash is running.
    void Detergent();
    void AddPowder();
    void TurnOn();
    // Halts the level and ends it a second later; only the first call counts.
    void LevelComp();

private:
    friend void registerClothCleaningTypes();
    void EndWash();
    engine::Routine Pouring();
    bool completing_ = false;
};
