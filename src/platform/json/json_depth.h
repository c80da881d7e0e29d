#pragma once

#include <nlohmann/json.hpp>

namespace pagora {

// How deep JSON read from a file or a service may nest. Copying, comparing and writing a JSON
// value recurse once per level, so deeper text is refused before it is parsed: a few hundred
// kilobytes of brackets would otherwise exhaust the stack. Nothing we read comes near it.
inline constexpr int jsonDeepest = 128;

// Whether the brackets of a JSON text, outside its strings, nest no deeper than `deepest`.
// Linear; says nothing else of whether the text is JSON.
template <typename Iterator>
bool jsonNestsWithin(Iterator begin, Iterator end, int deepest = jsonDeepest) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (; begin != end; ++begin) {
        const char c = *begin;
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The text parsed; a discarded value when it is not JSON or nests deeper than `jsonDeepest`.
template <typename Iterator>
nlohmann::ordered_json parseJsonWithin(Iterator begin, Iterator end) {
    if (!jsonNestsWithin(begin, end)) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return nlohmann::ordered_json::parse(begin, end, nullptr, false);
}

}  // namespace pagora
