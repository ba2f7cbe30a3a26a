#pragma once
// A tool the player drags with one finger (a sponge, a brush, a shower head). It straightens
// while held, can grow and come to the front while dragged, can switch on an effect object and a
// sound while held, and is kept inside a rectangle of the play area every frame, held or not.
// Let go where a banner can be or under the level's buttons and labels, it slides back into the
// open.
// Presses are ignored while the level is halted; releases are not, so a tool always comes back
// to rest. On the desktop the cursor is hidden while a tool is held; it comes back however the
// hold ends (a release, the tool hidden or destroyed mid-drag, a press the system ended).
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace engine {
class AudioSource;
class SpriteRenderer;
}  // namespace engine

class DragControl : public engine::Component {
public:
    engine::SpriteRenderer* thisSp = nullptr;  // its sorting order is raised while dragged
    engine::GameObject* water = nullptr;       // shown while held (water jet, foam)
    engine::AudioSource* toolAud = nullptr;    // played while held
    // Only the depth is used: where the pointer is turned into world coordinates.
    engine::Vec3 screenPoint{0, 0, 0};
    // Object position minus pointer position at the press.
    engine::Vec3 offset{};
    float objScale = 1;  // uniform scale while dragged (with layerCh)
    float restSize = 1;  // uniform scale at rest, taken on start
    bool layerCh = false;
    float minX = -3.3f, maxX = 3.3f;
    float minY = -7.0f, maxY = 6.0f;
    engine::Vec3 originalRotation{};  // Euler degrees, taken on start

    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    void onPointerDown() override;
    void onPointerDrag() override;
    void onPointerUp() override;

    static float ClampValue(float value, float min, float max);

    // True between an accepted press and its release (or the component being disabled).
    bool held() const { return held_; }

private:
    engine::Vec3 pointerWorld() const;
    // Slides a tool let go where a banner can be, or under the level's buttons and labels, back
    // into the open.
    void keepClearOfInterface();

    // Shows the cursor again if this tool hid it.
    void showCursor();
    // The hold, passed on to the tool's EraseTool if it has one.
    void setHeld(bool on);

    bool held_ = false;
    bool hidCursor_ = false;  // this tool hid the cursor and has not shown it again
};
