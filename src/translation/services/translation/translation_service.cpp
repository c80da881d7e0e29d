#include "translation/services/translation/translation_service.h"

#include "platform/secrets/secret_store.h"

#include "platform/preferences/preferences.h"
#include "translation/global.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

namespace pagora::translation {

namespace {

ServiceClock systemClock() {
    ServiceClock clock;
    clock.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    clock.nowUtc = [] { return QDateTime::currentDateTimeUtc(); };
    clock.deeplRandom = [] { return static_cast<int>(QRandomGenerator::global()->bounded(99999)); };
    clock.yandexSid = [] { return QUuid::createUuid().toString(QUuid::Id128); };
    return clock;
}

}  // namespace

ServiceClock& serviceClock() {
    static ServiceClock clock = systemClock();
    return clock;
}

void resetServiceClock() { serviceClock() = systemClock(); }

QUrl serviceEndpoint(const QString& id, const QString& defaultBase, const QString& path) {
    QString base = defaultBase;
    if (const auto overrides = prefs().getStringMap(QStringLiteral("translationServiceEndpoints"))) {
        for (const auto& [service, address] : *overrides)
            if (service == id && !address.trimmed().isEmpty()) base = address.trimmed();
    }
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + path);
}

QString credential(const char* key) {
    const QString name = QString::fromLatin1(key);
    SecretStore& secrets = SecretStore::instance();
    if (SecretStore::isSecret(name) && secrets.isLoaded()) return secrets.value(name).trimmed();
    return prefs().getString(name).value_or(QString()).trimmed();
}

QString md5Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace pagora::translation
