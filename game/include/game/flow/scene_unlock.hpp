#pragma once
// One level button on the level map: shows the level locked or unlocked with its star grade,
// unlocks it when the locked button is chosen and opens it.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/render.hpp"

class SceneUnlock : public engine::Component {
public:
    std::string sceneLock;                       // the level's scene name, also its unlock key
    engine::Image* sceneSp = nullptr;            // the button's picture (the scene's picture is the locked one)
    engine::Sprite* unlockSp = nullptr;          // the unlocked picture
    engine::Sprite* goldStar = nullptr;          // a lit star
    engine::GameObject* adBtn = nullptr;         // the locked badge, hidden once unlocked
    engine::GameObject* star = nullptr;          // the row of star images
    std::vector<engine::Image*> starSp;          // the star images, left to right
    bool lockCheck = false;                      // forces the unlocked look (first level of the order)
    engine::RectTransform* container = nullptr;  // the map's scrolling content
    float yAxis = 0;                             // content position saved on unlock
    // Shown when this build does not have the level's scene yet (optional).
    engine::GameObject* comingSoon = nullptr;

    void start() override;
    // Lights star images 0..grade (a grade of 0 lights none).
    void SetStar();
    void FirstUnlock();
    // Unlocks the level, raises "LvlNo", saves the map position in "Rect" and opens the level.
    void UnlockScene();
};
