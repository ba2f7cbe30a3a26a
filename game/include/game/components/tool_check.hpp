#pragma once
// A tool that only works while its marker child is active: a press answers "yes" or "no", and a
// release in the wrong state sends the tool back to where it started.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace engine {
class AudioSource;
}

class ToolCheck : public engine::Component {
public:
    engine::GameObject* objChild = nullptr;  // while active in the hierarchy, this is the right tool
    engine::AudioSource* yes = nullptr;
    engine::AudioSource* no = nullptr;
    engine::Vec2 fillVect{};                // home position, taken on start
    engine::GameObject* toolPos = nullptr;  // the object itself, taken on start

    void start() override;
    void onPointerDown() override;
    void onPointerUp() override;

private:
    bool rightTool() const;
};
