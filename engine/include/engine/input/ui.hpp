#pragma once
// The user interface: a canvas with reference size 1080x1920 (origin bottom-left, y up),
// rectangles with anchors, pivot, anchored position and size; images, text labels and buttons.
//
// Layout: a RectTransform's rectangle is placed inside its parent's rectangle. The anchors mark
// two points of the parent rectangle (fractions of its size); the rectangle's size is the
// distance between them plus sizeDelta; its pivot sits at the anchors' point interpolated by the
// pivot, moved by anchoredPosition. The object's Transform adds rotation about z and scale around
// the pivot (its localPosition is not used on the canvas; animations move anchoredPosition).
// The Canvas object's own rectangle is always the whole canvas. An object without a
// RectTransform below a canvas passes its parent's rectangle on unchanged.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/enum_names.hpp"
#include "engine/core/event.hpp"
#include "engine/core/fwd.hpp"
#include "engine/core/math.hpp"
#include "engine/render/fwd.hpp"

namespace engine {

class WorldCore;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size, canvas units
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 center() const { return {x + w / 2, y + h / 2}; }
    bool operator==(const Rect&) const = default;
};

// Marks the root of a user-interface tree. Only descendants of an active canvas are laid out,
// drawn and hit-tested. A canvas inside another canvas's tree is part of that tree.
class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;
    int sortingOrder = 0;                // canvases draw (and hit-test) in this order above the world
    float referencePixelsPerUnit = 100;  // sprite pixels per canvas unit at native size
};

// A 2D affine map (canvas <- local): p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 operator*(const Affine2& o) const;
    float determinant() const { return a * d - b * c; }
    // Inverse; the identity when the map is degenerate (check determinant() first).
    Affine2 inverse() const;
};

// Where a UI element lies: the map from its local frame (origin at its pivot) to canvas units and
// its rectangle in that frame.
struct UiFrame {
    Affine2 toCanvas;
    Vec2 rectMin{0, 0};
    Vec2 rectSize{Canvas::kReferenceWidth, Canvas::kReferenceHeight};
    void corners(Vec2 out[4]) const;  // bottom-left, bottom-right, top-right, top-left
    bool contains(Vec2 canvasPoint) const;
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    // The rectangle on the canvas, through the parents' rectangles (uses transform scale and
    // rotation; the axis-aligned bounds when rotated).
    Rect canvasRect() const;
    // The element's rectangle size in its own frame (before scale).
    Vec2 rectSize() const;
    // Frame of an object inside its canvas tree (the whole canvas for a Canvas object or a root).
    static UiFrame frameOf(const GameObject& o);
    // The child frame of `o` given its parent's frame.
    static UiFrame childFrame(const UiFrame& parent, const GameObject& o);
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
template <>
struct EnumNames<ImageType> {
    static constexpr const char* names[] = {"Simple", "Filled"};
};
template <>
struct EnumNames<FillMethod> {
    static constexpr const char* names[] = {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"};
};

// fillOrigin per method (as integers):
//   Horizontal: 0 left, 1 right             Vertical: 0 bottom, 1 top
//   Radial90:   0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right (the pivot corner)
//   Radial180:  0 bottom, 1 left, 2 top, 3 right (the pivot edge)
//   Radial360:  0 bottom, 1 right, 2 top, 3 left (where the sweep starts)
// True when the point `uv` (0..1 across the rectangle, v up) is shown by that fill.
bool fillCovers(FillMethod method, int origin, float amount, bool clockwise, Vec2 uv);

class Image : public Component {
public:
    Sprite* sprite = nullptr;  // none: a plain rectangle in `color`
    Color color{};
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool raycastTarget = true;
    // Sizes the rectangle to the sprite's pixels (at the canvas's reference pixels per unit) and
    // collapses stretched anchors to anchorMin. Logs and does nothing without sprite or rect.
    void setNativeSize();
    // True when a point in uv space (0..1) is drawn, given type and fill.
    bool shows(Vec2 uv) const;
};

enum class TextAlign { Left, Center, Right };
template <>
struct EnumNames<TextAlign> {
    static constexpr const char* names[] = {"Left", "Center", "Right"};
};

class Text : public Component {
public:
    std::string text;
    float fontSize = 48;
    Color color{0, 0, 0, 1};
    TextAlign alignment = TextAlign::Center;
    bool raycastTarget = false;
};

// Clicked when the pointer goes down and up over it (the press is consumed by the UI).
class Button : public Component {
public:
    bool interactable = true;
    Event onClick;
    // What a completed press does: invokes onClick when interactable and active-and-enabled.
    void click();
};

// Layout, hit-testing and the UI side of pointer routing.
class UiSystem {
public:
    explicit UiSystem(WorldCore& world) : world_(world) {}
    // Screen pixels (y down) -> canvas units (y up). The canvas fills the largest 9:16 view
    // centred on the screen; points on the bars outside it map outside 0..1080 x 0..1920.
    Vec2 screenToCanvas(Vec2 screen, Vec2 screenSize) const;
    // The inverse: canvas units -> screen pixels.
    Vec2 canvasToScreen(Vec2 canvas, Vec2 screenSize) const;
    // The top-most raycast target under a canvas point on an active canvas, or null: an
    // active-and-enabled Image or Text with raycastTarget whose rectangle holds the point. Later
    // in hierarchy order is on top (children above parents, later siblings above earlier ones),
    // and canvases with a higher sortingOrder are above lower ones (creation order on ties).
    // With `suspendedOnly`, only canvases of objects that run while the game is suspended count.
    Component* raycast(Vec2 canvasPoint, bool suspendedOnly = false) const;
    // The button a hit belongs to: on the hit's object or its nearest ancestor, or null.
    static Button* buttonFor(Component* hit);
    // Active root canvases in drawing order (lowest sortingOrder first). Reused storage.
    const std::vector<Canvas*>& activeCanvases() const;

private:
    WorldCore& world_;
    mutable std::vector<Canvas*> canvases_;
};

// Canvases and their elements for scenes and prefabs (the world registers every room's types).
void registerUiTypes(TypeRegistry& r);

}  // namespace engine
