#pragma once
// The runtime's one persistent scene object ("MonetizationObject"): ticks the runtime every frame
// (dispatcher, delayed actions, then the no-internet watcher when enabled), reports pause and focus changes and
// disposes the remote configuration when it goes.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "monetization/utilities/i_tickable.hpp"

namespace Monetization::Runtime::Sdk {

class MonetizationBehaviour : public engine::Component {
public:
    using FocusId = uint64_t;
    // OnAppFocus: raised on the main thread with the new focus state; any thread may subscribe.
    static FocusId SubscribeOnAppFocus(std::function<void(bool)> handler);
    static void UnsubscribeOnAppFocus(FocusId id);

    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;
    void onApplicationFocus(bool focused) override;
    void onDestroy() override;

    std::vector<Utilities::ITickable*> tickables;
    // Fixed when the component starts: the frame loop ticks exactly that many.
    size_t tickablesCount = 0;

private:
    std::unique_ptr<Utilities::ITickable> internetWatcher_;
};

}  // namespace Monetization::Runtime::Sdk
