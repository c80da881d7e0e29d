#include "translation/utils/languages.h"

#include "platform/preferences/preferences.h"
#include "translation/global.h"

namespace pagora::translation {

QStringList defaultEnabledLanguages() {
    return {QStringLiteral("中文"), QStringLiteral("英语"), QStringLiteral("日语"), QStringLiteral("韩语"),
            QStringLiteral("法语"), QStringLiteral("德语"), QStringLiteral("俄语"), QStringLiteral("意大利语"),
            QStringLiteral("葡萄牙语"), QStringLiteral("繁体中文")};
}

QString initTranslationFrom() { return prefs().getString(QStringLiteral("fromLanguage")).value_or(autoDetect); }

QString initTranslationTo() { return prefs().getString(QStringLiteral("toLanguage")).value_or(QStringLiteral("中文")); }

}  // namespace pagora::translation
