#pragma once
// Names of the input room's types, for headers that only pass them around.

namespace engine {

class Button;
class Canvas;
class Gui;
class Image;
class Input;
class RectTransform;
class Text;
class UiSystem;
struct Rect;
struct UiFrame;

}  // namespace engine
