/*
 * Holds the settings as one ordered JSON object and gives them out by type. `parse` accepts
 * nothing but an object, and the other methods rely on that. The typed getters go through `find`
 * and check the type before converting, so a wrong type gives nothing instead of an exception.
 * `set`, `remove` and `text` work on the same object, whose keys keep their order.
 */
#include "platform/preferences/preference_values.h"

#include "platform/json/json_depth.h"

namespace pagora {

using nlohmann::ordered_json;

std::optional<PreferenceValues> PreferenceValues::parse(const QByteArray& text) {
    PreferenceValues values;
    if (text.trimmed().isEmpty()) return values;
    ordered_json parsed = parseJsonWithin(text.constBegin(), text.constEnd());
    // An array or a bare number is refused as well as broken text. The store treats that as an
    // unreadable file, while blank text is a valid empty one.
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    values._values = std::move(parsed);
    return values;
}

QByteArray PreferenceValues::text() const { return QByteArray::fromStdString(_values.dump(2)); }

void PreferenceValues::set(const QString& key, ordered_json value) { _values[key.toStdString()] = std::move(value); }

void PreferenceValues::remove(const QString& key) { _values.erase(key.toStdString()); }

// Lists keys that hold null too, though `containsKey` denies them.
QStringList PreferenceValues::keys() const {
    QStringList keys;
    for (const auto& [key, value] : _values.items()) keys << QString::fromStdString(key);
    return keys;
}

// A null counts as absent. The pointer leads into `_values` and holds only until the next `set` or
// `remove`.
const ordered_json* PreferenceValues::find(const QString& key) const {
    const auto it = _values.find(key.toStdString());
    if (it == _values.end() || it->is_null()) return nullptr;
    return &*it;
}

bool PreferenceValues::containsKey(const QString& key) const { return find(key) != nullptr; }

std::optional<QString> PreferenceValues::getString(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QByteArray> PreferenceValues::jsonText(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value) return std::nullopt;
    return QByteArray::fromStdString(value->dump());
}

std::optional<bool> PreferenceValues::getBool(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<qint64> PreferenceValues::getInt(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<qint64>();
}

// A number written as 2 is an integer and gives nothing, while 2.0 is read. `dump` writes the
// double 2 as 2.0, so stored doubles come back.
std::optional<double> PreferenceValues::getDouble(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value || !value->is_number_float()) return std::nullopt;
    return value->get<double>();
}

std::optional<QStringList> PreferenceValues::getStringList(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value || !value->is_array()) return std::nullopt;
    QStringList list;
    for (const ordered_json& item : *value) {
        // One item of another type rejects the whole list; an empty array gives an empty list.
        if (!item.is_string()) return std::nullopt;
        list << QString::fromStdString(item.get<std::string>());
    }
    return list;
}

std::optional<QList<std::pair<QString, QString>>> PreferenceValues::getStringMap(const QString& key) const {
    const ordered_json* value = find(key);
    if (!value || !value->is_object()) return std::nullopt;
    QList<std::pair<QString, QString>> map;
    for (const auto& [name, item] : value->items()) {
        if (!item.is_string()) return std::nullopt;
        map.append({QString::fromStdString(name), QString::fromStdString(item.get<std::string>())});
    }
    return map;
}

}  // namespace pagora
