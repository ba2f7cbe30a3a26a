#pragma once
// The one way the game reads JSON text from outside: scenes, prefabs, scripts, build.json, the
// configuration records and values that come from the store or a remote service.
//
// Every failure, whatever its kind (syntax, a number too large to hold, nesting deeper than the
// limit), becomes one message "<file>: line L, column C: <reason>". The nesting limit keeps the
// recursive walks over a document (copy, compare, dump, the scene loader) far from the stack's end.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// Arrays and objects inside one another, counting the outermost as level 1. Hand-written content
// stays below 20; the deepest scene, a prefab child inside nested panels, below 40.
inline constexpr int kMaxJsonDepth = 256;

struct JsonInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses `text`; `file` is the name used in messages. Throws JsonInputError.
nlohmann::json parseJsonDocument(std::string_view text, const std::string& file);

// The same without throwing: nullopt with the message in *error.
std::optional<nlohmann::json> tryParseJsonDocument(std::string_view text, const std::string& file,
                                                   std::string* error = nullptr);

// Line and column (both from 1) of a byte offset, as the messages give them.
std::string jsonPlace(std::string_view text, size_t offset);

}  // namespace engine
