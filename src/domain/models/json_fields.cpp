#include "domain/models/json_fields.h"

#include <limits>

namespace pagora::json {

namespace {

[[noreturn]] void fail(const char* key, const char* expected) {
    throw FormatError(std::string("\"") + key + "\" must be " + expected);
}

}  // namespace

const ordered_json* find(const ordered_json& object, const char* key) {
    if (!object.is_object()) throw FormatError(std::string("an object was expected around \"") + key + "\"");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const ordered_json& require(const ordered_json& object, const char* key) {
    const ordered_json* value = find(object, key);
    if (!value) fail(key, "present");
    return *value;
}

qint64 requireInteger(const ordered_json& object, const char* key) {
    const ordered_json& value = require(object, key);
    if (!value.is_number_integer()) fail(key, "an integer");
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) fail(key, "a 64-bit integer");
        return static_cast<qint64>(number);
    }
    return value.get<qint64>();
}

int requireInt(const ordered_json& object, const char* key) {
    const qint64 value = requireInteger(object, key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) fail(key, "a 32-bit integer");
    return static_cast<int>(value);
}

double requireReal(const ordered_json& object, const char* key) {
    const ordered_json& value = require(object, key);
    if (!value.is_number_float()) fail(key, "a real number");
    return value.get<double>();
}

double requireNumber(const ordered_json& value, const char* what) {
    if (!value.is_number()) fail(what, "a number");
    return value.get<double>();
}

QString requireString(const ordered_json& object, const char* key) {
    const ordered_json& value = require(object, key);
    if (!value.is_string()) fail(key, "a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

const ordered_json& requireObject(const ordered_json& object, const char* key) {
    const ordered_json& value = require(object, key);
    if (!value.is_object()) fail(key, "an object");
    return value;
}


}  // namespace pagora::json
