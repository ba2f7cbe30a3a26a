#pragma once
// Names of the audio room's types, for headers that only pass them around.

namespace engine {

class AudioClip;
class AudioDevice;
class AudioSource;
class AudioSystem;

}  // namespace engine
