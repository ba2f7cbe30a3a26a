#pragma once
// The ads manager over the sandbox ad networks in one app instance.
#include <optional>
#include <string>

#include "client_runtime_fixture.hpp"
#include "engine/platform/host.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"
#include "monetization/configurations/configuration_loader.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "monetization/remote/remote_config_manager.hpp"

namespace runtime_testing {

class AdsTest : public ClientRuntimeTest {
protected:
    using AdsManager = Monetization::Runtime::Ads::AdsManager;

    // Binds the sandbox (default profile + `patch`), sets the launch's session and consent, and
    // starts the ads with the shipped ad-units record (after `configure` has changed it).
    void start(
        const nlohmann::json& patch = nlohmann::json::object(), int session = 1, bool consent = false,
        const std::function<void(Monetization::Runtime::Configurations::AdUnitsConfiguration&)>& configure = {}) {
        bind(patch);
        namespace cfg = Monetization::Runtime::Configurations;
        cfg::MonetizationPreferences::SessionCount.Set(session);
        cfg::MonetizationPreferences::HasUserConsent.Set(consent);
        auto loaded = Monetization::Runtime::Configurations::LoadConfiguration<cfg::AdUnitsConfiguration>();
        ASSERT_TRUE(loaded);
        cfg::AdUnitsConfiguration units = *loaded;
        if (configure) configure(units);
        AdsManager::Initialize(units);
    }
    std::optional<clients::sandbox::FullScreenAdView> showing() { return hub->adScreen().fullScreen(); }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (const auto& t : world.host().visibleToasts()) out.push_back(t.text);
        return out;
    }
    // Trace entries of `kind` whose details hold every member of `with`.
    int count(const char* kind, const nlohmann::json& with) {
        int n = 0;
        for (const auto& e : world.trace().ofKind(kind)) {
            bool all = true;
            for (auto it = with.begin(); it != with.end(); ++it)
                if (!e.details.contains(it.key()) || e.details[it.key()] != it.value()) all = false;
            n += all;
        }
        return n;
    }
    // Frames until `done` holds (at most `limit` seconds); false if it never did.
    template <class F>
    bool until(F done, double limit = 10) {
        for (int i = 0; i < limit * 60; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
};

}  // namespace runtime_testing
