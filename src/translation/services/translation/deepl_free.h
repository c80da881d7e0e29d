#pragma once

#include "translation/services/translation/translation_service.h"

namespace pagora::translation {

class DeeplFreeTranslation {
public:
    static const LanguageTable& languages() { return deeplLanguages(); }
    // The translation, or "error:不支持的语言" without sending anything; other failures throw.
    static QCoro::Task<QString> translate(QString text, QString from, QString to);
    static qint64 _getRandom();
    static int _getICount(const QString& text);
    static qint64 _getTimeStamp(int count);
    // The request body for this id, with the "method" spacing that the id calls for.
    static QByteArray requestBody(const QString& text, const QString& source, const QString& target, qint64 id,
                                  qint64 timestamp);
};

}  // namespace pagora::translation
