#pragma once

#include "translation/services/translation/translation_service.h"

namespace pagora::translation {

class VolcengineTranslation {
public:
    static const LanguageTable& languages() { return volcengineLanguages(); }
    // The translation, or "error:不支持的语言" without sending anything; other failures throw.
    static QCoro::Task<QString> translate(QString text, QString from, QString to);
    static QString _getXDate();
    static QString _getAuthorization(const QString& bodyHash, const QString& xDate, const QString& host);
    // The signing value of the "host" header for an address: its host, with the port when one is given.
    static QString hostOf(const QUrl& url);
};

}  // namespace pagora::translation
