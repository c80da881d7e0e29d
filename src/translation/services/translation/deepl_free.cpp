#include "translation/services/translation/deepl_free.h"

#include "translation/services/translation/answers.h"

namespace pagora::translation {

qint64 DeeplFreeTranslation::_getRandom() {
    return (static_cast<qint64>(serviceClock().deeplRandom()) + 100000) * 1000;
}

int DeeplFreeTranslation::_getICount(const QString& text) {
    return static_cast<int>(text.count(QLatin1Char('i')));
}

qint64 DeeplFreeTranslation::_getTimeStamp(int count) {
    const qint64 now = serviceClock().nowMs();
    if (count == 0) return now;
    const qint64 n = count + 1;
    return now - now % n + n;
}

QByteArray DeeplFreeTranslation::requestBody(const QString& text, const QString& source, const QString& target,
                                             qint64 id, qint64 timestamp) {
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["jsonrpc"] = "2.0";
    request["method"] = "LMT_handle_texts";
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    params["splitting"] = "newlines";
    params["lang"] = {{"source_lang_user_selected", source.toStdString()}, {"target_lang", target.toStdString()}};
    params["texts"] = nlohmann::ordered_json::array({{{"text", text.toStdString()}, {"requestAlternatives", 0}}});
    params["timestamp"] = timestamp;
    request["params"] = std::move(params);
    request["id"] = id;
    QByteArray body = QByteArray::fromStdString(request.dump());
    const bool bothSides = (id + 5) % 29 == 0 || (id + 3) % 13 == 0;
    body.replace("\"method\":\"", bothSides ? "\"method\" : \"" : "\"method\": \"");
    return body;
}

QCoro::Task<QString> DeeplFreeTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    const qint64 id = _getRandom();
    const qint64 timestamp = _getTimeStamp(_getICount(text));
    auto client = initDio();
    const QUrl url = serviceEndpoint(QStringLiteral("deeplFree"), QStringLiteral("https://www2.deepl.com"),
                                     QStringLiteral("/jsonrpc"));
    const Pairs query;
    const Pairs headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const QByteArray body = requestBody(text, source, target, id, timestamp);
    const WebResponse response = co_await client->post(url, query, headers, body);
    co_return translatedText(AnswerShape::deeplFree, response);
}

}  // namespace pagora::translation
