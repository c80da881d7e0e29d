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

namespace {

// The events of a streamed answer as they come: "data: {json}" lines, each with a piece of the
// text in choices[0].delta.content, and "data: [DONE]" at the end.
struct EventStream {
    QByteArray pending;
    QString text;
    bool ended = false;

    // Reads the complete lines in `bytes`; true when the text grew.
    bool feed(const QByteArray& bytes) {
        pending += bytes;
        bool grew = false;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (!line.startsWith("data:")) continue;  // comments, event names, blank separators
            const QByteArray data = line.mid(5).trimmed();
            if (data == "[DONE]") {
                ended = true;
                continue;
            }
            try {
                const ordered_json event = ordered_json::parse(data.toStdString());
                const ordered_json& choice = event.at("choices").at(0);
                if (choice.contains("delta") && choice["delta"].contains("content") && choice["delta"]["content"].is_string()) {
                    text += QString::fromStdString(choice["delta"]["content"].get<std::string>());
                    grew = true;
                }
                if (choice.contains("finish_reason") && choice["finish_reason"].is_string()) ended = true;
            } catch (const std::exception&) {
                // An event of another kind (a keep-alive, usage figures): nothing to add.
            }
        }
        return grew;
    }
};

bool isEventStream(QNetworkReply* reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299 &&
           reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().startsWith("text/event-stream");
}

}  // namespace

QString ChatClient::shownAddress(const QString& path) const {
    return QUrl(_settings.baseAddress + path).toString(QUrl::RemoveUserInfo);
}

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
    auto stream = std::make_shared<EventStream>();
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
    const QString text = replyText(response.body);
    if (progress) progress(text);  // a service that does not stream: all of it at once
    co_return text;
}

QList<QList<float>> ChatClient::embeddingsOf(const QByteArray& body, qsizetype count) {
    ordered_json json;
    try {
        json = ordered_json::parse(body.toStdString());
    } catch (const std::exception&) {
        throw ChatError("the embedding service's answer is not JSON: " + body.left(200).toStdString());
    }
    if (!json.is_object() || !json.contains("data") || !json["data"].is_array() ||
        json["data"].size() != static_cast<size_t>(count))
        throw ChatError("the embedding service's answer has no vector for each text");
    QList<QList<float>> vectors(count);
    size_t at = 0;
    for (const ordered_json& item : json["data"]) {
        // Each vector says which text it is for; without an index they come in order.
        const size_t index = item.contains("index") && item["index"].is_number_unsigned() ? item["index"].get<size_t>() : at;
        ++at;
        if (index >= static_cast<size_t>(count) || !item.contains("embedding") || !item["embedding"].is_array())
            throw ChatError("the embedding service's answer has a malformed vector");
        QList<float> vector;
        vector.reserve(static_cast<qsizetype>(item["embedding"].size()));
        for (const ordered_json& value : item["embedding"]) {
            if (!value.is_number()) throw ChatError("the embedding service's answer has a malformed vector");
            vector << value.get<float>();
        }
        vectors[static_cast<qsizetype>(index)] = std::move(vector);
    }
    for (const QList<float>& vector : vectors)
        if (vector.isEmpty() || vector.size() != vectors.first().size())
            throw ChatError("the embedding service's answer has a malformed vector");
    return vectors;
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
    const Response response = co_await withRetries(attempt);
    if (epoch != _epoch) throw ChatCancelled();
    if (response.status < 200 || response.status > 299)
        throw ChatError(QStringLiteral("POST %1 failed with status %2 %3: %4")
                            .arg(shownAddress(QStringLiteral("/embeddings")))
                            .arg(response.status)
                            .arg(response.reason, QString::fromUtf8(response.body.left(1000)))
                            .toStdString());
    co_return embeddingsOf(response.body, texts.size());
}

}  // namespace pagora::chat
