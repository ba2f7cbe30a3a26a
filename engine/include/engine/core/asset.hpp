#pragma once
#include <string>

namespace engine {

// A loaded asset (sprite, audio clip, animation clip, ...), referenced from scene fields by name.
class Asset {
public:
    virtual ~Asset() = default;
    std::string name;
};

}  // namespace engine
