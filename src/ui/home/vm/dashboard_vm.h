#pragma once

#include "data/repositories/book/book_repository.h"
#include "domain/models/sort/sort_option.h"
#include "platform/preferences/app_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace pagora {

// The running program's bookshelf: the books in display order and the sort choice.
// After every change of the list or of the order the list is sorted, then `changed` is emitted.
class DashboardViewModel : public QObject {
    Q_OBJECT
public:
    // Size in bytes of the file at a path; a missing file counts as 0.
    using FileSizeReader = std::function<qint64(const QString& path)>;

    explicit DashboardViewModel(std::unique_ptr<BookRepository> repository, QObject* parent = nullptr);

    // The one shelf of the program, over the preference "bookshelf"; created on first use.
    static DashboardViewModel& instance();

    // The repository's own list: the shelf and the view model hold the same books.
    const BookList& books() const { return _repository->books(); }
    SortOption sortOption() const { return _sortOption; }
    SortDirection sortDirection() const { return _sortDirection; }
    // Whether the stored shelf has been read; before that, saving would overwrite it.
    bool isLoaded() const { return _loaded; }

    // Reads the stored shelf once per run; a second call while the first is reading waits for it,
    // and a call after it does nothing. Open tabs hold the shelf's own records: a second reading
    // would put new records on the shelf and leave theirs, with every later move, unsaved.
    QCoro::Task<> loadBooks();
    // Loads the stored shelf first if that has not happened yet.
    QCoro::Task<> waitUntilLoaded();
    // Waits for the stored shelf first: adding to a shelf not yet read would save over it.
    QCoro::Task<bool> addBook(BookPtr book);
    bool isBookExists(const QString& path) const { return static_cast<bool>(bookAt(path)); }
    // The shelf's book with exactly this path, if any.
    BookPtr bookAt(const QString& path) const;
    // Sorts by `option` in its own direction (dates from the latest, the others from the start);
    // the order already in use stays as it is, direction and all.
    void setSortOption(SortOption option);
    void setSortDirection(SortDirection direction);
    void setSort(SortOption option, SortDirection direction);
    // Takes the order kept in `settings` now and whenever it changes there, and keeps each choice
    // made here in them, for the next start.
    void keepSortIn(AppSettings& settings);
    // Takes the book off the shelf and saves the shelf; its notes file stays where it is.
    QCoro::Task<> removeBook(BookPtr book);
    // The book's file is now at `path` (it was moved or renamed): false, and nothing changes, when
    // another book on the shelf has that path.
    QCoro::Task<bool> relocateBook(BookPtr book, QString path);
    // Saves the whole shelf as it is in memory ("同步"): whether the file was written.
    QCoro::Task<bool> updateCurrentBook();
    // A reading place moved: the shelf is saved once the reader has been still for a moment, so
    // that a crash or a lost session costs seconds of reading, not the whole session.
    void scheduleSave();
    // Saves the shelf and waits for the file, for the end of the program. Does nothing when the
    // shelf was never loaded.
    void saveBeforeExit();

    void _sortBooks();
    void setFileSizeReader(FileSizeReader reader) { _fileSize = std::move(reader); }

signals:
    void changed();
    void loadFinished();

private:
    std::unique_ptr<BookRepository> _repository;
    SortOption _sortOption = SortOption::fileName;
    SortDirection _sortDirection = SortDirection::ascending;
    FileSizeReader _fileSize;
    QPointer<AppSettings> _sortSettings;
    bool _loaded = false;
    bool _loading = false;
    QTimer* _saveTimer = nullptr;
};

// The name order of the shelf: names starting with an ASCII digit first (by code units),
// then the others by their lowercase form, then as written. Negative, zero or positive.
int compareBookNames(const QString& a, const QString& b);

}  // namespace pagora
