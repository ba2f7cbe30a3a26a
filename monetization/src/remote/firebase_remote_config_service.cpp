#include "monetization/remote/firebase_remote_config_service.hpp"

#include <cstdint>
#include <iostream>
#include <sstream>

#include "engine/core/log.hpp"
#include "monetization/logger/message.hpp"

namespace Monetization::Runtime::RemoteConfig {


namespace {

std::any normalized(std::any value) {
    // A C string would be unreadable as text later; keep it as std::string.
    if (value.type() == typeid(const char*)) {
        const char* s = std::any_cast<const char*>(value);
        return std::any(std::string(s ? s : ""));
    }
    if (value.type() == typeid(char*)) {
        char* s = std::any_cast<char*>(value);
        return std::any(std::string(s ? s : ""));
    }
    return value;
}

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
    Logger::Message::Log(Logger::Tag::Firebase,
                         std::string(order) + " RemoteValue of key '" + key + "' is '" + BoxedToString(value) +
                  "' with source '" + FetchSourceName(source) + "'");
}

}  // namespace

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
    if (!ClientReady()) {
        // No client to hand the defaults to: lookups keep answering from them.
        engine::logError("RemoteConfig client is not available; using the registered defaults");
        return;
    }
}

void FirebaseRemoteConfigService::AddOrUpdateValue(const std::string& key, std::any value) {
    value = normalized(std::move(value));
    bool found = false;
    for (auto& entry : defaults) {
        if (entry.first == key) {
            Logger::Message::LogWarning(Logger::Tag::Firebase, "RemoteKey Updated : " + key);
            entry.second = std::move(value);
            found = true;
            break;
        }
    }
    if (!found) {
        Logger::Message::Log(Logger::Tag::Firebase, "RemoteKey Added : " + key);
        defaults.emplace_back(key, std::move(value));
    }
    engine::logInfo("defaults length " + std::to_string(defaults.size()));
}

const std::any* FirebaseRemoteConfigService::FindDefault(const std::string& key) const {
    for (const auto& entry : defaults)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

bool FirebaseRemoteConfigService::ClientReady() const {
    // The client answers only once Firebase has reported ready and started this service; no
    // client is bound before then.
    return false;
}

BoxedRemoteValue FirebaseRemoteConfigService::GetRemoteValue(const std::string& key, const std::type_info& type) {
    // Before the client is up, every lookup answers from the local defaults.
    if (const std::any* d = FindDefault(key)) {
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
    // A client that is not up holds no value; the facade treats "" as no value.
    return "";
}

}  // namespace Monetization::Runtime::RemoteConfig
