#pragma once

#include "chat/book_question.h"
#include "chat/chat_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pagora::chat {

// Gives every passage of the index at `indexPath` that has none an embedding vector of `model`,
// asking `client` for a batch at a time; the index is read and written off the calling thread.
// `keepGoing` is asked between batches; `progress` hears the passages with a vector and all.
// Returns the passages still without one (0: all have one). Throws ChatError when the service
// fails.
QCoro::Task<int> embedPassages(QString indexPath, std::shared_ptr<ChatClient> client, QString model,
                               std::function<bool()> keepGoing = {},
                               std::function<void(int withVector, int all)> progress = {});

// The question put into the book's language (Chinese or not) by the model, to be searched as
// well; nothing when it is already in that language or the service cannot do it.
QCoro::Task<std::optional<QString>> questionInBookLanguage(std::shared_ptr<ChatClient> client, QString question,
                                                          bool chineseBook);

// The question's vector for ranking by similarity; nothing when the service cannot give one.
QCoro::Task<std::optional<QuestionVector>> questionVector(std::shared_ptr<ChatClient> client, QString model,
                                                         QString question);

}  // namespace pagora::chat
