#pragma once
// The pointer (mouse or first touch) and its routing to the user interface and to colliders.
//
// Backends and the scenario runner feed raw state between frames (feedPointer, feedTouchCount);
// phase 2 of each frame (beginFrame) turns it into this frame's state, which components read:
// pointerDown() the frame it went down, pointerUp() the frame it was released, pointerHeld() in
// between. Transitions are queued, and each frame takes at most one, so a press and release fed
// between two frames still show as down on one frame and up on the next.
//
// Phase 4 (route) sends the press on: the user interface first (the top-most raycast target
// consumes it, and a release over the same button clicks it); otherwise the front-most collider
// under the pointer (Physics::overlapPoint) gets onPointerDown on its object's enabled components,
// onPointerDrag on every later frame while held, onPointerUp on release and onPointerUpAsButton
// when released over that same object. An object destroyed or deactivated while pressed gets
// nothing more.
//
// Positions are screen pixels of the camera's logical screen, origin top-left, y down (camera.hpp).
#include <cstddef>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace engine {

class WorldCore;
class Button;
class GameObject;

// Keys besides the pointer that a game reacts to: Back is the phone's back button (Escape on the
// desktop), which levels and menus treat as their back or pause action. Inspect opens the
// developer's inspectors (F9 on the desktop).
enum class Key { Back, Inspect };

class Input {
public:
    explicit Input(WorldCore& world);

    // ---- feed (backends, scenario runner), between frames --------------------------------------
    // The pointer is (still) down or up at this screen position; a change of state is a press or
    // release, the same state again is a move.
    void feedPointer(bool down, Vec2 screenPos);
    // Fingers on the screen (0 with a mouse).
    void feedTouchCount(int count);
    // A key was pressed; keyDown(key) is true on the next frame only.
    void feedKey(Key key);

    // ---- this frame's state -------------------------------------------------------------------
    bool pointerDown() const { return down_; }
    bool pointerHeld() const { return held_; }
    bool pointerUp() const { return up_; }
    Vec2 pointerPosition() const { return position_; }
    // The pointer on the z = 0 plane of the world, through the main camera.
    Vec2 pointerWorldPosition() const;
    // Touches this frame; at most 1 while multi-touch is off.
    int touchCount() const { return touchCount_; }
    // True on the frame a fed key press arrived.
    bool keyDown(Key key) const { return (keysDown_ >> static_cast<unsigned>(key)) & 1u; }

    bool multiTouchEnabled() const { return multiTouch_; }
    void setMultiTouchEnabled(bool on) { multiTouch_ = on; }
    // Whether the system cursor is drawn (backends read it).
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool on) { cursorVisible_ = on; }

    // The object whose collider holds the current press (null when none, or the UI has it).
    GameObject* pressedObject() const;
    // True while the current press belongs to the user interface.
    bool pressConsumedByUi() const { return target_ == Target::Ui; }

    // The game is suspended (World::suspendGame): a press the game holds is taken from it, and
    // until resumeGame only the interface of what runs while suspended is routed to.
    void suspendGame();
    // The press taken at suspendGame ends for the game on the next frame: its collider gets
    // onPointerUp and pointerUp() is true that frame (unless a new press lands on it).
    void resumeGame();

    // Phase 2.
    void beginFrame();
    // Phase 4.
    void route();

private:
    enum class Target { None, Ui, Collider };
    enum class Kind { Move, Press, Release };
    struct Fed {
        Kind kind;
        Vec2 pos;
    };

    void routeDown();
    void routeUp();
    // The pressed object if it may still receive messages; clears the press otherwise.
    GameObject* livePressed();
    // Sends a pointer message to the enabled components of the object behind `ref`.
    template <class F>
    void send(ObjectRef ref, F&& call);

    WorldCore& world_;
    std::vector<Fed> queue_;
    size_t queueHead_ = 0;
    bool fedDown_ = false;  // state after the last fed event
    int fedTouches_ = 0;
    unsigned fedKeys_ = 0;  // bit per Key
    unsigned keysDown_ = 0;

    bool down_ = false, held_ = false, up_ = false;
    Vec2 position_{};
    int touchCount_ = 0;
    bool multiTouch_ = true;
    bool cursorVisible_ = true;

    Target target_ = Target::None;
    bool suspended_ = false;
    bool gameHeldAtSuspend_ = false;  // the game had the pointer down when the suspension began
    bool releaseForGame_ = false;     // end that press on the first frame after the suspension
    ObjectRef suspendedPress_;        // the collider that held it, if any
    ObjectRef pressed_;               // object of the pressed collider or UI hit
    ObjectRef buttonObject_;          // object of the pressed button, if any
    const Button* button_ = nullptr;  // compared only, never called through
};

}  // namespace engine
