#pragma once

#include <QList>
#include <QLocale>

class QApplication;

namespace pagora {

// The locales the program supports, in order of preference.
QList<QLocale> supportedLocales();

// The supported locale matching `system` (by language and country, then by language), else the first.
QLocale resolveLocale(const QLocale& system, const QList<QLocale>& supported);

// Makes `locale` the default and loads Qt's own translations for it, so that standard dialogs
// and context menus speak the user's language. Returns whether translations were found.
bool installLocale(QApplication& app, const QLocale& locale);

}  // namespace pagora
