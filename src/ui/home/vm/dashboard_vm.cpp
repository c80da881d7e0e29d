#include "ui/home/vm/dashboard_vm.h"

#include "platform/preferences/preferences.h"
#include "utils/logger.h"

#include <QCoro/QCoroSignal>

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace pagora {

namespace {

bool startsWithDigit(const QString& name) {
    return !name.isEmpty() && name.front() >= QLatin1Char('0') && name.front() <= QLatin1Char('9');
}

// How long the reader is still before a moved reading place is written.
constexpr int saveDelayMs = 1500;

int sign(int value) { return (value > 0) - (value < 0); }

qint64 fileSizeOnDisk(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

}  // namespace

int compareBookNames(const QString& a, const QString& b) {
    const bool aDigit = startsWithDigit(a);
    const bool bDigit = startsWithDigit(b);
    if (aDigit && bDigit) return sign(QString::compare(a, b, Qt::CaseSensitive));
    if (aDigit) return -1;
    if (bDigit) return 1;
    const int folded = sign(QString::compare(a.toLower(), b.toLower(), Qt::CaseSensitive));
    return folded != 0 ? folded : sign(QString::compare(a, b, Qt::CaseSensitive));
}

DashboardViewModel::DashboardViewModel(std::unique_ptr<BookRepository> repository, QObject* parent)
    : QObject(parent), _repository(std::move(repository)), _fileSize(fileSizeOnDisk) {}

DashboardViewModel& DashboardViewModel::instance() {
    // Lives for the whole run; never destroyed before exit.
    static DashboardViewModel* viewModel = [] {
        auto* shelf = new DashboardViewModel(std::make_unique<BookRepository>(QStringLiteral("bookshelf")));
        shelf->keepSortIn(AppSettings::instance());
        return shelf;
    }();
    return *viewModel;
}

QCoro::Task<> DashboardViewModel::loadBooks() {
    if (_loading) {
        co_await qCoro(this, &DashboardViewModel::loadFinished);
        co_return;
    }
    if (_loaded) co_return;
    _loading = true;
    co_await _repository->loadBooks();
    _loading = false;
    _loaded = true;
    _sortBooks();
    emit changed();
    emit loadFinished();
}

QCoro::Task<> DashboardViewModel::waitUntilLoaded() {
    if (!_loaded) co_await loadBooks();
}

BookPtr DashboardViewModel::bookAt(const QString& path) const {
    const auto found = std::find_if(books().begin(), books().end(), [&](const BookPtr& book) { return book->path == path; });
    return found != books().end() ? *found : nullptr;
}

QCoro::Task<bool> DashboardViewModel::addBook(BookPtr book) {
    co_await waitUntilLoaded();
    if (isBookExists(book->path)) co_return false;
    _repository->books().append(std::move(book));
    _sortBooks();
    emit changed();
    co_await _repository->saveBooks(books());
    co_return true;
}

QCoro::Task<> DashboardViewModel::removeBook(BookPtr book) {
    co_await waitUntilLoaded();
    if (!_repository->books().removeOne(book)) co_return;
    emit changed();
    co_await _repository->saveBooks(books());
}

QCoro::Task<bool> DashboardViewModel::relocateBook(BookPtr book, QString path) {
    co_await waitUntilLoaded();
    if (const BookPtr there = bookAt(path); there && there != book) co_return false;
    if (!books().contains(book)) co_return false;
    book->path = path;
    _sortBooks();  // its size may differ
    emit changed();
    co_await _repository->saveBooks(books());
    co_return true;
}

void DashboardViewModel::setSortOption(SortOption option) {
    if (option == _sortOption) return;
    setSort(option, defaultSortDirection(option));
}

void DashboardViewModel::setSortDirection(SortDirection direction) { setSort(_sortOption, direction); }

void DashboardViewModel::setSort(SortOption option, SortDirection direction) {
    if (option == _sortOption && direction == _sortDirection) return;
    _sortOption = option;
    _sortDirection = direction;
    if (_sortSettings) _sortSettings->setShelfSort(sortOptionName(option), direction == SortDirection::descending);
    _sortBooks();
    emit changed();
}

void DashboardViewModel::keepSortIn(AppSettings& settings) {
    const auto take = [this, &settings] {
        // A name this program does not know leaves the order as it is.
        if (const std::optional<SortOption> option = sortOptionNamed(settings.shelfSort()))
            setSort(*option, settings.shelfSortDescending() ? SortDirection::descending : SortDirection::ascending);
    };
    _sortSettings = nullptr;  // what is read there is not written back
    take();
    _sortSettings = &settings;
    connect(&settings, &AppSettings::changed, this, [this, take](AppSettings::Setting setting) {
        if (setting != AppSettings::Setting::shelfSort) return;
        const QPointer<AppSettings> kept = std::exchange(_sortSettings, nullptr);
        take();
        _sortSettings = kept;
    });
}

void DashboardViewModel::_sortBooks() {
    BookList& list = _repository->books();
    const int direction = _sortDirection == SortDirection::ascending ? 1 : -1;
    if (_sortOption == SortOption::fileName) {
        std::stable_sort(list.begin(), list.end(), [direction](const BookPtr& a, const BookPtr& b) {
            return compareBookNames(a->name, b->name) * direction < 0;
        });
        return;
    }
    if (_sortOption == SortOption::lastRead || _sortOption == SortOption::dateAdded) {
        const bool byReading = _sortOption == SortOption::lastRead;
        // Books never opened have no reading to order by: they follow the others, by date added.
        const auto key = [byReading](const BookPtr& book) {
            const bool unread = byReading && book->lastReadPage <= 0;
            const LocalDateTime& time = byReading && !unread ? book->lastReadTime : book->addedTime;
            return std::pair(unread, time.microsecondsSinceEpoch());
        };
        std::stable_sort(list.begin(), list.end(), [&key, direction](const BookPtr& a, const BookPtr& b) {
            const auto [aUnread, aTime] = key(a);
            const auto [bUnread, bTime] = key(b);
            if (aUnread != bUnread) return bUnread;
            return (aTime < bTime ? -1 : aTime > bTime ? 1 : 0) * direction < 0;
        });
        return;
    }
    // Each file's size is read once per sort, not once per comparison.
    std::vector<std::pair<qint64, BookPtr>> sized;
    sized.reserve(static_cast<size_t>(list.size()));
    for (const BookPtr& book : list) sized.emplace_back(_fileSize(book->path), book);
    std::stable_sort(sized.begin(), sized.end(), [direction](const auto& a, const auto& b) {
        return (a.first < b.first ? -1 : a.first > b.first ? 1 : 0) * direction < 0;
    });
    for (qsizetype i = 0; i < list.size(); ++i) list[i] = sized[static_cast<size_t>(i)].second;
}

QCoro::Task<bool> DashboardViewModel::updateCurrentBook() {
    const bool saved = co_await _repository->saveBooks(books());
    QStringList names;
    QStringList pages;
    for (const BookPtr& book : books()) {
        names << book->name;
        pages << QString::number(book->lastReadPage);
    }
    logger().i(QStringLiteral("Updated book: [%1], lastReadPage: [%2]")
                   .arg(names.join(QStringLiteral(", ")), pages.join(QStringLiteral(", "))));
    if (!saved) logger().w(QStringLiteral("The shelf could not be written"));
    co_return saved;
}

void DashboardViewModel::scheduleSave() {
    if (!_saveTimer) {
        _saveTimer = new QTimer(this);
        _saveTimer->setSingleShot(true);
        _saveTimer->setInterval(saveDelayMs);
        connect(_saveTimer, &QTimer::timeout, this, [this] {
            if (_loaded) _repository->saveBooks(books());
        });
    }
    _saveTimer->start();
}

void DashboardViewModel::saveBeforeExit() {
    if (_saveTimer) _saveTimer->stop();
    if (!_loaded) return;
    // The event loop has ended: start the save, then wait for the store's writer.
    _repository->saveBooks(books());
    if (Preferences* store = _repository->preferences()) store->flush();
}

}  // namespace pagora

#include "moc_dashboard_vm.cpp"
