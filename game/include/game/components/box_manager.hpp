#pragma once
// A box of the sorting board (a 2D trigger area): its slots, one per item that belongs here. An
// assigned item snaps into its slot as soon as it touches the box, even while held, and is
// counted once it has been released; taking it out un-counts it again.
#include <vector>

#include "engine/core/reflection.hpp"

namespace engine {
class BoxCollider;
}

class BoxManager : public engine::Component {
public:
    struct Slot {
        engine::GameObject* placePosition = nullptr;     // where the item sits (position, rotation)
        engine::GameObject* displacePosition = nullptr;  // takes the assigned item's rotation on start
        engine::GameObject* assignedObject = nullptr;    // the item that belongs here
    };

    engine::BoxCollider* boxCol = nullptr;  // taken on start and enabled
    std::vector<Slot> slots;
    std::vector<engine::GameObject*> placedObj;  // items counted as placed
    bool _sot = false;                           // counted as full by the container
    bool layerCh = false;                        // placed items take their own sortLy instead of order 1

    void start() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void SetDisplacedPosition();
    void ListCheck(engine::GameObject* obj);
    void CheckStatus();
};

namespace engine {
// {"placePosition": "@id", "displacePosition": "@id", "assignedObject": "@id"} (each may be null).
template <>
struct FieldCodec<BoxManager::Slot> {
    static void read(BoxManager::Slot& v, const json& j, const FieldContext& ctx);
    static json write(const BoxManager::Slot& v);
};
}  // namespace engine
