#pragma once

#include "translation/utils/init_dio.h"
#include "translation/utils/language_tables.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace pagora::translation {

// What a client answers when it cannot translate between the two languages; nothing is sent.
inline const QString unsupportedLanguage = QStringLiteral("error:不支持的语言");

// A client's codes for the two languages, or none when its table lacks either.
struct LanguageCodes {
    QString source;
    QString target;
};
inline std::optional<LanguageCodes> codesFor(const LanguageTable& table, const QString& from, const QString& to) {
    const std::optional<QString> source = codeFor(table, from);
    const std::optional<QString> target = codeFor(table, to);
    if (!source || !target) return std::nullopt;
    return LanguageCodes{*source, *target};
}

// The clocks and random sources of the clients, replaceable so that signatures can be checked.
struct ServiceClock {
    std::function<qint64()> nowMs;          // ms since 1970 UTC
    std::function<QDateTime()> nowUtc;      // for Volcengine's time stamp
    std::function<int()> deeplRandom;       // uniform in [0, 99999)
    std::function<QString()> yandexSid;     // a fresh UUID v4 without "-"
};
ServiceClock& serviceClock();
void resetServiceClock();

// The address a service is reached at: the preference "translationServiceEndpoints" (service id
// -> base address such as "https://example.org") when it names one, else the service's own.
QUrl serviceEndpoint(const QString& id, const QString& defaultBase, const QString& path);

// A credential from the preferences, trimmed; "" when absent. Never logged.
QString credential(const char* key);

// Lowercase hexadecimal digests of UTF-8 text.
QString md5Hex(const QByteArray& bytes);
QString sha256Hex(const QByteArray& bytes);

}  // namespace pagora::translation
