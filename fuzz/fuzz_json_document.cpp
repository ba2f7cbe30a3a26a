// Every JSON file and value the game reads goes through parseJsonDocument: whatever the bytes,
// it answers a document or one message naming the file and the place, and a document it answers
// can be walked, copied, compared and written out again (the recursive walks the nesting limit
// protects).
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/json_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = engine::tryParseJsonDocument(text, "fuzz.json", &error);
    if (!doc) {
        if (error.rfind("fuzz.json: line ", 0) != 0) std::abort();
        return 0;
    }
    const nlohmann::json copy = *doc;
    if (!(copy == *doc)) std::abort();
    const std::string again = doc->dump();
    auto back = engine::tryParseJsonDocument(again, "again.json");
    if (!back) std::abort();
    return 0;
}
