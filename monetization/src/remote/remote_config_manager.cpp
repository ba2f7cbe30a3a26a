/*
 * Puts one static front over a replaceable remote config service and keeps a live configuration
 * record built from that service's JSON text. Both sit in function-local statics that start empty
 * and are filled on first use, so a reset only has to empty them. When a fetch completes, the
 * subscribed refresh reads the text under REMOTE_KEY, applies it to a copy of the record and
 * assigns the result back. Subscribers belong to the service object, so replacing the service has
 * to move them across.
 */
#include "monetization/remote/remote_config_manager.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/json_input.hpp"
#include "engine/core/process.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/remote/firebase_remote_config_service.hpp"

namespace Monetization::Runtime::RemoteConfig {

namespace {

std::unique_ptr<BaseRemoteConfigService>& service() {
    static std::unique_ptr<BaseRemoteConfigService> s;
    return s;
}

std::unique_ptr<Configurations::RemoteConfiguration>& liveRecord() {
    static std::unique_ptr<Configurations::RemoteConfiguration> r;
    return r;
}

// A new app instance starts with a fresh service and no live record, as a new process would.
const bool kResetRegistered = [] {
    engine::ProcessRegistry::registerReset("RemoteConfigManager.remoteConfig", [] {
        service().reset();
        liveRecord().reset();
    });
    return true;
}();

}  // namespace

Configurations::RemoteConfiguration& RemoteConfigManager::Configuration() {
    // The refresh creates the record before anything can fail, so the dereference below holds even
    // when the lookup throws or the text is empty.
    if (!liveRecord()) CreateAndUpdateConfig();
    return *liveRecord();
}

void RemoteConfigManager::CreateAndUpdateConfig() {
    auto& record = liveRecord();
    if (!record) record = std::make_unique<Configurations::RemoteConfiguration>();
    std::string text;
    try {
        text = remoteConfig().GetRemoteValue<std::string>(REMOTE_KEY).Value;
    } catch (const std::exception& e) {
        Logger::Message::LogException(Logger::Tag::Firebase, e);
        return;
    }
    if (text.empty()) return;
    // A malformed remote text keeps the record as it is rather than half-applying it.
    try {
        // The game's one JSON entry point: a nesting limit and one message with the place.
        const nlohmann::json j = engine::parseJsonDocument(text, "AdsSettings");
        // The later assignment changes the existing record in place, so references handed out by
        // Configuration() stay valid until Dispose or a reset.
        Configurations::RemoteConfiguration updated = *record;
        updated.Overwrite(j);
        *record = updated;
    } catch (const std::exception& e) {
        Logger::Message::LogError(Logger::Tag::Firebase, std::string("AdsSettings is not usable: ") + e.what());
    }
}

BaseRemoteConfigService& RemoteConfigManager::remoteConfig() {
    auto& s = service();
    if (!s) s = std::make_unique<FirebaseRemoteConfigService>();
    return *s;
}

// Carries registered defaults and fetch subscribers over to the replacement. Passing null drops
// both with the old service, and the next remoteConfig() call then creates a Firebase one.
void RemoteConfigManager::UseService(std::unique_ptr<BaseRemoteConfigService> replacement) {
    auto& current = service();
    if (current && replacement) {
        for (auto& [key, value] : current->RegisteredDefaults()) replacement->AddOrUpdateValue(key, value);
        replacement->OnFetchComplete.TakeSubscribersFrom(current->OnFetchComplete);
    }
    current = std::move(replacement);
}

void RemoteConfigManager::Initialize() {
    // Subscribing first means a fetch that completes inside the service's Initialize still
    // refreshes the record.
    SubscribeOnFetchComplete([] { CreateAndUpdateConfig(); });
    remoteConfig().Initialize();
}

void RemoteConfigManager::Dispose() {
    liveRecord().reset();
    // The new service starts without the old one's defaults and subscribers; unlike UseService,
    // nothing is carried over.
    service() = std::make_unique<FirebaseRemoteConfigService>();
}

FetchCompleteEvent::Id RemoteConfigManager::SubscribeOnFetchComplete(std::function<void()> handler) {
    return remoteConfig().OnFetchComplete.Subscribe(std::move(handler));
}

void RemoteConfigManager::UnsubscribeOnFetchComplete(FetchCompleteEvent::Id id) {
    remoteConfig().OnFetchComplete.Unsubscribe(id);
}

void RemoteConfigManager::AddOrUpdateValue(const std::string& key, std::any value) {
    remoteConfig().AddOrUpdateValue(key, std::move(value));
}

BoxedRemoteValue RemoteConfigManager::GetRemoteValue(const std::string& key, const std::type_info& type) {
    return remoteConfig().GetRemoteValue(key, type);
}

std::string RemoteConfigManager::GetClientString(const std::string& key) { return remoteConfig().GetClientString(key); }

}  // namespace Monetization::Runtime::RemoteConfig
