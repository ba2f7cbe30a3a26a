#pragma once
// Holds build index 0 until the splash exists: loads the scene at `buildIndex` (the main menu)
// as soon as it starts.
#include "engine/core/component.hpp"

class BootLoader : public engine::Component {
public:
    int buildIndex = 1;
    void start() override;
};
