#pragma once
// The first scene's controller: once the privacy policy is accepted (at once when it was accepted
// on an earlier launch) it fills the loading bar over loadingDuration seconds of game time, then
// opens the next scene of the build (index 1, the main menu).
#include <cstdint>

#include "engine/core/component.hpp"

namespace engine {
class Image;
}

class DummySplashLoading : public engine::Component {
public:
    void onEnable() override;
    void onDisable() override;
    void update() override;

    void LoadSplash();

    engine::Image* fillImage = nullptr;
    float loadingDuration = 2;
    float progress = 0;
    bool loading = false;

private:
    uint64_t subscription_ = 0;
};
