#include "app/locales.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pagora {

QList<QLocale> supportedLocales() {
    return {QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::English, QLocale::UnitedStates)};
}

QLocale resolveLocale(const QLocale& system, const QList<QLocale>& supported) {
    for (const QLocale& locale : supported)
        if (locale.language() == system.language() && locale.territory() == system.territory()) return locale;
    for (const QLocale& locale : supported)
        if (locale.language() == system.language()) return locale;
    return supported.value(0, QLocale::c());
}

bool installLocale(QApplication& app, const QLocale& locale) {
    QLocale::setDefault(locale);
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loaded = false;
    for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(locale, catalogue, QStringLiteral("_"), directory)) {
            app.installTranslator(translator);
            loaded = true;
        } else {
            delete translator;
        }
    }
    return loaded;
}

}  // namespace pagora
