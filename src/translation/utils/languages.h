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

}  // namespace pagora::translation
