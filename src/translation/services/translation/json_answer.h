#pragma once

#include "translation/utils/init_dio.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace pagora::translation {

// Readers for service answers: each throws WebError when the answer has another shape.
inline const nlohmann::ordered_json& member(const nlohmann::ordered_json& value, const char* key) {
    if (!value.is_object() || !value.contains(key)) throw WebError(std::string("the answer has no \"") + key + "\"");
    return value[key];
}

inline const nlohmann::ordered_json& element(const nlohmann::ordered_json& value, size_t index) {
    if (!value.is_array() || value.size() <= index) throw WebError("the answer is shorter than expected");
    return value[index];
}

inline QString textOf(const nlohmann::ordered_json& value) {
    if (!value.is_string()) throw WebError("the answer holds no text where one was expected");
    return QString::fromStdString(value.get<std::string>());
}

// The texts of a list, joined with nothing between.
inline QString joined(const nlohmann::ordered_json& list, const char* key = nullptr) {
    if (!list.is_array()) throw WebError("the answer holds no list where one was expected");
    QString result;
    for (const auto& item : list) result += key ? textOf(member(item, key)) : textOf(item);
    return result;
}

}  // namespace pagora::translation
