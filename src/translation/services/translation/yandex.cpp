#include "translation/services/translation/yandex.h"

#include "translation/services/translation/answers.h"

namespace pagora::translation {

QString YandexTranslation::_getSid() {
    return serviceClock().yandexSid().remove(QLatin1Char('-'));
}

QCoro::Task<QString> YandexTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    const QString form = WebClient::encodeQuery({{QStringLiteral("source_lang"), source},
                                                 {QStringLiteral("target_lang"), target},
                                                 {QStringLiteral("text"), text}});
    auto client = initDio();
    const QUrl url = serviceEndpoint(QStringLiteral("yandex"), QStringLiteral("https://translate.yandex.net"),
                                     QStringLiteral("/api/v1/tr.json/translate"));
    const Pairs query{{QStringLiteral("id"), _getSid() + QStringLiteral("-0-0")},
                      {QStringLiteral("srv"), QStringLiteral("android")}};
    const Pairs headers{{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
    const QByteArray body = form.toUtf8();
    const WebResponse response = co_await client->post(url, query, headers, body);
    co_return translatedText(AnswerShape::yandex, response);
}

}  // namespace pagora::translation
