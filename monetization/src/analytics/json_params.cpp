/*
 * Turns a flat list of strings into nested JSON text, where each element but the last becomes a
 * key and the last becomes the innermost value: a, b, c gives {"a":{"b":"c"}}.
 */
#include "monetization/analytics/json_params.hpp"

namespace Monetization::Runtime::Analytics {

void AppendJsonEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char ch : text) {
        // Unsigned, so UTF-8 bytes from 0x80 up are not taken for control characters and pass
        // through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
}

bool BuildJsonFromParams(std::span<const std::string> data, std::string& out) {
    out.clear();
    if (data.empty()) return false;
    // A single element leaves no keys, and the result is just a quoted string.
    const size_t keys = data.size() - 1;
    for (size_t i = 0; i < keys; ++i) {
        out += "{\"";
        AppendJsonEscaped(out, data[i]);
        out += "\":";
    }
    out += '"';
    AppendJsonEscaped(out, data[keys]);
    out += '"';
    // One closing brace for each key opened above.
    out.append(keys, '}');
    return true;
}

std::optional<std::string> GetJsonFromParams(std::span<const std::string> data) {
    std::string out;
    if (!BuildJsonFromParams(data, out)) return std::nullopt;
    return out;
}

}  // namespace Monetization::Runtime::Analytics
