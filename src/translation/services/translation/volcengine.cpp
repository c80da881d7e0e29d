#include "translation/services/translation/volcengine.h"

#include "translation/services/translation/answers.h"

#include <QMessageAuthenticationCode>

namespace pagora::translation {

namespace {

const QString region = QStringLiteral("cn-north-1");
const QString service = QStringLiteral("translate");
const QString actionQuery = QStringLiteral("Action=TranslateText&Version=2020-06-01");
const QString contentType = QStringLiteral("application/json; charset=utf-8");

QByteArray hmac(const QByteArray& key, const QString& message) {
    return QMessageAuthenticationCode::hash(message.toUtf8(), key, QCryptographicHash::Sha256);
}

}  // namespace

QString VolcengineTranslation::_getXDate() {
    return serviceClock().nowUtc().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString VolcengineTranslation::hostOf(const QUrl& url) {
    return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

QString VolcengineTranslation::_getAuthorization(const QString& bodyHash, const QString& xDate, const QString& host) {
    const QString accessKeyId = credential("volcengineAccessKeyID");
    const QString secretKey = credential("volcengineSecretAccessKey");
    const QString shortDate = xDate.left(8);
    const QString canonicalHeaders = QStringLiteral("content-type:") + contentType + QLatin1Char('\n') +
                                     QStringLiteral("host:") + host + QLatin1Char('\n') +
                                     QStringLiteral("x-content-sha256:") + bodyHash + QLatin1Char('\n') +
                                     QStringLiteral("x-date:") + xDate + QLatin1Char('\n');
    const QString signedHeaders = QStringLiteral("content-type;host;x-content-sha256;x-date");
    const QString canonicalRequest = QStringLiteral("POST\n/\n") + actionQuery + QLatin1Char('\n') + canonicalHeaders +
                                     QLatin1Char('\n') + signedHeaders + QLatin1Char('\n') + bodyHash;
    const QString credentialScope =
        shortDate + QLatin1Char('/') + region + QLatin1Char('/') + service + QStringLiteral("/request");
    const QString stringToSign = QStringLiteral("HMAC-SHA256\n") + xDate + QLatin1Char('\n') + credentialScope +
                                 QLatin1Char('\n') + sha256Hex(canonicalRequest.toUtf8());
    const QByteArray kDate = hmac(secretKey.toUtf8(), shortDate);
    const QByteArray kRegion = hmac(kDate, region);
    const QByteArray kService = hmac(kRegion, service);
    const QByteArray kSigning = hmac(kService, QStringLiteral("request"));
    const QString signature = QString::fromLatin1(hmac(kSigning, stringToSign).toHex());
    return QStringLiteral("HMAC-SHA256 Credential=") + accessKeyId + QLatin1Char('/') + credentialScope +
           QStringLiteral(", SignedHeaders=") + signedHeaders + QStringLiteral(", Signature=") + signature;
}

QCoro::Task<QString> VolcengineTranslation::translate(QString text, QString from, QString to) {
    const std::optional<LanguageCodes> codes = codesFor(languages(), from, to);
    if (!codes) co_return unsupportedLanguage;
    const QString& source = codes->source;
    const QString& target = codes->target;
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["SourceLanguage"] = source.toStdString();
    request["TargetLanguage"] = target.toStdString();
    request["TextList"] = nlohmann::ordered_json::array({text.toStdString()});
    const QByteArray signedBody = QByteArray::fromStdString(request.dump());  // these exact bytes are hashed and sent
    const QString bodyHash = sha256Hex(signedBody);
    const QString xDate = _getXDate();
    const QUrl url = serviceEndpoint(QStringLiteral("volcengine"),
                                     QStringLiteral("https://translate.volcengineapi.com"), QStringLiteral("/"));
    const QString host = hostOf(url);
    const Pairs headers{{QStringLiteral("Authorization"), _getAuthorization(bodyHash, xDate, host)},
                        {QStringLiteral("Content-Type"), contentType},
                        {QStringLiteral("Host"), host},
                        {QStringLiteral("X-Content-Sha256"), bodyHash},
                        {QStringLiteral("X-Date"), xDate}};
    auto client = initDio();
    const WebResponse response = co_await client->post(url, {}, headers, signedBody, actionQuery);
    co_return translatedText(AnswerShape::volcengine, response);
}

}  // namespace pagora::translation
