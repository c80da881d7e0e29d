#pragma once

#include "translation/services/translation/translation_service.h"

namespace pagora::translation {

class NiutransTranslation {
public:
    static const LanguageTable& languages() { return niutransLanguages(); }
    // The translation, or "error:不支持的语言" without sending anything; other failures throw.
    static QCoro::Task<QString> translate(QString text, QString from, QString to);

};

}  // namespace pagora::translation
