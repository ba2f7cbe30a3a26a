/*
 * Backs the stored preferences with the running world's key-value store: without a world, reads
 * return zero, false or empty text and writes are dropped.
 */
#include "monetization/configurations/monetization_preferences.hpp"

#include <charconv>

#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"

namespace Monetization::Runtime::Configurations::detail {

namespace {
// Looked up on each call and not cached, because the store belongs to the current world.
engine::KeyValueStore* store() {
    engine::World* w = engine::World::current();
    return w ? &w->store() : nullptr;
}
}  // namespace

bool HasKey(const std::string& key) {
    auto* s = store();
    return s && s->hasKey(key);
}
int GetInt(const std::string& key) {
    auto* s = store();
    return s ? s->getInt(key, 0) : 0;
}
float GetFloat(const std::string& key) {
    auto* s = store();
    return s ? s->getFloat(key, 0) : 0.0f;
}
std::string GetString(const std::string& key) {
    auto* s = store();
    return s ? s->getString(key) : std::string();
}
void SetInt(const std::string& key, int value) {
    if (auto* s = store()) s->setInt(key, value);
}
void SetFloat(const std::string& key, float value) {
    if (auto* s = store()) s->setFloat(key, value);
}
void SetString(const std::string& key, const std::string& value) {
    if (auto* s = store()) s->setString(key, value);
}

// The whole text must be one number, otherwise the result is 0: " +42 " gives 42, while "12a",
// blank text and a value too large for 64 bits give 0. A caller cannot tell a stored 0 from a
// failure.
int64_t ParseInt64(const std::string& text) {
    int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // Surrounding blanks and a leading plus sign are accepted, as the platform's parser does.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (first != last && blank(*first)) ++first;
    while (last != first && blank(last[-1])) --last;
    // from_chars does not accept a plus sign, so it is skipped by hand, and a digit must follow
    // it.
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first < '0' || *first > '9') return 0;  // "+" alone, "+-5"
    }
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last) return 0;
    return value;
}

}  // namespace Monetization::Runtime::Configurations::detail
