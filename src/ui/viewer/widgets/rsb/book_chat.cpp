#include "ui/viewer/widgets/rsb/book_chat.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent>

namespace pagora {

BookChat::BookChat(QString book, QObject* parent, QString indexFolder, QString storePath)
    : QObject(parent), _book(std::move(book)),
      _indexFolder(indexFolder.isEmpty() ? chat::BookIndexer::indexFolder() : std::move(indexFolder)),
      _storePath(storePath.isEmpty() ? QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                           .filePath(QStringLiteral("conversations.sqlite"))
                                     : std::move(storePath)) {}

BookChat::~BookChat() = default;

chat::BookIndexer& BookChat::indexer() {
    if (!_indexer) _indexer = std::make_unique<chat::BookIndexer>(_book, chat::BookIndexer::indexPathFor(_book, _indexFolder));
    _indexer->start();
    return *_indexer;
}

ConversationStore* BookChat::store() {
    if (!_storeTried) {
        _storeTried = true;
        _store = ConversationStore::open(_storePath);
    }
    return _store.get();
}

QCoro::Task<QList<Passage>> BookChat::findPassages(QString question, QList<chat::Turn> earlier, chat::AskScope scope,
                                                   QStringList alsoSearch) {
    const QString path = indexer().indexPath();
    // A connection of its own: the indexing writes on another.
    QFuture<QList<Passage>> searching = QtConcurrent::run([path, question, earlier, scope, alsoSearch] {
        const std::unique_ptr<BookIndex> index = BookIndex::open(path);
        return index ? chat::findPassages(*index, question, earlier, scope, 8, alsoSearch) : QList<Passage>{};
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
    if (texts.size() < 3) co_return std::nullopt;
    _chinese = chat::isMostlyChinese(texts);
    co_return _chinese;
}

void BookChat::askAbout(const QString& text, int page) {
    _quote = std::make_pair(text, page);
    emit quoteRequested();
}

std::optional<std::pair<QString, int>> BookChat::takeQuote() { return std::exchange(_quote, std::nullopt); }

}  // namespace pagora

#include "moc_book_chat.cpp"
