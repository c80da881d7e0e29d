#include "chat/book_indexer.h"

#include "platform/database/book_index.h"
#include "platform/pdf/page_texts.h"
#include "platform/pdf/pdf_types.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

namespace pagora::chat {

namespace {

std::atomic<int> workersAlive{0};

}  // namespace

bool indexBook(const QString& book, const QString& indexPath, const std::atomic<bool>* cancel,
               const std::function<void(int done, int total)>& progress,
               const std::function<void(const DamagedPage&)>& damaged, QString* error) {
    std::unique_ptr<BookIndex> index = BookIndex::open(indexPath, error);
    if (!index) return false;
    const QString source = BookIndexer::sourceOf(book);
    if (source.isEmpty()) {
        if (error) *error = pdf::openErrorMessage(pdf::OpenError::fileMissing);
        return false;
    }
    if (index->source() != source) index->clear(source);
    // Pages are indexed in order, so the next one is after the last done.
    const QList<int> indexed = index->pages();
    int done = static_cast<int>(indexed.size());
    const int first = indexed.isEmpty() ? 1 : indexed.last() + 1;
    pdf::OpenError openError = pdf::OpenError::none;
    bool written = true;
    QElapsedTimer sinceReport;
    sinceReport.start();
    const int count = pdf::readPageTexts(
        book, QByteArray(), first, cancel,
        [&](const pdf::PageTextRead& read) {
            if (!read.error.isEmpty() && damaged) damaged({read.pageNumber, read.error});
            if (!index->addPage(read.pageNumber, read.error.isEmpty() ? read.text : QString())) {
                written = false;
                return false;
            }
            ++done;
            // Often enough to look alive, not so often that the counting costs.
            if (progress && (sinceReport.elapsed() >= 50 || done == read.pageCount)) {
                progress(done, read.pageCount);
                sinceReport.restart();
            }
            return true;
        },
        &openError);
    if (count < 0) {
        if (error) *error = pdf::openErrorMessage(openError);
        return false;
    }
    if (!written) {
        if (error) *error = QStringLiteral("cannot write the index %1").arg(indexPath);
        return false;
    }
    if (progress && first > count) progress(done, count);  // nothing left to read
    return true;
}

// The work of one start: what the worker shares with the indexer, which may go first.
struct BookIndexer::Work {
    std::atomic<bool> cancel{false};
    QPointer<BookIndexer> owner;  // touched on the owner's thread only
    // Lives on the owner's thread and outlives the owner: the worker's reports go through it.
    // On the application's thread it is the application's child, so that reports still queued
    // when the application ends are dropped with it, before Qt drops what else is queued.
    QObject* relay = new QObject(onApplicationThread() ? QCoreApplication::instance() : nullptr);
    static bool onApplicationThread() {
        const QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }
    ~Work() {
        // Once the application is ending, its queued events may be dropped under the lock that
        // posting takes: posting here would wait forever. The relay then goes with the application.
        if (!QCoreApplication::closingDown()) relay->deleteLater();
    }
};

QString BookIndexer::indexFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("book_index"));
}

QString BookIndexer::indexPathFor(const QString& book, const QString& folder) {
    const QByteArray key = QCryptographicHash::hash(QFileInfo(book).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    return QDir(folder).filePath(QString::fromLatin1(key.toHex()) + QStringLiteral(".sqlite"));
}

QString BookIndexer::sourceOf(const QString& book) {
    const QFileInfo info(book);
    if (!info.isFile()) return {};
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

int BookIndexer::running() { return workersAlive.load(); }

BookIndexer::BookIndexer(QString book, QString indexPath, QObject* parent)
    : QObject(parent), _book(std::move(book)), _indexPath(std::move(indexPath)) {}

BookIndexer::~BookIndexer() {
    if (_work) _work->cancel = true;
}

void BookIndexer::start() {
    if (_state == State::indexing) return;
    if (_state == State::ready && sourceOf(_book) == _readySource) return;
    _state = State::indexing;
    _error.clear();
    _damaged.clear();
    if (_work) _work->cancel = true;
    auto work = std::make_shared<Work>();
    work->owner = this;
    _work = work;
    const QString source = sourceOf(_book);
    // Reports reach this object on its own thread, through its event loop.
    const auto post = [work](std::function<void(BookIndexer&)> apply) {
        QMetaObject::invokeMethod(
            work->relay,
            [work, apply = std::move(apply)] {
                if (work->owner && work->owner->_work == work) apply(*work->owner);
            },
            Qt::QueuedConnection);
    };
    ++workersAlive;
    QThreadPool::globalInstance()->start([book = _book, path = _indexPath, work, post, source] {
        QString error;
        const bool ok = indexBook(
            book, path, &work->cancel,
            [post](int done, int total) {
                post([done, total](BookIndexer& indexer) {
                    indexer._done = done;
                    indexer._total = total;
                    emit indexer.progressed(done, total);
                });
            },
            [post](const DamagedPage& page) {
                post([page](BookIndexer& indexer) {
                    indexer._damaged << page;
                    emit indexer.pageDamaged(page.page, page.why);
                });
            },
            &error);
        const bool cancelled = work->cancel.load();
        if (!cancelled)
            post([ok, error, source](BookIndexer& indexer) {
                if (ok) {
                    indexer._state = State::ready;
                    indexer._readySource = source;
                    emit indexer.ready();
                } else {
                    indexer._state = State::failed;
                    indexer._error = error;
                    emit indexer.failed(error);
                }
            });
        --workersAlive;
    });
}

}  // namespace pagora::chat

#include "moc_book_indexer.cpp"
