#pragma once
// Loads a configuration record by its resource path, at each use:
//
//   auto sdk = LoadConfiguration<SDKConfiguration>();            // its own path
//   auto ads = LoadConfiguration<AdUnitsConfiguration>("Configurations/AdUnitsSettings");
//   if (!ads) ...                                                // missing or bad: null
//
// Fields absent from the file keep the record's defaults. A missing file, or a field of the wrong
// type, answers null with one log line naming the file and the field.
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/reflection.hpp"

namespace Monetization::Runtime::Configurations {

namespace detail {
// The parsed file of the running app (null, logged by the resource loader, when missing).
const nlohmann::json* LoadConfigurationJson(std::string_view path);
void ReportBadConfiguration(std::string_view path, std::string_view what);

// A whole number within [lo, hi] (3 and 3.0 both read as 3); throws engine::FieldError otherwise.
int64_t ReadInteger(const nlohmann::json& v, int64_t lo, int64_t hi);

// The names and numbers a configuration enumeration accepts. By default those of
// engine::EnumNames (the value of a name is its index); an enumeration whose values are not
// 0, 1, 2... specialises this.
template <class E>
struct EnumEntries {
    static std::vector<std::pair<std::string_view, int>> get() {
        std::vector<std::pair<std::string_view, int>> out;
        if constexpr (engine::HasEnumNames<E>::value) {
            int i = 0;
            for (const char* n : engine::EnumNames<E>::names) out.emplace_back(n, i++);
        }
        return out;
    }
};

// A name or a number of E; anything else (an unknown name, a number that is not one of E's
// values) throws engine::FieldError listing what is accepted.
template <class E>
E ReadEnum(const nlohmann::json& v) {
    const auto entries = EnumEntries<E>::get();
    auto expected = [&] {
        std::string list;
        for (const auto& [n, i] : entries)
            list += (list.empty() ? "" : ", ") + std::string(n) + " (" + std::to_string(i) + ")";
        return "expected one of " + list + ", got " + v.dump();
    };
    if (v.is_string()) {
        for (const auto& [n, i] : entries)
            if (v.get<std::string>() == n) return static_cast<E>(i);
        throw engine::FieldError(expected());
    }
    if (v.is_number()) {
        const int64_t n = ReadInteger(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        for (const auto& [name, i] : entries)
            if (i == n) return static_cast<E>(i);
    }
    throw engine::FieldError(expected());
}

// Reads `name` into `out` when present; throws engine::FieldError naming the field otherwise.
template <class T>
void ReadField(const nlohmann::json& j, const char* name, T& out) {
    if (!j.is_object()) throw engine::FieldError("expected an object, got " + j.dump());
    auto it = j.find(name);
    if (it == j.end()) return;
    try {
        if constexpr (std::is_enum_v<T>) {
            out = ReadEnum<T>(*it);
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            out = static_cast<T>(ReadInteger(*it, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        } else {
            engine::FieldCodec<T>::read(out, *it, engine::FieldContext{});
        }
    } catch (const engine::FieldError& e) {
        throw engine::FieldError(std::string(name) + ": " + e.what());
    }
}
template <class T>
nlohmann::json WriteField(const T& v) {
    return engine::FieldCodec<T>::write(v);
}
}  // namespace detail

template <class T>
std::shared_ptr<const T> LoadConfiguration(std::string_view path) {
    const nlohmann::json* j = detail::LoadConfigurationJson(path);
    if (!j) return nullptr;
    try {
        return std::make_shared<const T>(T::FromJson(*j));
    } catch (const engine::FieldError& e) {
        detail::ReportBadConfiguration(path, e.what());
        return nullptr;
    }
}

template <class T>
std::shared_ptr<const T> LoadConfiguration() {
    return LoadConfiguration<T>(T::kResourcePath);
}

}  // namespace Monetization::Runtime::Configurations
