#pragma once

namespace Monetization::Runtime::Utilities {

// Something the runtime's persistent object ticks once per frame on the main thread.
class ITickable {
public:
    virtual ~ITickable() = default;
    virtual void Tick() = 0;
};

}  // namespace Monetization::Runtime::Utilities
