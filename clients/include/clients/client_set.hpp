#pragma once
// The clients one launch uses. The app and the tests bind a set per launch; the runtime's static
// managers reach the clients through Clients(). Binding a new set (or starting a new app
// instance) shuts the previous set down first, which joins its threads, so no callback of an
// earlier launch can run in the next. The ad, consent and review clients join this set as they
// are added.
#include <memory>

#include "clients/adjust.hpp"
#include "clients/applovin_max.hpp"
#include "clients/appmetrica.hpp"
#include "clients/firebase_analytics.hpp"
#include "clients/firebase_app.hpp"
#include "clients/firebase_remote_config.hpp"
#include "clients/google_mobile_ads.hpp"
#include "clients/review.hpp"
#include "clients/ump.hpp"

namespace clients {

// What owns the clients' threads; Shutdown stops them and waits for them.
class ClientHost {
public:
    virtual ~ClientHost() = default;
    virtual void Shutdown() = 0;
};

struct ClientSet {
    std::shared_ptr<firebase::App> firebaseApp;
    std::shared_ptr<firebase::remote_config::RemoteConfig> remoteConfig;
    std::shared_ptr<firebase::analytics::Analytics> analytics;
    std::shared_ptr<appmetrica::AppMetrica> appMetrica;
    std::shared_ptr<adjust::Adjust> adjust;
    std::shared_ptr<ump::ConsentInformation> consent;
    std::shared_ptr<review::ReviewManager> review;
    std::shared_ptr<gma::MobileAds> mobileAds;
    std::shared_ptr<max::MaxSdk> max;
    std::shared_ptr<ClientHost> host;
};

// Shuts the bound set down, then binds `set` (main thread).
void BindClients(ClientSet set);
// Shuts the bound set down and binds none.
void UnbindClients();
// The bound set; members are null when nothing is bound (the runtime then treats the service as
// unavailable).
const ClientSet& Clients();

}  // namespace clients
