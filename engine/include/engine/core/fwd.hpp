#pragma once
// Names of the core room's types, for headers that only pass them around.

namespace engine {

class Asset;
class Component;
class Event;
class GameObject;
class ProcessRegistry;
class Random;
class Routine;
class Scheduler;
class Trace;
class Transform;
class TypeRegistry;
class WorldCore;
struct Affine;
struct Color;
struct ObjectRef;
struct Time;
struct TraceEntry;
struct TypeInfo;
struct Vec2;
struct Vec3;
struct WorldOptions;

// The World itself stands in the world room on top; core code names it only to hand it on.
class World;

}  // namespace engine
