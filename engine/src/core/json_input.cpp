#include "engine/core/json_input.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using json = nlohmann::json;

// Offset of the first bracket that opens a level past the limit, or npos. Brackets inside strings
// do not count; a malformed text is left to the parser to report.
size_t firstTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > kMaxJsonDepth) return i;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return std::string_view::npos;
}

// The library's messages start with "[json.exception.kind.N] " and parse errors repeat the
// place ("parse error at line 1, column 4: "); the place is given our way instead.
std::string reasonOf(const std::exception& e) {
    std::string r = e.what();
    if (r.rfind("[json.exception.", 0) == 0)
        if (auto close = r.find("] "); close != std::string::npos) r.erase(0, close + 2);
    if (r.rfind("parse error", 0) == 0)
        if (auto colon = r.find(": "); colon != std::string::npos) r.erase(0, colon + 2);
    return r;
}

// Builds the document like the library's own builder, but keeps where and why it failed.
class Builder : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit Builder(json& out) : json_sax_dom_parser(out, /*allow_exceptions=*/false) {}

    template <class Exception>
    bool parse_error(size_t position, const std::string& lastToken, const Exception& ex) {
        failed = true;
        reason = reasonOf(ex);
        if constexpr (std::is_same_v<Exception, nlohmann::detail::parse_error>) {
            // The library counts the offending character as read.
            offset = ex.byte > 0 ? ex.byte - 1 : 0;
        } else {
            // A number that does not fit: point at its first character.
            offset = position >= lastToken.size() ? position - lastToken.size() : 0;
        }
        return false;
    }

    bool failed = false;
    size_t offset = 0;
    std::string reason;
};

}  // namespace

std::string jsonPlace(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

std::optional<json> tryParseJsonDocument(std::string_view text, const std::string& file, std::string* error) {
    auto fail = [&](size_t offset, const std::string& reason) -> std::optional<json> {
        if (error) *error = file + ": " + jsonPlace(text, offset) + ": " + reason;
        return std::nullopt;
    };
    if (size_t deep = firstTooDeep(text); deep != std::string_view::npos)
        return fail(deep, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // The library's parser takes a NUL byte for the end of the text and would accept "1<NUL>x".
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) return fail(nul, "a NUL byte");
    json out;
    Builder builder(out);
    try {
        json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const json::exception& e) {
        // Nothing in the library throws past the builder today; if it ever does, keep one message.
        return fail(text.size(), reasonOf(e));
    }
    if (builder.failed) return fail(builder.offset, builder.reason);
    return out;
}

json parseJsonDocument(std::string_view text, const std::string& file) {
    std::string error;
    auto j = tryParseJsonDocument(text, file, &error);
    if (!j) throw JsonInputError(error);
    return std::move(*j);
}

}  // namespace engine
