#include "translation/services/translation/baidu.h"

#include "translation/services/translation/answers.h"

namespace pagora::translation {

QString BaiduTranslation::_getMd5(const QString& text) {
    return md5Hex(text.toUtf8());
}

QCoro::Task<QString> BaiduTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    const QString appId = credential("baiduAppID");
    const QString secret = credential("baiduAppKey");
    const QString salt = QString::number(serviceClock().nowMs());
    const QString sign = _getMd5(appId + text + salt + secret);
    auto client = initDio();
    const QUrl url = serviceEndpoint(QStringLiteral("baidu"), QStringLiteral("https://fanyi-api.baidu.com"),
                                     QStringLiteral("/api/trans/vip/translate"));
    const Pairs query{{QStringLiteral("q"), text},     {QStringLiteral("from"), source},
                      {QStringLiteral("to"), target}, {QStringLiteral("appid"), appId},
                      {QStringLiteral("salt"), salt},  {QStringLiteral("sign"), sign}};
    const Pairs headers;
    const WebResponse response = co_await client->get(url, query, headers);
    co_return translatedText(AnswerShape::baidu, response);
}

}  // namespace pagora::translation
