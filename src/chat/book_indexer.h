#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace pagora::chat {

// A page that could not be read, and why.
struct DamagedPage {
    int page = 0;
    QString why;
};

// Indexes `book` into the index at `indexPath`, from where it was left: an index of another
// version of the file (another size or time) is cleared and made again. Pages already indexed are
// not read again. A damaged page is indexed as empty and handed to `damaged`.
// Thread: blocks; call it off the UI thread.
// Cancellation: `cancel` (may be null) is polled between pages; what was indexed stays.
// Returns false with `error` set when the book or the index cannot be opened.
bool indexBook(const QString& book, const QString& indexPath, const std::atomic<bool>* cancel,
               const std::function<void(int done, int total)>& progress,
               const std::function<void(const DamagedPage&)>& damaged, QString* error);

// A book's index kept up to date in the background: one reader tab's. Its signals come on the
// thread it lives on.
class BookIndexer : public QObject {
    Q_OBJECT
public:
    enum class State { idle, indexing, ready, failed };

    // Where indexes are kept: the user's data folder, one file per book.
    static QString indexFolder();
    static QString indexPathFor(const QString& book, const QString& folder = indexFolder());
    // The identity of a version of a file: its size and its time.
    static QString sourceOf(const QString& book);
    // Indexing tasks still at work, in every indexer (a closed tab's stop soon after).
    static int running();

    BookIndexer(QString book, QString indexPath, QObject* parent = nullptr);
    // Stops the work under way without waiting for it.
    ~BookIndexer() override;

    // Begins, or goes on with, indexing; again after `ready` when the file has changed since.
    void start();
    State state() const { return _state; }
    int done() const { return _done; }
    int total() const { return _total; }
    const QList<DamagedPage>& damaged() const { return _damaged; }
    QString error() const { return _error; }
    const QString& book() const { return _book; }
    const QString& indexPath() const { return _indexPath; }

signals:
    void progressed(int done, int total);
    void pageDamaged(int page, const QString& why);
    void ready();
    void failed(const QString& why);

private:
    struct Work;
    QString _book;
    QString _indexPath;
    State _state = State::idle;
    QString _readySource;  // the version of the file that was indexed
    int _done = 0;
    int _total = 0;
    QList<DamagedPage> _damaged;
    QString _error;
    std::shared_ptr<Work> _work;
};

}  // namespace pagora::chat
