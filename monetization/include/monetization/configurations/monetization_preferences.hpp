#pragma once
// The runtime's own values kept across runs in the key-value store, as typed keys:
//
//   if (!MonetizationPreferences::PrivacyPolicy.Get()) ...
//   MonetizationPreferences::SessionCount.Set(MonetizationPreferences::SessionCount.Get() + 1);
//
// Encoding: bool as the int 1 or 0 (read back as "stored int > 0"), int and float as themselves,
// text as text, 64-bit int as its decimal text. Any other type stores nothing and reads its zero
// value. Absent keys read as the zero value (empty text for strings). Reads and writes go to the
// running app's store; with none running, reads answer the zero value and writes do nothing.
#include <cstdint>
#include <string>
#include <type_traits>

namespace Monetization::Runtime::Configurations {

namespace detail {
bool HasKey(const std::string& key);
int GetInt(const std::string& key);
float GetFloat(const std::string& key);
std::string GetString(const std::string& key);
void SetInt(const std::string& key, int value);
void SetFloat(const std::string& key, float value);
void SetString(const std::string& key, const std::string& value);
// Decimal text to a 64-bit int: the whole text must be a number in range, else 0.
int64_t ParseInt64(const std::string& text);
}  // namespace detail

class MonetizationPreferences {
public:
    MonetizationPreferences() = delete;

    template <class T>
    struct Preferences {
        explicit Preferences(std::string key) : Key(std::move(key)) {}

        void Set(const T& value) const {
            if constexpr (std::is_same_v<T, bool>) {
                detail::SetInt(Key, value ? 1 : 0);
            } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int32_t>) {
                detail::SetInt(Key, value);
            } else if constexpr (std::is_same_v<T, float>) {
                detail::SetFloat(Key, value);
            } else if constexpr (std::is_same_v<T, std::string>) {
                detail::SetString(Key, value);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                detail::SetString(Key, std::to_string(value));
            }
            // Any other type: nothing is stored.
        }

        T Get() const {
            if constexpr (std::is_same_v<T, bool>) {
                return detail::GetInt(Key) > 0;
            } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int32_t>) {
                return detail::GetInt(Key);
            } else if constexpr (std::is_same_v<T, float>) {
                return detail::GetFloat(Key);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return detail::GetString(Key);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return detail::ParseInt64(detail::GetString(Key));
            } else {
                return T{};
            }
        }

        std::string Key;
    };

    static inline const Preferences<bool> PrivacyPolicy{"QMPrefs_PrivacyPolicy"};
    static inline const Preferences<bool> HasUserConsent{"QMPrefs_HasUserConsent"};
    static inline const Preferences<bool> PersonalizedAds{"QMPrefs_PersonalizedAds"};
    static inline const Preferences<bool> ConsentEuropeanArea{"QMPrefs_ConsentEuropeanArea"};
    static inline const Preferences<int32_t> SessionCount{"QMPrefs_SessionCount"};
};

}  // namespace Monetization::Runtime::Configurations

namespace Monetization::Runtime {
using Configurations::MonetizationPreferences;
}
