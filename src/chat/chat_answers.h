#pragma once

#include "chat/chat_client.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pagora::chat {

// The readers of what a chat service sends back, apart from the requests: any thread.

// The reply's text from a whole answer (empty when it has none). Throws ChatError.
QString chatReplyText(const QByteArray& body);

// The vectors of an /embeddings answer for `count` texts, in the texts' order, all of one length.
// Throws ChatError.
QList<QList<float>> embeddingVectors(const QByteArray& body, qsizetype count);

// The events of a streamed answer as they come: "data: {json}" lines, each with a piece of the
// text in choices[0].delta.content, and "data: [DONE]" at the end. However the bytes are cut into
// pieces, the text read is the same.
struct ChatEventStream {
    QByteArray pending;
    QString text;
    bool ended = false;

    // Reads the complete lines in `bytes`; true when the text grew.
    bool feed(const QByteArray& bytes);
};

}  // namespace pagora::chat
