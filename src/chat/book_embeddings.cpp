/*
 * Puts a book's passages and a reader's question into embedding vectors through the chat client,
 * as coroutines. embedPassages works in rounds: a pool thread reads a batch without vectors, the
 * client embeds the texts, and a second pool task stores the result, so each round starts from
 * what the index then holds. The two question helpers make at most one request each and turn a
 * ChatError into nothing, while a cancellation passes through to the caller.
 */
#include "chat/book_embeddings.h"

#include "platform/database/book_index.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

namespace pagora::chat {

namespace {

// Passages per request: small enough for any service's input limit, large enough to be quick.
constexpr int batchSize = 32;

struct Batch {
    QList<std::pair<qint64, QString>> passages;
    int withVector = 0;
    int all = 0;
};

}  // namespace

// Parameters are taken by value because the coroutine outlives the call's full expression while
// suspended. With 70 passages to do, rounds of 32, 32 and 6 are followed by an empty read that
// ends the loop.
QCoro::Task<int> embedPassages(QString indexPath, std::shared_ptr<ChatClient> client, QString model,
                               std::function<bool()> keepGoing, std::function<void(int withVector, int all)> progress) {
    for (;;) {
        QFuture<Batch> reading = QtConcurrent::run([indexPath, model] {
            Batch batch;
            if (const std::unique_ptr<BookIndex> index = BookIndex::open(indexPath)) {
                batch.passages = index->passagesWithoutVector(model, batchSize);
                batch.withVector = index->vectorCount(model);
                batch.all = index->passageCount();
            }
            return batch;
        });
        const Batch batch = co_await reading;
        // Reported before the exit below, so that the last, empty round passes on the final counts
        // too.
        if (progress) progress(batch.withVector, batch.all);
        if (batch.passages.isEmpty() || (keepGoing && !keepGoing())) co_return batch.all - batch.withVector;
        QStringList texts;
        for (const auto& passage : batch.passages) texts << passage.second;
        QCoro::Task<QList<QList<float>>> asking = client->embed(texts, model);
        const QList<QList<float>> vectors = co_await asking;
        // Asked again, since the request may have taken long. Stopping here drops this batch's
        // vectors, which is why its passages still count as without one.
        if (keepGoing && !keepGoing()) co_return batch.all - batch.withVector;
        QList<std::pair<qint64, QList<float>>> rows;
        // Ids and vectors are paired by position, so `texts` must keep the order of the batch.
        for (qsizetype i = 0; i < batch.passages.size(); ++i) rows.append({batch.passages[i].first, vectors[i]});
        QFuture<bool> writing = QtConcurrent::run([indexPath, model, rows] {
            const std::unique_ptr<BookIndex> index = BookIndex::open(indexPath);
            return index && index->putVectors(model, rows);
        });
        if (!co_await writing) throw ChatError("cannot store the passages' vectors in " + indexPath.toStdString());
    }
}

QCoro::Task<std::optional<QString>> questionInBookLanguage(std::shared_ptr<ChatClient> client, QString question,
                                                          bool chineseBook) {
    if (isMostlyChinese(question) == chineseBook) co_return std::nullopt;
    try {
        QCoro::Task<QString> translating = client->complete(searchTranslationPrompt(chineseBook), question);
        const QString translated = (co_await translating).trimmed();
        if (translated.isEmpty()) co_return std::nullopt;
        co_return translated.left(500);
    } catch (const ChatCancelled&) {
        throw;
    } catch (const ChatError&) {
        co_return std::nullopt;  // searched as it was asked, then
    }
}

QCoro::Task<std::optional<QuestionVector>> questionVector(std::shared_ptr<ChatClient> client, QString model,
                                                         QString question) {
    try {
        QCoro::Task<QList<QList<float>>> asking = client->embed({question}, model);
        const QList<QList<float>> vectors = co_await asking;
        // An empty reply gives an empty vector here, which findPassages treats like having none.
        co_return QuestionVector{model, vectors.value(0)};
    } catch (const ChatCancelled&) {
        throw;
    } catch (const ChatError&) {
        co_return std::nullopt;  // ranked by BM25 alone, then
    }
}

}  // namespace pagora::chat
