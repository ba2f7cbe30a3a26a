#pragma once
// Names of the platform room's types, for headers that only pass them around.

namespace engine {

class HostPlatform;
class JavaBridge;
class JavaObject;
class JavaValue;
class KeyValueStore;
class LogFile;

}  // namespace engine
