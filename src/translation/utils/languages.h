#pragma once

#include <QString>
#include <QStringList>

namespace pagora::translation {

inline const QString autoDetect = QStringLiteral("自动");

// The languages offered when "enabledLanguages" is not set.
QStringList defaultEnabledLanguages();
// The preferred source and target languages ("fromLanguage", "toLanguage"), read each time.
QString initTranslationFrom();
QString initTranslationTo();

// A language as the interface shows it: `storedName` is the Chinese name kept in the preferences and
// used as the key in the services' language tables; the answer is that name in the current interface
// language. A name the program does not know comes back as it is.
QString languageDisplayName(const QString& storedName);

}  // namespace pagora::translation
