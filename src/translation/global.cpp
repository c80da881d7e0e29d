#include "translation/global.h"

#include "platform/database/translation_database.h"
#include "platform/preferences/preferences.h"
#include "platform/secrets/secret_store.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace pagora::translation {

namespace {

Preferences* preferencesHandle = nullptr;
std::shared_ptr<TranslationDatabase> databaseHandle;  // never reset: it ends with the process
QString workDirOverride;

}  // namespace

QCoro::Task<> init(Preferences* store, QString workDir) {
    if (!workDir.isEmpty()) workDirOverride = workDir;
    preferencesHandle = store ? store : co_await Preferences::instance();
    co_await preferencesHandle->ready();
    readThemeFont();  // not waited for
    // With a store of the caller's own (tests), secrets are read from that store alone.
    if (!store) co_await SecretStore::instance().load(*preferencesHandle);
    const QString directory = co_await getWorkDir();
    if (!databaseHandle) {
        QFuture<std::shared_ptr<TranslationDatabase>> opening =
            QtConcurrent::run([directory] { return TranslationDatabase::open(directory); });
        std::shared_ptr<TranslationDatabase> opened = co_await opening;
        if (!databaseHandle) databaseHandle = std::move(opened);
    }
}

bool servicesReady() { return preferencesHandle != nullptr; }

Preferences& prefs() {
    if (!preferencesHandle) throw NotInitialized("the translation preferences are not open yet");
    return *preferencesHandle;
}

TranslationDatabase& database() {
    if (!databaseHandle) throw NotInitialized("the translation history is not open yet");
    return *databaseHandle;
}

QCoro::Task<QString> getWorkDir() {
    // A copy: QCoro moves from a non-const lvalue given to co_return, which would empty the global.
    if (!workDirOverride.isEmpty()) co_return QString(workDirOverride);
    co_return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QCoro::Task<QString> getFontDir() {
    const QString fonts = QDir(co_await getWorkDir()).filePath(QStringLiteral("fonts"));
    QDir().mkpath(fonts);
    co_return QDir::toNativeSeparators(fonts);
}

QCoro::Task<> readThemeFont() {
    const QString family = prefs().getString(QStringLiteral("fontFamily")).value_or(QStringLiteral("system"));
    if (family == QLatin1String("system")) co_return;
    const QString path = QDir(co_await getFontDir()).filePath(family);
    readFont(path, family);  // not waited for
}

QCoro::Task<> readFont(QString path, QString family) {
    QFuture<QByteArray> reading = QtConcurrent::run([path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    });
    const QByteArray bytes = co_await reading;
    if (bytes.isEmpty()) co_return;  // a missing font leaves the default fonts in place
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    Q_UNUSED(id);
    Q_UNUSED(family);
}

}  // namespace pagora::translation
