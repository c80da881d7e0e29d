#pragma once

// Strict readers for the fields of the program's JSON files. Each throws FormatError naming the
// key when the value is missing or of the wrong type.

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace pagora {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

using nlohmann::ordered_json;

// The value under `key`; null counts as absent.
const ordered_json* find(const ordered_json& object, const char* key);
const ordered_json& require(const ordered_json& object, const char* key);

qint64 requireInteger(const ordered_json& object, const char* key);
// An integer that fits an int; a larger one is refused rather than cut down.
int requireInt(const ordered_json& object, const char* key);
// A real number as written with a fraction part or exponent; an integer is refused.
double requireReal(const ordered_json& object, const char* key);
// Any JSON number, integer or real.
double requireNumber(const ordered_json& value, const char* what);
QString requireString(const ordered_json& object, const char* key);
const ordered_json& requireObject(const ordered_json& object, const char* key);

inline std::string text(const QString& value) { return value.toStdString(); }

}  // namespace json
}  // namespace pagora
