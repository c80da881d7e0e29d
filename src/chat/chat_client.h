#pragma once

#include "platform/network/network_reply.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace pagora::chat {

// Where the chat service is and how to ask it. The key is sent only as a bearer token.
struct ChatSettings {
    QString baseAddress;  // requests go to baseAddress + "/chat/completions"
    QString apiKey;
    QString model = QStringLiteral("deepseek/deepseek-chat-v3-0324:free");
    double temperature = 0.7;
    // What a question about a book may cost at most, in tokens counted roughly: passages,
    // conversation and question together.
    int contextTokens = 6000;
    // Passages are also ranked by embedding similarity, with vectors from baseAddress +
    // "/embeddings" made by this model.
    bool embeddings = false;
    QString embeddingModel = QStringLiteral("text-embedding-3-small");
};

// Answers with status 503 are tried again: `retries` times after the first, waiting
// baseDelayMs × factor^n before retry n.
struct RetryPolicy {
    int retries = 3;
    int baseDelayMs = 500;
    double factor = 1.5;
    int delayMs(int retry) const;
};

// A failed chat request; the text says why (address, method, status, the service's answer),
// never the key.
class ChatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request that was stopped by `cancel`.
class ChatCancelled : public ChatError {
public:
    ChatCancelled() : ChatError("the request was stopped") {}
};

// A streamed answer that broke off before its end; `partial` is what had arrived.
class ChatStreamCut : public ChatError {
public:
    explicit ChatStreamCut(QString received)
        : ChatError("the chat service's answer broke off before its end"), partial(std::move(received)) {}
    QString partial;
};

// Called with the reply's text so far, each time more of it has arrived.
using ReplyProgress = std::function<void(const QString& soFar)>;

// One earlier turn of a conversation, as the service is told it.
struct Turn {
    enum class Role { user, assistant };
    Role role;
    QString content;
};

// A client of an OpenAI-compatible chat-completions service: a system prompt, the conversation's
// earlier turns and the user's text go out, the first choice's text comes back. A 503 is retried by two nested layers
// of the policy (at most 16 attempts with the default one); nothing else is retried, and no time
// limit is set. The client must outlive the requests under way (the chat panel keeps it in a
// shared pointer that each request holds).
class ChatClient {
public:
    explicit ChatClient(ChatSettings settings, RetryPolicy policy = {});
    ~ChatClient();

    // The reply's text (empty when the reply has none). Throws ChatError.
    // With `progress`, the answer is asked for as a stream of server-sent events ("stream": true)
    // and `progress` hears the text as it grows; a service that answers in one piece is read as
    // ever. A stream that ends before its end throws ChatStreamCut with what had come.
    QCoro::Task<QString> complete(QString systemPrompt, QString userText, QList<Turn> earlier = {},
                                  ReplyProgress progress = {});

    // The embedding vectors of `texts`, in their order, from baseAddress + "/embeddings". Throws
    // ChatError (a service without embeddings answers with an error status).
    QCoro::Task<QList<QList<float>>> embed(QStringList texts, QString model);

    // The request body, exactly as sent.
    QByteArray requestBody(const QString& systemPrompt, const QString& userText, const QList<Turn>& earlier = {},
                           bool stream = false) const;
    // Requests sent so far, retries included.
    int attempts() const { return _attempts; }

    // Stops every request under way: each `complete` throws ChatCancelled.
    void cancel();

private:
    struct Response {
        int status = 0;
        QString reason;
        QByteArray body;
        bool streamed = false;  // the answer came as server-sent events
        QString text;           // their text, put together
        bool ended = false;     // the stream said it was over
    };
    QCoro::Task<Response> post(QString path, QByteArray body, int epoch, ReplyProgress progress);
    // The address of one of the service's operations, without any user information, for errors.
    QString shownAddress(const QString& path) const;
    QCoro::Task<Response> withRetries(std::function<QCoro::Task<Response>()> send);

    ChatSettings _settings;
    RetryPolicy _policy;
    // Deleted later: a reply the manager owns may still be busy inside Qt when the client goes.
    net::LaterPtr<QNetworkAccessManager> _network;
    int _attempts = 0;
    int _epoch = 0;  // raised by cancel: requests begun before it are over
    QList<QPointer<QNetworkReply>> _inFlight;
};

}  // namespace pagora::chat
