/*
 * Sends chat and embedding requests as coroutines and returns the text or vectors, or throws a
 * ChatError. complete and embed build the JSON body once, note the current `_epoch` and give
 * withRetries a function that calls post, which makes one attempt. post hands back answers that
 * have an HTTP status, good or bad; the retry layer looks only for 503, and the callers judge the
 * rest. cancel raises `_epoch`, so work begun under the old number throws ChatCancelled at its
 * next check. The shared members have no lock, so calls must stay on one thread.
 */
#include "chat/chat_client.h"

#include "chat/chat_answers.h"

#include <QCoro/QCoroTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>

namespace pagora::chat {

using nlohmann::ordered_json;

// `retry` counts from 0: the defaults give 500, 750 and 1125 ms.
int RetryPolicy::delayMs(int retry) const { return static_cast<int>(std::lround(baseDelayMs * std::pow(factor, retry))); }

ChatClient::ChatClient(ChatSettings settings, RetryPolicy policy)
    : _settings(std::move(settings)), _policy(policy), _network(new QNetworkAccessManager()) {}

ChatClient::~ChatClient() = default;

// The order of the messages is the order of the conversation: system prompt, earlier turns as
// given, new text last.
QByteArray ChatClient::requestBody(const QString& systemPrompt, const QString& userText, const QList<Turn>& earlier,
                                   bool stream) const {
    ordered_json body = ordered_json::object();
    body["model"] = _settings.model.toStdString();
    ordered_json messages = ordered_json::array();
    messages.push_back(ordered_json{{"role", "system"}, {"content", systemPrompt.toStdString()}});
    for (const Turn& turn : earlier)
        messages.push_back(ordered_json{{"role", turn.role == Turn::Role::user ? "user" : "assistant"},
                                        {"content", turn.content.toStdString()}});
    messages.push_back(ordered_json{{"role", "user"}, {"content", userText.toStdString()}});
    body["messages"] = std::move(messages);
    body["stream"] = stream;
    body["temperature"] = _settings.temperature;
    return QByteArray::fromStdString(body.dump());
}

void ChatClient::cancel() {
    // Raised before the aborts, since abort emits finished at once and a post that resumes then
    // must already see the new number. A request waiting between retries has no reply to abort; it
    // stops at post's first check when it wakes.
    ++_epoch;
    // A copy, because post takes its reply out of `_inFlight` and may do so while the loop runs.
    const QList<QPointer<QNetworkReply>> replies = _inFlight;
    for (const QPointer<QNetworkReply>& reply : replies)
        if (reply) reply->abort();
}

namespace {

// An error status is not a stream even with this content type, so its body stays unread for the
// error message. The prefix test lets a charset follow the type.
bool isEventStream(QNetworkReply* reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299 &&
           reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().startsWith("text/event-stream");
}

}  // namespace

QString ChatClient::shownAddress(const QString& path) const {
    return QUrl(_settings.baseAddress + path).toString(QUrl::RemoveUserInfo);
}

// The parameters are values because the coroutine can outlive the call that starts it; references
// could dangle over the co_await.
QCoro::Task<ChatClient::Response> ChatClient::post(QString path, QByteArray body, int epoch, ReplyProgress progress) {
    if (epoch != _epoch) throw ChatCancelled();
    ++_attempts;
    QNetworkRequest request(QUrl(_settings.baseAddress + path));
    request.setRawHeader("authorization", "Bearer " + _settings.apiKey.toUtf8());
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("accept", progress ? "text/event-stream, application/json" : "application/json");
    request.setTransferTimeout(0);  // no time limit: a slow answer is still an answer
    QNetworkReply* sent = _network->post(request, body);
    _inFlight.append(sent);
    // Shared by the readyRead handler and the code after the wait, which finishes the last line.
    auto stream = std::make_shared<ChatEventStream>();
    if (progress)
        QObject::connect(sent, &QNetworkReply::readyRead, sent, [sent, stream, progress] {
            // Anything else (an error, an answer in one piece) is read whole at the end.
            if (!isEventStream(sent)) return;
            if (stream->feed(sent->readAll())) progress(stream->text);
        });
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
    response.streamed = progress && isEventStream(reply);
    // For a stream this is only what the handler has not yet taken; otherwise it is the whole
    // body.
    if (reply->isOpen()) response.body = reply->readAll();  // an aborted reply is closed
    if (response.streamed) {
        if (stream->feed(response.body + '\n')) progress(stream->text);  // the last line may lack its end
        response.text = stream->text;
        response.ended = stream->ended && reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        co_return response;  // cut off or not, what came is kept
    }
    const QString failure = reply->errorString();
    reply->deleteLater();
    // Qt reports an error for statuses such as 503 too, so the status decides here, not error():
    // those answers must reach withRetries.
    if (response.status == 0)  // no answer at all: not retried
        throw ChatError(QStringLiteral("POST %1 failed: %2").arg(request.url().toString(QUrl::RemoveUserInfo), failure).toStdString());
    co_return response;
}

// Calls `send` at most retries + 1 times and returns the last 503 for the caller to report; an
// exception passes straight through and ends the retries. One layer's default pauses add up to
// 2375 ms, so the two layers of complete wait 4 × 2375 + 2375 = 11875 ms in all if each attempt
// gets a 503.
QCoro::Task<ChatClient::Response> ChatClient::withRetries(std::function<QCoro::Task<Response>()> send) {
    for (int retry = 0;; ++retry) {
        Response response = co_await send();
        if (response.status != 503 || retry >= _policy.retries) co_return response;
        // Named first: GCC 12 mishandles temporaries inside co_await expressions.
        const std::chrono::milliseconds pause(_policy.delayMs(retry));
        co_await QCoro::sleepFor(pause);
    }
}

QCoro::Task<QString> ChatClient::complete(QString systemPrompt, QString userText, QList<Turn> earlier,
                                          ReplyProgress progress) {
    const QByteArray body = requestBody(systemPrompt, userText, earlier, static_cast<bool>(progress));
    // The transport retries, and the client retries the transport: two layers of one policy.
    const int epoch = _epoch;
    std::function<QCoro::Task<Response>()> attempt = [this, body, epoch, progress]() {
        return post(QStringLiteral("/chat/completions"), body, epoch, progress);
    };
    std::function<QCoro::Task<Response>()> transport = [this, attempt]() { return withRetries(attempt); };
    const Response response = co_await withRetries(transport);
    // post may call `progress` after its own check; if that call leads to a cancel, it is caught
    // here.
    if (epoch != _epoch) throw ChatCancelled();
    if (response.status < 200 || response.status > 299) {
        const QString address = shownAddress(QStringLiteral("/chat/completions"));
        throw ChatError(QStringLiteral("POST %1 failed with status %2 %3: %4")
                            .arg(address)
                            .arg(response.status)
                            .arg(response.reason, QString::fromUtf8(response.body.left(1000)))
                            .toStdString());
    }
    if (response.streamed) {
        if (!response.ended) throw ChatStreamCut(response.text);
        co_return response.text;
    }
    const QString text = chatReplyText(response.body);
    if (progress) progress(text);  // a service that does not stream: all of it at once
    co_return text;
}

QCoro::Task<QList<QList<float>>> ChatClient::embed(QStringList texts, QString model) {
    if (texts.isEmpty()) co_return QList<QList<float>>{};
    ordered_json input = ordered_json::array();
    for (const QString& text : texts) input.push_back(text.toStdString());
    const QByteArray body =
        QByteArray::fromStdString(ordered_json{{"model", model.toStdString()}, {"input", std::move(input)}}.dump());
    const int epoch = _epoch;
    std::function<QCoro::Task<Response>()> attempt = [this, body, epoch]() {
        return post(QStringLiteral("/embeddings"), body, epoch, {});
    };
    // One layer here, not two: at most 4 attempts with the default policy.
    const Response response = co_await withRetries(attempt);
    if (epoch != _epoch) throw ChatCancelled();
    if (response.status < 200 || response.status > 299)
        throw ChatError(QStringLiteral("POST %1 failed with status %2 %3: %4")
                            .arg(shownAddress(QStringLiteral("/embeddings")))
                            .arg(response.status)
                            .arg(response.reason, QString::fromUtf8(response.body.left(1000)))
                            .toStdString());
    co_return embeddingVectors(response.body, texts.size());
}

}  // namespace pagora::chat
