#include "translation/services/translation/google.h"

#include "translation/services/translation/answers.h"

namespace pagora::translation {

QCoro::Task<QString> GoogleTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    auto client = initDio();
    const QUrl url = serviceEndpoint(QStringLiteral("google"), QStringLiteral("https://translate.googleapis.com"),
                                     QStringLiteral("/translate_a/single"));
    const Pairs query{{QStringLiteral("client"), QStringLiteral("gtx")},
                      {QStringLiteral("sl"), source},
                      {QStringLiteral("tl"), target},
                      {QStringLiteral("hl"), target},
                      {QStringLiteral("ie"), QStringLiteral("UTF-8")},
                      {QStringLiteral("oe"), QStringLiteral("UTF-8")},
                      {QStringLiteral("otf"), QStringLiteral("1")},
                      {QStringLiteral("ssel"), QStringLiteral("0")},
                      {QStringLiteral("tsel"), QStringLiteral("0")},
                      {QStringLiteral("kc"), QStringLiteral("7")},
                      {QStringLiteral("q"), text}};
    const Pairs headers{{QStringLiteral("content-type"), QStringLiteral("application/json")}};
    const QString rawQuery = QStringLiteral("dt=at&dt=bd&dt=ex&dt=ld&dt=md&dt=qca&dt=rw&dt=rm&dt=ss&dt=t");
    const WebResponse response = co_await client->get(url, query, headers, rawQuery);
    co_return translatedText(AnswerShape::google, response);
}

}  // namespace pagora::translation
