#pragma once
// The nested event body of an AppMetrica event made from a parameter list: every parameter but the
// last opens one object level as a key, the last is a string, and one closing brace per key ends
// the text: {"a","b","c"} -> {"a":{"b":"c"}}, {"a"} -> "a". Each parameter is escaped as a JSON
// string (quote, backslash, control characters), so plain words and numbers come out unchanged
// and the body is always valid JSON.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Monetization::Runtime::Analytics {

// Appends `text` as the inside of a JSON string (without the surrounding quotes).
void AppendJsonEscaped(std::string& out, std::string_view text);
// Builds the body into `out` (cleared first). False, leaving `out` empty, for an empty list.
bool BuildJsonFromParams(std::span<const std::string> data, std::string& out);
// nullopt for an empty list.
std::optional<std::string> GetJsonFromParams(std::span<const std::string> data);

}  // namespace Monetization::Runtime::Analytics
