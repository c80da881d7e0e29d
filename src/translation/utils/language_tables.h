#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pagora::translation {

// Display name -> service code, in the service's order.
using LanguageTable = QList<std::pair<QString, QString>>;

inline std::optional<QString> codeFor(const LanguageTable& table, const QString& name) {
    for (const auto& [display, code] : table)
        if (display == name) return code;
    return std::nullopt;
}

const LanguageTable& baiduLanguages();
const LanguageTable& caiyunLanguages();
const LanguageTable& niutransLanguages();
const LanguageTable& volcengineLanguages();
const LanguageTable& youdaoLanguages();
const LanguageTable& bingLanguages();
const LanguageTable& deeplLanguages();
const LanguageTable& googleLanguages();
const LanguageTable& yandexLanguages();

}  // namespace pagora::translation
