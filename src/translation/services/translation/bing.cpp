#include "translation/services/translation/bing.h"

#include "translation/services/translation/answers.h"

namespace pagora::translation {

const char* const BingTranslation::userAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/113.0.0.0 "
    "Safari/537.36 Edg/113.0.1774.42";

QCoro::Task<QString> BingTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    const QString agent = QString::fromLatin1(userAgent);
    auto client = initDio();  // both requests go through this one client
    const QUrl urlToken = serviceEndpoint(QStringLiteral("bingAuth"), QStringLiteral("https://edge.microsoft.com"),
                                          QStringLiteral("/translate/auth"));
    const Pairs queryToken;
    const Pairs headersToken{{QStringLiteral("User-Agent"), agent}};
    const WebResponse tokenResponse = co_await client->get(urlToken, queryToken, headersToken);
    const QString token = QString::fromUtf8(tokenResponse.body);

    nlohmann::ordered_json request = nlohmann::ordered_json::array({{{"Text", text.toStdString()}}});
    const QUrl url =
        serviceEndpoint(QStringLiteral("bing"), QStringLiteral("https://api-edge.cognitive.microsofttranslator.com"),
                        QStringLiteral("/translate"));
    const Pairs query{{QStringLiteral("from"), source},
                      {QStringLiteral("to"), target},
                      {QStringLiteral("api-version"), QStringLiteral("3.0")},
                      {QStringLiteral("includeSentenceLength"), QStringLiteral("true")}};
    const Pairs headers{
        {QStringLiteral("accept"), QStringLiteral("*/*")},
        {QStringLiteral("accept-language"), QStringLiteral("zh-TW,zh;q=0.9,ja;q=0.8,zh-CN;q=0.7,en-US;q=0.6,en;q=0.5")},
        {QStringLiteral("authorization"), QStringLiteral("Bearer ") + token},
        {QStringLiteral("cache-control"), QStringLiteral("no-cache")},
        {QStringLiteral("content-type"), QStringLiteral("application/json")},
        {QStringLiteral("pragma"), QStringLiteral("no-cache")},
        {QStringLiteral("sec-ch-ua"),
         QStringLiteral("\"\"Microsoft Edge\";v=\"113\", \"Chromium\";v=\"113\", \"Not-A.Brand\";v=\"24\"")},
        {QStringLiteral("sec-ch-ua-mobile"), QStringLiteral("?0")},
        {QStringLiteral("sec-ch-ua-platform"), QStringLiteral("\"Windows\"")},
        {QStringLiteral("sec-fetch-dest"), QStringLiteral("empty")},
        {QStringLiteral("sec-fetch-mode"), QStringLiteral("cors")},
        {QStringLiteral("sec-fetch-site"), QStringLiteral("cross-site")},
        {QStringLiteral("Referer"), QStringLiteral("https://www.bing.com/")},
        {QStringLiteral("Referrer-Policy"), QStringLiteral("strict-origin-when-cross-origin")},
        {QStringLiteral("User-Agent"), agent}};
    const QByteArray body = QByteArray::fromStdString(request.dump());
    const WebResponse response = co_await client->post(url, query, headers, body);
    co_return translatedText(AnswerShape::bing, response);
}

}  // namespace pagora::translation
