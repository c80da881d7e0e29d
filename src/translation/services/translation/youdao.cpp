#include "translation/services/translation/youdao.h"

#include "translation/services/translation/answers.h"

#include <cmath>

namespace pagora::translation {

QString YoudaoTranslation::_getSha256(const QString& appId, const QString& appSecret, const QString& text,
                                      const QString& salt, const QString& curtime) {
    // Lengths and characters count UTF-16 code units.
    const QString input = text.size() <= 20 ? text : text.left(10) + QString::number(text.size()) + text.right(10);
    return sha256Hex((appId + input + salt + curtime + appSecret).toUtf8());
}

QCoro::Task<QString> YoudaoTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    const QString appId = credential("youdaoAppID");
    const QString appSecret = credential("youdaoAppKey");
    const QString salt = QString::number(serviceClock().nowMs());
    const QString curtime = QString::number(std::llround(static_cast<double>(serviceClock().nowMs()) / 1000.0));
    auto client = initDio();
    const QUrl url =
        serviceEndpoint(QStringLiteral("youdao"), QStringLiteral("https://openapi.youdao.com"), QStringLiteral("/api"));
    const Pairs query{{QStringLiteral("q"), text},
                      {QStringLiteral("from"), source},
                      {QStringLiteral("to"), target},
                      {QStringLiteral("appKey"), appId},
                      {QStringLiteral("salt"), salt},
                      {QStringLiteral("sign"), _getSha256(appId, appSecret, text, salt, curtime)},
                      {QStringLiteral("signType"), QStringLiteral("v3")},
                      {QStringLiteral("curtime"), curtime}};
    const Pairs headers;
    const QByteArray body = QByteArray();
    const WebResponse response = co_await client->post(url, query, headers, body);
    co_return translatedText(AnswerShape::youdao, response);
}

}  // namespace pagora::translation
