#pragma once

#include "translation/services/translation/translation_service.h"

namespace pagora::translation {

class YandexTranslation {
public:
    static const LanguageTable& languages() { return yandexLanguages(); }
    // The translation, or "error:不支持的语言" without sending anything; other failures throw.
    static QCoro::Task<QString> translate(QString text, QString from, QString to);
    static QString _getSid();
};

}  // namespace pagora::translation
