/*
 * Answers remote config lookups from the Firebase client when it is ready and from locally
 * registered defaults otherwise. Initialize starts a chain in which each step begins when the
 * previous one completes: hand over the defaults, fetch, activate, then raise the fetch-complete
 * event. Each completion is queued to the dispatcher, and a weak pointer to alive_ stops the chain
 * if the service has been destroyed. The list of defaults is guarded by its own mutex and copied
 * out, so no client call or log line runs under that lock.
 */
#include "monetization/remote/firebase_remote_config_service.hpp"

#include <cstdint>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "clients/client_set.hpp"
#include "engine/core/log.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"

namespace Monetization::Runtime::RemoteConfig {

namespace {

std::any normalized(std::any value) {
    // A C string would be unreadable as text later; keep it as std::string.
    if (value.type() == typeid(const char*)) {
        // A null pointer becomes an empty string, because building std::string from null is
        // undefined.
        const char* s = std::any_cast<const char*>(value);
        return std::any(std::string(s ? s : ""));
    }
    if (value.type() == typeid(char*)) {
        char* s = std::any_cast<char*>(value);
        return std::any(std::string(s ? s : ""));
    }
    return value;
}

// Used in error messages; types not named here show the compiler's own name for them.
std::string typeLabel(const std::type_info& t) {
    if (t == typeid(bool)) return "bool";
    if (t == typeid(int)) return "int";
    if (t == typeid(float)) return "float";
    if (t == typeid(double)) return "double";
    if (t == typeid(std::string)) return "string";
    if (t == typeid(int64_t)) return "int64";
    return t.name();
}

void logResolved(const char* order, const std::string& key, const std::any& value, FetchSource source) {
    Logger::Message::Log(Logger::Tag::Firebase, std::string(order) + " RemoteValue of key '" + key + "' is '" +
                                                    BoxedToString(value) + "' with source '" + FetchSourceName(source) +
                                                    "'");
}

}  // namespace

// An empty or unsupported value gives \"\". Floating-point values use the stream's default six
// significant digits, so 0.1f prints as 0.1 and 1234567.0 as 1.23457e+06.
std::string BoxedToString(const std::any& value) {
    if (!value.has_value()) return "";
    if (value.type() == typeid(bool)) return std::any_cast<bool>(value) ? "True" : "False";
    if (value.type() == typeid(int)) return std::to_string(std::any_cast<int>(value));
    if (value.type() == typeid(int64_t)) return std::to_string(std::any_cast<int64_t>(value));
    if (value.type() == typeid(std::string)) return std::any_cast<std::string>(value);
    if (value.type() == typeid(float) || value.type() == typeid(double)) {
        std::ostringstream s;
        s << (value.type() == typeid(float) ? double(std::any_cast<float>(value)) : std::any_cast<double>(value));
        return s.str();
    }
    return "";
}

void FirebaseRemoteConfigService::Initialize() {
    engine::logInfo("Enabling firebase RemoteConfig");
    auto client = clients::Clients().remoteConfig;
    if (!client) {
        // No client to hand the defaults to: lookups keep answering from them.
        engine::logError("RemoteConfig client is not available; using the registered defaults");
        return;
    }
    // One fetch per run.
    if (started_) return;
    // Set only after a client was found, so an Initialize that came too early can be repeated.
    started_ = true;
    std::vector<clients::firebase::remote_config::ConfigKeyValueVariant> values;
    // Walks a copy, so defaults may be added from elsewhere meanwhile. Narrow types are widened
    // for the client: an int 5 is passed as a 64-bit 5 and a float as a double.
    for (const auto& [key, value] : RegisteredDefaults()) {
        clients::Variant v;
        if (value.type() == typeid(bool))
            v = std::any_cast<bool>(value);
        else if (value.type() == typeid(int))
            v = static_cast<int64_t>(std::any_cast<int>(value));
        else if (value.type() == typeid(int64_t))
            v = std::any_cast<int64_t>(value);
        else if (value.type() == typeid(float))
            v = static_cast<double>(std::any_cast<float>(value));
        else if (value.type() == typeid(double))
            v = std::any_cast<double>(value);
        else if (value.type() == typeid(std::string))
            v = std::any_cast<std::string>(value);
        else
            continue;  // a default the client cannot hold stays local
        values.push_back({key, std::move(v)});
    }
    std::weak_ptr<int> alive = alive_;
    client->SetDefaults(values).OnCompletion([this, alive](const clients::Future<clients::Void>&) {
        Utilities::ThreadDispatcher::Enqueue([this, alive] {
            // Tested inside the queued job, since the service can be destroyed between the
            // completion and this moment.
            if (alive.lock()) OnDefaultsSet();
        });
    });
}

void FirebaseRemoteConfigService::OnDefaultsSet() {
    auto client = clients::Clients().remoteConfig;
    if (!client) return;
    engine::logInfo("RemoteConfig Fetching remote data...");
    std::weak_ptr<int> alive = alive_;
    client->Fetch(0).OnCompletion([this, alive](const clients::Future<clients::Void>& f) {
        // Only the resulting flag is carried into the queued job, so the job does not depend on
        // the future.
        const bool completed = f.status() == clients::kFutureStatusComplete;
        Utilities::ThreadDispatcher::Enqueue([this, alive, completed] {
            if (alive.lock()) OnFetched(completed);
        });
    });
}

// Two separate checks: the request must have completed, and the client must then report that the
// fetch itself succeeded. A completed request can still carry a failed fetch.
void FirebaseRemoteConfigService::OnFetched(bool completed) {
    if (!completed) {
        engine::logError("RemoteConfig Retrieval hasn't finished.");
        return;
    }
    auto client = clients::Clients().remoteConfig;
    if (!client) return;
    const auto info = client->GetInfo();
    if (info.last_fetch_status != clients::firebase::remote_config::kLastFetchStatusSuccess) {
        // No retry in this run: the client's defaults stay in force.
        engine::logError(std::string("RemoteConfig FetchComplete was unsuccessful info.LastFetchStatus : ") +
                         clients::firebase::remote_config::LastFetchStatusName(info.last_fetch_status));
        return;
    }
    std::weak_ptr<int> alive = alive_;
    // Fetched values are not visible to lookups until they are activated, so subscribers are told
    // only after this step.
    client->Activate().OnCompletion([this, alive](const clients::Future<bool>&) {
        Utilities::ThreadDispatcher::Enqueue([this, alive] {
            if (alive.lock()) OnActivated();
        });
    });
}

// The only step here that raises the event; a failed fetch ends the chain earlier and subscribers
// hear nothing.
void FirebaseRemoteConfigService::OnActivated() {
    auto client = clients::Clients().remoteConfig;
    const uint64_t fetchTime = client ? client->GetInfo().fetch_time : 0;
    engine::logInfo("RemoteConfig data loaded and ready for use. Last fetch time " + std::to_string(fetchTime) + ".");
    InvokeOnFetchComplete();
}

// Keeps one entry per key: a second call replaces the value, and its type with it. Defaults added
// after Initialize has handed over its copy are known to the local lookup only.
void FirebaseRemoteConfigService::AddOrUpdateValue(const std::string& key, std::any value) {
    value = normalized(std::move(value));
    bool found = false;
    size_t count = 0;
    {
        std::lock_guard lock(defaultsMutex_);
        for (auto& entry : defaults) {
            if (entry.first == key) {
                entry.second = std::move(value);
                found = true;
                break;
            }
        }
        if (!found) defaults.emplace_back(key, std::move(value));
        // Taken under the lock so that the logging below can run without it.
        count = defaults.size();
    }
    if (found)
        Logger::Message::LogWarning(Logger::Tag::Firebase, "RemoteKey Updated : " + key);
    else
        Logger::Message::Log(Logger::Tag::Firebase, "RemoteKey Added : " + key);
    engine::logInfo("defaults length " + std::to_string(count));
}

// Returns a copy, so the result stays valid when the list changes. std::nullopt means the key was
// never registered.
std::optional<std::any> FirebaseRemoteConfigService::FindDefault(const std::string& key) const {
    std::lock_guard lock(defaultsMutex_);
    for (const auto& entry : defaults)
        if (entry.first == key) return entry.second;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::any>> FirebaseRemoteConfigService::RegisteredDefaults() const {
    std::lock_guard lock(defaultsMutex_);
    return defaults;
}

// A bound client is not enough: the Firebase analytics network must be initialized too. Until then
// lookups use the registered defaults.
bool FirebaseRemoteConfigService::ClientReady() const {
    return clients::Clients().remoteConfig &&
           Analytics::AnalyticsManager::IsNetworkInitialized<Analytics::FirebaseAnalyticsNetwork>();
}

namespace {

// The client's reading of `key` as `type`; throws when the client cannot convert its value.
BoxedRemoteValue fromClient(const clients::firebase::remote_config::RemoteConfig& client, const std::string& key,
                            const std::type_info& type) {
    namespace frc = clients::firebase::remote_config;
    frc::ValueInfo info;
    BoxedRemoteValue out;
    // The client offers only wide numbers, so int is read as a long and float as a double, and
    // both are narrowed here.
    if (type == typeid(bool))
        out.Value = client.GetBoolean(key, &info);
    else if (type == typeid(int))
        out.Value = static_cast<int>(client.GetLong(key, &info));
    else if (type == typeid(float))
        out.Value = static_cast<float>(client.GetDouble(key, &info));
    else if (type == typeid(std::string))
        out.Value = client.GetString(key, &info);
    else
        return out;  // another type: its zero value, static
    // The cast relies on FetchSource using the same numbers as the client's value sources.
    out.Source = static_cast<FetchSource>(info.source);
    // A static source means the client holds nothing for the key, so a missing conversion is an
    // error only for the other sources.
    if (info.source != frc::kValueSourceStaticValue && !info.conversion_successful)
        throw std::runtime_error("the value of '" + key + "' cannot be read as " + typeLabel(type));
    return out;
}

}  // namespace

// Tries three sources in order: the client, the registered default and finally an empty result.
// While the client is not ready, a key registered with int 5 gives 5 with source DefaultValue when
// asked as int, and an unregistered key ends at the third step.
BoxedRemoteValue FirebaseRemoteConfigService::GetRemoteValue(const std::string& key, const std::type_info& type) {
    if (ClientReady()) {
        try {
            BoxedRemoteValue out = fromClient(*clients::Clients().remoteConfig, key, type);
            logResolved("1st", key, out.Value, out.Source);
            return out;
        } catch (const std::exception& e) {
            // The failure is logged and not passed on; the lookup continues with the registered
            // default.
            Logger::Message::LogError(Logger::Tag::Firebase, "1st RemoteValue of key '" + key + "' failed!");
            Logger::Message::LogException(Logger::Tag::Firebase, e);
        }
    }
    if (const auto d = FindDefault(key)) {
        // Types must match exactly: an int default asked as float throws. This is outside the try
        // block, so the error reaches the caller.
        if (d->type() != type)
            throw RemoteValueTypeError("remote key '" + key + "' has a default of type " + typeLabel(d->type()) +
                                       ", asked as " + typeLabel(type));
        BoxedRemoteValue out{*d, FetchSource::DefaultValue};
        logResolved("2nd", key, out.Value, out.Source);
        return out;
    }
    BoxedRemoteValue out{};
    logResolved("3rd", key, out.Value, out.Source);
    return out;
}

std::string FirebaseRemoteConfigService::GetClientString(const std::string& key) {
    // Whatever the client holds now; "" (no value) when none is bound.
    auto client = clients::Clients().remoteConfig;
    // The null argument means the caller learns nothing about the value's source. The local
    // defaults list is not consulted here.
    return client ? client->GetString(key, nullptr) : std::string();
}

}  // namespace Monetization::Runtime::RemoteConfig
