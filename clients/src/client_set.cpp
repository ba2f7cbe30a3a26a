#include "clients/client_set.hpp"

#include "engine/core/process.hpp"

namespace clients {

namespace {

ClientSet& bound() {
    static ClientSet s;
    return s;
}

void shutdownBound() {
    ClientSet old = std::move(bound());
    bound() = ClientSet{};
    if (old.host) old.host->Shutdown();
}

// A new app instance starts with no clients: the previous launch's threads are joined before the
// next launch binds its own.
const bool kResetRegistered = [] {
    engine::ProcessRegistry::registerReset("clients.ClientSet", [] { shutdownBound(); });
    return true;
}();

}  // namespace

void BindClients(ClientSet set) {
    shutdownBound();
    bound() = std::move(set);
}

void UnbindClients() { shutdownBound(); }

const ClientSet& Clients() { return bound(); }

}  // namespace clients
