#include "chat/chat_client.h"

#include <QCoro/QCoroTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>

namespace pagora::chat {

using nlohmann::ordered_json;

int RetryPolicy::delayMs(int retry) const { return static_cast<int>(std::lround(baseDelayMs * std::pow(factor, retry))); }

ChatClient::ChatClient(ChatSettings settings, RetryPolicy policy)
    : _settings(std::move(settings)), _policy(policy), _network(new QNetworkAccessManager()) {}

ChatClient::~ChatClient() = default;

QByteArray ChatClient::requestBody(const QString& systemPrompt, const QString& userText, const QList<Turn>& earlier) const {
    ordered_json body = ordered_json::object();
    body["model"] = _settings.model.toStdString();
    ordered_json messages = ordered_json::array();
    messages.push_back(ordered_json{{"role", "system"}, {"content", systemPrompt.toStdString()}});
    for (const Turn& turn : earlier)
        messages.push_back(ordered_json{{"role", turn.role == Turn::Role::user ? "user" : "assistant"},
                                        {"content", turn.content.toStdString()}});
    messages.push_back(ordered_json{{"role", "user"}, {"content", userText.toStdString()}});
    body["messages"] = std::move(messages);
    body["stream"] = false;
    body["temperature"] = _settings.temperature;
    return QByteArray::fromStdString(body.dump());
}

QString ChatClient::replyText(const QByteArray& body) {
    ordered_json json;
    try {
        json = ordered_json::parse(body.toStdString());  // UTF-8, whatever the declared charset
    } catch (const std::exception&) {
        throw ChatError("the chat service's answer is not JSON: " + body.left(200).toStdString());
    }
    if (!json.is_object()) throw ChatError("the chat service's answer is not a JSON object");
    const auto require = [&json](const char* key, bool ok) {
        if (!json.contains(key) || !ok) throw ChatError(std::string("the chat service's answer lacks \"") + key + "\"");
    };
    require("choices", json.contains("choices") && json["choices"].is_array());
    require("created", json.contains("created") && json["created"].is_number());
    require("model", json.contains("model") && json["model"].is_string());
    require("object", json.contains("object") && json["object"].is_string());
    const ordered_json& choices = json["choices"];
    for (const ordered_json& choice : choices)
        if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object())
            throw ChatError("a choice of the chat service's answer has no message");
    if (choices.empty()) throw ChatError("the chat service gave no choices");
    const ordered_json& message = choices[0]["message"];
    if (message.contains("refusal") && message["refusal"].is_string() && !message["refusal"].get<std::string>().empty())
        throw ChatError("the chat service refused: " + message["refusal"].get<std::string>());
    if (!message.contains("content") || !message["content"].is_string()) return {};
    return QString::fromStdString(message["content"].get<std::string>());
}

void ChatClient::cancel() {
    ++_epoch;
    const QList<QPointer<QNetworkReply>> replies = _inFlight;
    for (const QPointer<QNetworkReply>& reply : replies)
        if (reply) reply->abort();
}

QCoro::Task<ChatClient::Response> ChatClient::post(QByteArray body, int epoch) {
    if (epoch != _epoch) throw ChatCancelled();
    ++_attempts;
    QNetworkRequest request(QUrl(_settings.baseAddress + QStringLiteral("/chat/completions")));
    request.setRawHeader("authorization", "Bearer " + _settings.apiKey.toUtf8());
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("accept", "application/json");
    request.setTransferTimeout(0);  // no time limit: a slow answer is still an answer
    QNetworkReply* sent = _network->post(request, body);
    _inFlight.append(sent);
    QNetworkReply* reply = co_await net::finished(sent);
    _inFlight.removeAll(sent);
    if (epoch != _epoch) {
        if (reply) reply->deleteLater();
        throw ChatCancelled();
    }
    if (!reply)
        throw ChatError(QStringLiteral("POST %1 failed: the request was dropped")
                            .arg(request.url().toString(QUrl::RemoveUserInfo))
                            .toStdString());
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (reply->isOpen()) response.body = reply->readAll();  // an aborted reply is closed
    const QString failure = reply->errorString();
    reply->deleteLater();
    if (response.status == 0)  // no answer at all: not retried
        throw ChatError(QStringLiteral("POST %1 failed: %2").arg(request.url().toString(QUrl::RemoveUserInfo), failure).toStdString());
    co_return response;
}

QCoro::Task<ChatClient::Response> ChatClient::withRetries(std::function<QCoro::Task<Response>()> send) {
    for (int retry = 0;; ++retry) {
        Response response = co_await send();
        if (response.status != 503 || retry >= _policy.retries) co_return response;
        // Named first: GCC 12 mishandles temporaries inside co_await expressions.
        const std::chrono::milliseconds pause(_policy.delayMs(retry));
        co_await QCoro::sleepFor(pause);
    }
}

QCoro::Task<QString> ChatClient::complete(QString systemPrompt, QString userText, QList<Turn> earlier) {
    const QByteArray body = requestBody(systemPrompt, userText, earlier);
    // The transport retries, and the client retries the transport: two layers of one policy.
    const int epoch = _epoch;
    std::function<QCoro::Task<Response>()> attempt = [this, body, epoch]() { return post(body, epoch); };
    std::function<QCoro::Task<Response>()> transport = [this, attempt]() { return withRetries(attempt); };
    const Response response = co_await withRetries(transport);
    if (epoch != _epoch) throw ChatCancelled();
    if (response.status < 200 || response.status > 299) {
        const QString address = QUrl(_settings.baseAddress + QStringLiteral("/chat/completions")).toString(QUrl::RemoveUserInfo);
        throw ChatError(QStringLiteral("POST %1 failed with status %2 %3: %4")
                            .arg(address)
                            .arg(response.status)
                            .arg(response.reason, QString::fromUtf8(response.body.left(1000)))
                            .toStdString());
    }
    co_return replyText(response.body);
}

}  // namespace pagora::chat
