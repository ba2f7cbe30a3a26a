#pragma once
// Where an animator finds a clip by name when it holds none of that name: the asset library,
// which stands in a room above (the world provides it as this service).
#include <string_view>

#include "engine/motion/fwd.hpp"

namespace engine {

class AnimationClipSource {
public:
    virtual ~AnimationClipSource() = default;
    virtual AnimationClip* animationClip(std::string_view name) = 0;
};

}  // namespace engine
