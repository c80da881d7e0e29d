#pragma once

#include "platform/network/network_reply.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace pagora::translation {

using Pairs = QList<std::pair<QString, QString>>;

struct WebResponse {
    int status = 0;
    QByteArray body;
    // Set when the answer declares a JSON content type.
    std::optional<nlohmann::ordered_json> json;
};

// A failed request. The message names the method, host, path and status only: queries carry
// credentials and never appear in it.
class WebError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The web client of one translation: 10 s time-outs, JSON answers parsed by content type,
// a status outside 200-299 raised as an error, and the user's proxy when one is set.
class WebClient {
public:
    static inline int timeoutMs = 10000;  // changed by tests only

    explicit WebClient(std::optional<QString> proxyAddress);

    // `query` is sent in the given order, each value percent-encoded; `rawQueryPrefix`, when
    // given, goes first as it is. Headers are sent in the given order. (Callers build the lists
    // in variables first: GCC 12 mishandles brace-initialised arguments inside co_await.)
    QCoro::Task<WebResponse> get(QUrl url, Pairs query, Pairs headers, QString rawQueryPrefix = {});
    QCoro::Task<WebResponse> post(QUrl url, Pairs query, Pairs headers, QByteArray body, QString rawQueryPrefix = {});

    // The query text as sent: "k=v&k=v" with values percent-encoded (space as %20, "+" as %2B).
    static QString encodeQuery(const Pairs& query, const QString& rawPrefix = {});

private:
    QCoro::Task<WebResponse> send(QByteArray method, QUrl url, Pairs query, Pairs headers, QByteArray body,
                                  QString rawQueryPrefix);

    // Deleted later: a reply the manager owns may still be busy inside Qt when the client goes.
    net::LaterPtr<QNetworkAccessManager> _network;
    bool _proxied = false;
};

// A new web client with the proxy settings as they are now ("useProxy", "proxyAddress").
std::unique_ptr<WebClient> initDio();

}  // namespace pagora::translation
