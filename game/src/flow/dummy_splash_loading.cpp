#include "game/flow/dummy_splash_loading.hpp"

#include "engine/input/ui.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "services/monetization_services.hpp"

void DummySplashLoading::onEnable() {
    subscription_ = MonetizationServices::SDK::OnPolicyAccepted.Subscribe([this] { LoadSplash(); });
}

void DummySplashLoading::onDisable() {
    if (subscription_) MonetizationServices::SDK::OnPolicyAccepted.Unsubscribe(subscription_);
    subscription_ = 0;
}

void DummySplashLoading::LoadSplash() {
    // Once per splash: a second acceptance must not restart the bar or load twice.
    if (loading) return;
    loading = true;
    progress = 0;
    if (fillImage) fillImage->fillAmount = 0;
}

void DummySplashLoading::update() {
    if (!loading) return;
    progress += world().time().deltaTime / (loadingDuration > 0 ? loadingDuration : 1e-6f);
    if (fillImage) fillImage->fillAmount = progress;
    // The fill may pass 1 on its last step.
    if (progress < 1) return;
    loading = false;
    world().scenes().loadScene(1);
}
