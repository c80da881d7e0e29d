/*
 * Serves one book's passages, conversations and embedding vectors, opening the index and the store
 * when first asked for. Searches and sampling run on worker threads that open the index by its
 * path and hand their results back to the awaiting coroutine. The embedding loop runs beside them,
 * follows the indexer's state and reports through embeddingChanged. A selection to ask about is
 * held until takeQuote removes it.
 */
#include "ui/viewer/widgets/rsb/book_chat.h"

#include "chat/book_embeddings.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent>

namespace pagora {

// Stores the two locations without opening anything; an empty argument selects the default.
BookChat::BookChat(QString book, QObject* parent, QString indexFolder, QString storePath)
    : QObject(parent), _book(std::move(book)),
      _indexFolder(indexFolder.isEmpty() ? chat::BookIndexer::indexFolder() : std::move(indexFolder)),
      _storePath(storePath.isEmpty() ? QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                           .filePath(QStringLiteral("conversations.sqlite"))
                                     : std::move(storePath)) {}

BookChat::~BookChat() {
    // The vectors' requests end with the tab.
    if (_embedClient) _embedClient->cancel();
}

chat::BookIndexer& BookChat::indexer() {
    if (!_indexer) _indexer = std::make_unique<chat::BookIndexer>(_book, chat::BookIndexer::indexPathFor(_book, _indexFolder));
    _indexer->start();
    return *_indexer;
}

// A failed open is remembered as well: _storeTried stays set, so later calls return null without
// trying again.
ConversationStore* BookChat::store() {
    if (!_storeTried) {
        _storeTried = true;
        _store = ConversationStore::open(_storePath);
    }
    return _store.get();
}

QCoro::Task<QList<Passage>> BookChat::findPassages(QString question, QList<chat::Turn> earlier, chat::AskScope scope,
                                                   QStringList alsoSearch, std::optional<chat::QuestionVector> similar) {
    // Taken before the worker starts, because indexer() touches members. The lambda copies what it
    // needs and so does not depend on this object while it runs.
    const QString path = indexer().indexPath();
    // A connection of its own: the indexing writes on another.
    QFuture<QList<Passage>> searching = QtConcurrent::run([path, question, earlier, scope, alsoSearch, similar] {
        const std::unique_ptr<BookIndex> index = BookIndex::open(path);
        // An index that cannot be opened gives an empty list, the same as a search with no match.
        return index ? chat::findPassages(*index, question, earlier, scope, 8, alsoSearch, similar ? &*similar : nullptr)
                     : QList<Passage>{};
    });
    co_return co_await searching;
}

QCoro::Task<std::optional<bool>> BookChat::bookIsChinese() {
    if (_chinese) co_return _chinese;
    const QString path = indexer().indexPath();
    QFuture<QStringList> sampling = QtConcurrent::run([path] {
        const std::unique_ptr<BookIndex> index = BookIndex::open(path);
        return index ? index->sample(40) : QStringList{};
    });
    const QStringList texts = co_await sampling;
    // Too small a sample is not cached, so a later call samples again; with three texts or more
    // the verdict is kept for good.
    if (texts.size() < 3) co_return std::nullopt;
    _chinese = chat::isMostlyChinese(texts);
    co_return _chinese;
}

void BookChat::askAbout(const QString& text, int page) {
    _quote = std::make_pair(text, page);
    emit quoteRequested();
}

std::optional<std::pair<QString, int>> BookChat::takeQuote() { return std::exchange(_quote, std::nullopt); }

// Does nothing while a run is under way. After a finished or failed run it replaces the client,
// cancelling the old one, and clears the last error.
void BookChat::startEmbedding(const chat::ChatSettings& settings) {
    if (_embedding) return;
    if (_embedClient) _embedClient->cancel();
    _embedClient = std::make_shared<chat::ChatClient>(settings);
    _embedModel = settings.embeddingModel;
    _embedding = true;
    _embeddingError.clear();
    embedInBackground();  // not waited for: it reports through embeddingChanged
}

QCoro::Task<> BookChat::embedInBackground() {
    // The object can be destroyed while this coroutine is suspended, so `self` is checked after
    // each wait before a member is touched. The client and model are local copies for the same
    // reason.
    const QPointer<BookChat> self(this);
    const std::shared_ptr<chat::ChatClient> client = _embedClient;
    const QString model = _embedModel;
    const QString path = indexer().indexPath();
    try {
        for (;;) {
            QCoro::Task<int> embedding = chat::embedPassages(
                path, client, model, [self] { return !self.isNull(); },
                [self](int withVector, int all) {
                    if (!self) return;
                    self->_embedded = {withVector, all};
                    emit self->embeddingChanged();
                });
            co_await embedding;
            if (!self) co_return;
            // While the book is still being indexed, new passages keep coming.
            if (indexer().state() != chat::BookIndexer::State::indexing) break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(500));
            if (!self) co_return;
        }
    } catch (const chat::ChatCancelled&) {
        // The destructor cancels the client, so this path leaves without touching members.
        co_return;
    } catch (const std::exception& error) {
        if (!self) co_return;
        _embeddingError = QString::fromUtf8(error.what());
    }
    // Reached after success and after failure alike; the error is already set when the signal goes
    // out.
    _embedding = false;
    emit embeddingChanged();
}

// Uses the client and model of the passages' vectors, so nothing comes back before startEmbedding
// has been called.
QCoro::Task<std::optional<chat::QuestionVector>> BookChat::questionVector(QString question) {
    if (!_embedClient) co_return std::nullopt;
    QCoro::Task<std::optional<chat::QuestionVector>> asking = chat::questionVector(_embedClient, _embedModel, question);
    co_return co_await asking;
}

}  // namespace pagora

#include "moc_book_chat.cpp"
