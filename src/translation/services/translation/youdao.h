#pragma once

#include "translation/services/translation/translation_service.h"

namespace pagora::translation {

class YoudaoTranslation {
public:
    static const LanguageTable& languages() { return youdaoLanguages(); }
    // The translation, or "error:不支持的语言" without sending anything; other failures throw.
    static QCoro::Task<QString> translate(QString text, QString from, QString to);
    static QString _getSha256(const QString& appId, const QString& appSecret, const QString& text,
                              const QString& salt, const QString& curtime);
};

}  // namespace pagora::translation
