#pragma once
// The user interface: a canvas with reference size 1080x1920 (origin bottom-left, y up),
// rectangles with anchors, pivot, anchored position and size; images, text labels and buttons.
// (Completed by the rendering module.)
#include <string>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/reflection.hpp"
#include "engine/render.hpp"

namespace engine {

class World;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size, canvas units
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// Marks the root of a user-interface tree. Only descendants of an active canvas are laid out,
// drawn and hit-tested.
class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;
    int sortingOrder = 0;  // canvases draw (and hit-test) in this order above the world
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    // The rectangle on the canvas, through the parents' rectangles (uses transform scale).
    Rect canvasRect() const;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
template <> struct EnumNames<ImageType> { static constexpr const char* names[] = {"Simple", "Filled"}; };
template <> struct EnumNames<FillMethod> {
    static constexpr const char* names[] = {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"};
};

class Image : public Component {
public:
    Sprite* sprite = nullptr;
    Color color{};
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    int fillOrigin = 0;
    bool raycastTarget = true;
    void setNativeSize();
};

enum class TextAlign { Left, Center, Right };
template <> struct EnumNames<TextAlign> { static constexpr const char* names[] = {"Left", "Center", "Right"}; };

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
    void click();  // what a completed press does
};

// Layout, hit-testing and the UI side of pointer routing.
class UiSystem {
public:
    explicit UiSystem(World& world) : world_(world) {}
    // Screen pixels -> canvas units for a screen of that size (the canvas fills the 9:16 view).
    Vec2 screenToCanvas(Vec2 screen, Vec2 screenSize) const;
    // The top-most raycast target under a canvas point on an active canvas, or null.
    Component* raycast(Vec2 canvasPoint) const;

private:
    World& world_;
};

}  // namespace engine
