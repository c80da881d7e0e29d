#pragma once

#include "translation/services/translation/translation_service.h"

namespace pagora::translation {

class BingTranslation {
public:
    static const LanguageTable& languages() { return bingLanguages(); }
    // The translation, or "error:不支持的语言" without sending anything; other failures throw.
    static QCoro::Task<QString> translate(QString text, QString from, QString to);
    static const char* const userAgent;
};

}  // namespace pagora::translation
