#pragma once
// A pulsing attention marker: the object's scale swings to scaleRange and back for ever.
#include "engine/core/component.hpp"

class Scaling : public engine::Component {
public:
    engine::GameObject* spriteSp = nullptr;  // the object to pulse
    float scaleRange = 1;                    // the pulse's peak scale

    void start() override;
};
