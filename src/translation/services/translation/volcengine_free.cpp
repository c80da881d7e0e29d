#include "translation/services/translation/volcengine_free.h"

#include "translation/services/translation/answers.h"

namespace pagora::translation {

QCoro::Task<QString> VolcengineFreeTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["source_language"] = source.toStdString();
    request["target_language"] = target.toStdString();
    request["text"] = text.toStdString();
    auto client = initDio();
    const QUrl url =
        serviceEndpoint(QStringLiteral("volcengineFree"), QStringLiteral("https://translate.volcengine.com"),
                        QStringLiteral("/crx/translate/v1/"));
    const Pairs query;
    const Pairs headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const QByteArray body = QByteArray::fromStdString(request.dump());
    const WebResponse response = co_await client->post(url, query, headers, body);
    co_return translatedText(AnswerShape::volcengineFree, response);
}

}  // namespace pagora::translation
