#include "translation/services/translation/niutrans.h"

#include "translation/services/translation/answers.h"

namespace pagora::translation {

QCoro::Task<QString> NiutransTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    const QString apiKey = credential("niutransApiKey");
    auto client = initDio();
    const QUrl url = serviceEndpoint(QStringLiteral("niutrans"), QStringLiteral("https://api.niutrans.com"),
                                     QStringLiteral("/NiuTransServer/translation"));
    const Pairs query{{QStringLiteral("from"), source},
                      {QStringLiteral("to"), target},
                      {QStringLiteral("apikey"), apiKey},
                      {QStringLiteral("src_text"), text}};
    const Pairs headers;
    const QByteArray body = QByteArray();
    const WebResponse response = co_await client->post(url, query, headers, body);
    co_return translatedText(AnswerShape::niutrans, response);
}

}  // namespace pagora::translation
