#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace pagora {

// The values of a preferences file, read from its text and typed. No file and no thread: the
// store reads and writes the file, this is what it holds. Any text at all may be handed to
// `parse`; a value of another type than asked for reads as absent.
class PreferenceValues {
public:
    // Blank text is an empty store; nothing when the text is not one JSON object.
    static std::optional<PreferenceValues> parse(const QByteArray& text);
    // The text the file is written with.
    QByteArray text() const;

    bool containsKey(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<QByteArray> jsonText(const QString& key) const;
    std::optional<QList<std::pair<QString, QString>>> getStringMap(const QString& key) const;

    void set(const QString& key, nlohmann::ordered_json value);
    void remove(const QString& key);
    // Every key, in the file's order.
    QStringList keys() const;

private:
    const nlohmann::ordered_json* find(const QString& key) const;

    nlohmann::ordered_json _values = nlohmann::ordered_json::object();
};

}  // namespace pagora
