#include "translation/services/translation/caiyun.h"

#include "translation/services/translation/answers.h"

namespace pagora::translation {

QCoro::Task<QString> CaiyunTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    const QString token = credential("caiyunToken");
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["source"] = text.toStdString();
    request["trans_type"] = (source + QStringLiteral("2") + target).toStdString();
    request["request_id"] = "lex";
    request["detect"] = "true";  // the text, as the service expects it
    auto client = initDio();
    const QUrl url = serviceEndpoint(QStringLiteral("caiyun"), QStringLiteral("https://api.interpreter.caiyunai.com"),
                                     QStringLiteral("/v1/translator"));
    const Pairs query;
    const Pairs headers{{QStringLiteral("content-type"), QStringLiteral("application/json")},
                        {QStringLiteral("x-authorization"), QStringLiteral("token ") + token}};
    const QByteArray body = QByteArray::fromStdString(request.dump());
    const WebResponse response = co_await client->post(url, query, headers, body);
    co_return translatedText(AnswerShape::caiyun, response);
}

}  // namespace pagora::translation
