#pragma once

#include "chat/book_indexer.h"
#include "chat/book_question.h"
#include "platform/database/conversation_store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pagora {

// What the assistant panel of a reader tab knows of its book: the index, kept up to date in the
// background; the conversations about it; the page in view and the selection; and the way to
// show a cited passage. It lives as long as the tab: closing the tab stops the indexing.
class BookChat : public QObject {
    Q_OBJECT
public:
    // `indexFolder` and `storePath`: where indexes and conversations are kept (by default in the
    // user's data folder).
    explicit BookChat(QString book, QObject* parent = nullptr, QString indexFolder = {}, QString storePath = {});
    ~BookChat() override;

    const QString& book() const { return _book; }
    // The index, its indexing begun (or brought up to date, if the file changed) at the first call.
    chat::BookIndexer& indexer();
    // Null when the conversations cannot be kept (the panel still answers).
    ConversationStore* store();

    // The passages for a question, searched off the UI thread.
    QCoro::Task<QList<Passage>> findPassages(QString question, QList<chat::Turn> earlier, chat::AskScope scope,
                                             QStringList alsoSearch = {},
                                             std::optional<chat::QuestionVector> similar = std::nullopt);

    // Embedding vectors for the passages, made in the background with `settings`' service as the
    // index grows (when the user turned them on); again after a failure, not while at work.
    void startEmbedding(const chat::ChatSettings& settings);
    bool isEmbedding() const { return _embedding; }
    // Passages with a vector, and all.
    std::pair<int, int> embedded() const { return _embedded; }
    QString embeddingError() const { return _embeddingError; }
    // The question's vector, from the service the vectors come from; nothing when it fails.
    QCoro::Task<std::optional<chat::QuestionVector>> questionVector(QString question);
    // Whether the book is mostly Chinese, judged from its index; nothing while too little is indexed.
    QCoro::Task<std::optional<bool>> bookIsChinese();

    // Set by the reader: the page in view, and the selected text with its page.
    std::function<int()> currentPage;
    std::function<std::pair<QString, int>()> selection;

    // Shows a cited page with its passage marked (the reader listens).
    void openCitation(const chat::CitationTarget& target) { emit citationOpened(target); }
    // A selection to ask about: the panel quotes it and scopes the question to it.
    void askAbout(const QString& text, int page);
    // The last selection asked about and not yet taken by a panel.
    std::optional<std::pair<QString, int>> takeQuote();

signals:
    void citationOpened(const chat::CitationTarget& target);
    void quoteRequested();
    void embeddingChanged();

private:
    QString _book;
    QString _indexFolder;
    QString _storePath;
    std::unique_ptr<chat::BookIndexer> _indexer;
    std::unique_ptr<ConversationStore> _store;
    bool _storeTried = false;
    std::optional<bool> _chinese;
    std::optional<std::pair<QString, int>> _quote;
    std::shared_ptr<chat::ChatClient> _embedClient;
    QString _embedModel;
    bool _embedding = false;
    std::pair<int, int> _embedded{0, 0};
    QString _embeddingError;

    QCoro::Task<> embedInBackground();
};

}  // namespace pagora
