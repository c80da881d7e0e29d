#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace pagora {
class Preferences;
class TranslationDatabase;
}  // namespace pagora

namespace pagora::translation {

class NotInitialized : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The translation start-up, run each time the translation panel is built: opens the preferences,
// loads the theme font (not waited for), finds the work directory and opens the history database.
// A repeated run keeps the database opened the first time. `store` and `workDir` replace the
// user's own (for tests).
QCoro::Task<> init(Preferences* store = nullptr, QString workDir = {});

// Whether init has opened the preferences the services read their settings from.
bool servicesReady();

// The handles set by init; reading one before init throws NotInitialized.
Preferences& prefs();
TranslationDatabase& database();

// The per-user application-support folder (neither created nor tested).
QCoro::Task<QString> getWorkDir();
// <work dir>/fonts, created when missing.
QCoro::Task<QString> getFontDir();
QCoro::Task<> readThemeFont();
// Registers the font file's bytes as a font of `family`.
QCoro::Task<> readFont(QString path, QString family);

}  // namespace pagora::translation
