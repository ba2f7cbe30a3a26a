#pragma once
// Names of the render room's types, for headers that only pass them around.

namespace engine {

class EraseLayer;
class EraseSurface;
class EraseTool;
class PixelSource;
class Sprite;
class SpriteRenderer;
struct Camera;
struct DrawItem;
struct DrawList;

}  // namespace engine
