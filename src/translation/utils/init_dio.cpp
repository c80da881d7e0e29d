#include "translation/utils/init_dio.h"

#include "platform/json/json_depth.h"
#include "platform/preferences/preferences.h"
#include "translation/global.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace pagora::translation {

WebClient::WebClient(std::optional<QString> proxyAddress) : _network(new QNetworkAccessManager()) {
    if (proxyAddress && !proxyAddress->isEmpty()) {
        const qsizetype colon = proxyAddress->lastIndexOf(QLatin1Char(':'));
        const QString host = colon > 0 ? proxyAddress->left(colon) : *proxyAddress;
        const quint16 port = colon > 0 ? proxyAddress->mid(colon + 1).toUShort() : 80;
        _network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, port));
        _proxied = true;
    } else {
        _network->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }
}

QString WebClient::encodeQuery(const Pairs& query, const QString& rawPrefix) {
    QStringList parts;
    if (!rawPrefix.isEmpty()) parts << rawPrefix;
    for (const auto& [key, value] : query)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}

QCoro::Task<WebResponse> WebClient::get(QUrl url, Pairs query, Pairs headers, QString rawQueryPrefix) {
    WebResponse response = co_await send("GET", std::move(url), std::move(query), std::move(headers), {},
                                         std::move(rawQueryPrefix));
    co_return response;
}

QCoro::Task<WebResponse> WebClient::post(QUrl url, Pairs query, Pairs headers, QByteArray body,
                                         QString rawQueryPrefix) {
    WebResponse response = co_await send("POST", std::move(url), std::move(query), std::move(headers),
                                         std::move(body), std::move(rawQueryPrefix));
    co_return response;
}

QCoro::Task<WebResponse> WebClient::send(QByteArray method, QUrl url, Pairs query, Pairs headers, QByteArray body,
                                         QString rawQueryPrefix) {
    const QString encoded = encodeQuery(query, rawQueryPrefix);
    if (!encoded.isEmpty()) url.setQuery(encoded, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    bool ownUserAgent = false;
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name.toUtf8(), value.toUtf8());
        ownUserAgent = ownUserAgent || name.compare(QLatin1String("user-agent"), Qt::CaseInsensitive) == 0;
    }
    if (_proxied && !ownUserAgent) request.setRawHeader("User-Agent", "curl/7.77.0");

    // What may be said about this request in an error: never its query.
    const QString where = QString::fromLatin1(method) + QLatin1Char(' ') + url.host() + url.path();
    QNetworkReply* reply = co_await net::finished(_network->sendCustomRequest(request, method, body));
    if (!reply) throw WebError((where + QStringLiteral(": no answer (network error)")).toStdString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    WebResponse response;
    response.status = status;
    // An aborted reply (time-out) is closed: reading it would only make Qt complain.
    if (reply->isOpen()) response.body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    reply->deleteLater();

    if (status == 0 && error != QNetworkReply::NoError)
        throw WebError((where + QStringLiteral(": no answer (") +
                        (error == QNetworkReply::OperationCanceledError ? QStringLiteral("time-out") : QStringLiteral("network error")) +
                        QLatin1Char(')'))
                           .toStdString());
    if (status < 200 || status > 299)
        throw WebError((where + QStringLiteral(": status %1").arg(status)).toStdString());
    if (contentType.contains("json")) {
        response.json = parseJsonWithin(response.body.constBegin(), response.body.constEnd());
        if (response.json->is_discarded()) throw WebError((where + QStringLiteral(": the answer is not JSON")).toStdString());
    }
    co_return response;
}

std::unique_ptr<WebClient> initDio() {
    Preferences& store = prefs();
    const bool useProxy = store.getBool(QStringLiteral("useProxy")).value_or(false);
    const QString address = store.getString(QStringLiteral("proxyAddress")).value_or(QString());
    return std::make_unique<WebClient>(useProxy && !address.isEmpty() ? std::optional<QString>(address) : std::nullopt);
}

}  // namespace pagora::translation
