/*
 * Drives a DashboardViewModel over a real BookRepository and a preferences store, and checks
 * sorting, the kept sort choice, adding, loading and saving. The sorting cases add books in a
 * mixed order through awaited addBook calls, change the option or direction, and compare the whole
 * list of names with the expected one. The persistence cases read the store directly or reopen it,
 * so they see what was written and not what the view model still holds in memory. AppSettings is
 * one instance shared by the process, so the case that uses it attaches its own store first and
 * detaches it at the end.
 */
#include "support/shelf_fixture.h"
#include "ui/home/vm/dashboard_vm.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;
using namespace pagora::test;

class TestDashboardViewModel : public QObject {
    Q_OBJECT
private slots:
    void sortsByName_data();
    void sortsByName();
    void sortsBySizeReadingEachFileOnce();
    void sortsByReadingAndAdding_data();
    void sortsByReadingAndAdding();
    void choosingTheSortInUseKeepsItsDirection();
    void sortChoiceComesBackAtTheNextStart();
    void syncSaysWhetherTheShelfWasWritten();
    void addBookRefusesAKnownPath();
    void loadTakesTheRepositoryListSorted();
    void saveBeforeExitKeepsReadingPositions();
};

namespace {

// The order of the members matters: vm is built from fixture.prefs, so the fixture must come
// first. Members are destroyed in reverse, so the view model and its repository go before the
// store they point to.
struct Shelf {
    PreferencesFixture fixture;
    DashboardViewModel vm{std::make_unique<BookRepository>(QStringLiteral("bookshelf"), fixture.prefs.get())};

    void setNames(const QStringList& names) {
        // Each add is finished before the next begins. No sort is asked for here, so a sorted
        // result shows that addBook puts each book in its place.
        for (const QString& name : names) await(vm.addBook(makeBook(name)));
    }
    QStringList names() const {
        QStringList result;
        for (const BookPtr& book : vm.books()) result << book->name;
        return result;
    }
};

}  // namespace

void TestDashboardViewModel::sortsByName_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ascending");
    QTest::addColumn<QStringList>("descending");
    // Names are compared character by character, not by number: "10 Tips" comes before "2nd"
    // because '1' is below '2'. Case is ignored at first, so "apple" precedes "Banana" although
    // 'B' has the lower code.
    QTest::newRow("digits first") << QStringList{"apple", "10 Tips", "Banana", "2nd"}
                                  << QStringList{"10 Tips", "2nd", "apple", "Banana"}
                                  << QStringList{"Banana", "apple", "2nd", "10 Tips"};
    // Equal but for case, the two still have a fixed order, capitals first. They are added the
    // other way round, so the ascending result cannot come from the order of adding.
    QTest::newRow("case tie") << QStringList{"abc", "ABC"} << QStringList{"ABC", "abc"} << QStringList{"abc", "ABC"};
    // An empty name stands after digits and before letters, where a plain string comparison would
    // put it first.
    QTest::newRow("empty and Chinese") << QStringList{"中文", "", "z", "1"} << QStringList{"1", "", "z", "中文"}
                                       << QStringList{"中文", "z", "", "1"};
}

void TestDashboardViewModel::sortsByName() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    Shelf shelf;
    shelf.setNames(names);
    // Nothing has chosen an order yet, so this also checks that a new shelf starts with names
    // ascending.
    QCOMPARE(shelf.names(), ascending);
    shelf.vm.setSortDirection(SortDirection::descending);
    QCOMPARE(shelf.names(), descending);
}

void TestDashboardViewModel::sortsBySizeReadingEachFileOnce() {
    Shelf shelf;
    const QMap<QString, qint64> sizes{{"/big.pdf", 300}, {"/small.pdf", 100}, {"/mid.pdf", 200}};
    QMap<QString, int> reads;
    shelf.vm.setFileSizeReader([&](const QString& path) {
        ++reads[path];
        return sizes.value(path, 0);  // a missing file counts as 0
    });
    // The name is the path without its leading slash: "/big.pdf" gives "big.pdf". "/gone.pdf" is
    // not in sizes, so the reader answers 0 for it and it sorts as the smallest.
    for (const char* path : {"/big.pdf", "/small.pdf", "/gone.pdf", "/mid.pdf"})
        await(shelf.vm.addBook(makeBook(QString::fromLatin1(path).mid(1), QString::fromLatin1(path))));
    // Reads made while adding are forgotten, so the counts below cover the change to size order
    // alone.
    reads.clear();

    shelf.vm.setSortOption(SortOption::fileSize);
    QCOMPARE(shelf.names(), (QStringList{"gone.pdf", "small.pdf", "mid.pdf", "big.pdf"}));
    // A size read inside the sort's comparison would be asked for several times per file and give
    // counts above 1.
    for (int count : reads) QCOMPARE(count, 1);
    shelf.vm.setSortDirection(SortDirection::descending);
    QCOMPARE(shelf.names(), (QStringList{"big.pdf", "mid.pdf", "small.pdf", "gone.pdf"}));
}

namespace {

// A book read `readDaysAgo` days ago (never, when negative) and added `addedDaysAgo` days ago.
BookPtr bookOfDays(const QString& name, int readDaysAgo, int addedDaysAgo) {
    // One moment serves both stamps, so a book's times differ by whole days and not by the time
    // between two clock calls.
    const QDateTime now = QDateTime::currentDateTime();
    BookPtr book = makeBook(name);
    book->addedTime = {now.addDays(-addedDaysAgo), 0};
    // A book never opened has its adding time as its reading time and stays on page 0. "fresh"
    // (-1, 1) gets yesterday twice and page 0; "today" (0, 20) gets now and page 3.
    book->lastReadTime = readDaysAgo < 0 ? book->addedTime : LocalDateTime{now.addDays(-readDaysAgo), 0};
    book->lastReadPage = readDaysAgo < 0 ? 0 : 3;
    return book;
}

}  // namespace

void TestDashboardViewModel::sortsByReadingAndAdding_data() {
    QTest::addColumn<SortOption>("option");
    QTest::addColumn<SortDirection>("direction");
    QTest::addColumn<QStringList>("expected");
    // "fresh" was added last and never opened; "unread" neither, but long ago.
    QTest::newRow("recently read first") << SortOption::lastRead << SortDirection::descending
                                         << QStringList{"today", "last week", "last year", "fresh", "unread"};
    // The direction turns each group by itself. Read books go from 365 days ago to today; the
    // unopened follow, ordered by adding, 400 days before 1 day. Reversing the whole list would
    // put the unopened first.
    QTest::newRow("least recently read first, unread still last")
        << SortOption::lastRead << SortDirection::ascending
        << QStringList{"last year", "last week", "today", "unread", "fresh"};
    // Only the days since adding count: 1, 20, 30, 366, 400.
    QTest::newRow("latest added first") << SortOption::dateAdded << SortDirection::descending
                                        << QStringList{"fresh", "today", "last week", "last year", "unread"};
    QTest::newRow("earliest added first") << SortOption::dateAdded << SortDirection::ascending
                                          << QStringList{"unread", "last year", "last week", "today", "fresh"};
}

void TestDashboardViewModel::sortsByReadingAndAdding() {
    QFETCH(SortOption, option);
    QFETCH(SortDirection, direction);
    QFETCH(QStringList, expected);
    Shelf shelf;
    for (const BookPtr& book : {bookOfDays("last week", 7, 30), bookOfDays("unread", -1, 400), bookOfDays("today", 0, 20),
                                bookOfDays("fresh", -1, 1), bookOfDays("last year", 365, 366)})
        await(shelf.vm.addBook(book));
    // Both are set in one call, so the option's own starting direction cannot replace the one the
    // row asks for.
    shelf.vm.setSort(option, direction);
    QCOMPARE(shelf.names(), expected);
}

void TestDashboardViewModel::choosingTheSortInUseKeepsItsDirection() {
    Shelf shelf;
    shelf.setNames({"b", "a", "c"});
    // Made after the books are added, so only changes of the sort are counted.
    QSignalSpy changed(&shelf.vm, &DashboardViewModel::changed);
    shelf.vm.setSortDirection(SortDirection::descending);
    QCOMPARE(shelf.names(), (QStringList{"c", "b", "a"}));
    // The same order chosen again changes nothing, and says nothing.
    shelf.vm.setSortOption(SortOption::fileName);
    shelf.vm.setSortDirection(SortDirection::descending);
    QCOMPARE(shelf.vm.sortDirection(), SortDirection::descending);
    QCOMPARE(shelf.names(), (QStringList{"c", "b", "a"}));
    QCOMPARE(changed.count(), 1);
    // Another order starts in its own direction: the latest reading first.
    shelf.vm.setSortOption(SortOption::lastRead);
    QCOMPARE(shelf.vm.sortDirection(), SortDirection::descending);
    shelf.vm.setSortOption(SortOption::fileSize);
    QCOMPARE(shelf.vm.sortDirection(), SortDirection::ascending);
    // One for the direction, then one for each of the two new options.
    QCOMPARE(changed.count(), 3);
    for (SortOption option : allSortOptions) QCOMPARE(sortOptionNamed(sortOptionName(option)), option);
    QCOMPARE(sortOptionLabel(SortOption::lastRead), QStringLiteral("最近阅读"));
    QCOMPARE(sortDirectionLabel(SortOption::dateAdded, SortDirection::descending), QStringLiteral("从新到旧"));
}

void TestDashboardViewModel::sortChoiceComesBackAtTheNextStart() {
    PreferencesFixture fixture;
    AppSettings& settings = AppSettings::instance();
    settings.attach(fixture.prefs.get());
    {
        Shelf shelf;
        shelf.vm.keepSortIn(settings);
        QCOMPARE(shelf.vm.sortOption(), SortOption::fileName);  // nothing kept yet
        shelf.vm.setSortOption(SortOption::dateAdded);
        // Set after the option, because choosing another option also sets that option's own
        // direction.
        shelf.vm.setSortDirection(SortDirection::ascending);
    }
    const auto reopened = fixture.reopen();
    QCOMPARE(reopened->getString(QStringLiteral("shelfSort")), QStringLiteral("added"));
    QCOMPARE(reopened->getString(QStringLiteral("shelfSortOrder")), QStringLiteral("ascending"));

    settings.attach(reopened.get());  // the next start
    Shelf next;
    next.vm.keepSortIn(settings);
    QCOMPARE(next.vm.sortOption(), SortOption::dateAdded);
    QCOMPARE(next.vm.sortDirection(), SortDirection::ascending);
    // An order this program does not know leaves the shelf as it is.
    settings.setShelfSort(QStringLiteral("colour"), true);
    QCOMPARE(next.vm.sortOption(), SortOption::dateAdded);
    settings.restoreDefaults();
    QVERIFY(!reopened->containsKey(QStringLiteral("shelfSort")));
    // The store is local and about to be destroyed; the shared settings must not keep a pointer to
    // it.
    settings.attach(nullptr);
}

void TestDashboardViewModel::syncSaysWhetherTheShelfWasWritten() {
    Shelf shelf;
    shelf.setNames({"one"});
    QVERIFY(await(shelf.vm.updateCurrentBook()));

    // A store whose folder cannot be made: a file stands where it should be.
    QTemporaryDir dir;
    // A plain file named "config" makes the path "config/preferences.json" impossible, without
    // relying on folder permissions.
    QFile blocker(dir.filePath(QStringLiteral("config")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences store(dir.filePath(QStringLiteral("config/preferences.json")));
    await(store.ready());
    DashboardViewModel unwritable(std::make_unique<BookRepository>(QStringLiteral("bookshelf"), &store));
    await(unwritable.loadBooks());
    QVERIFY(!await(unwritable.updateCurrentBook()));
}

void TestDashboardViewModel::addBookRefusesAKnownPath() {
    Shelf shelf;
    QVERIFY(await(shelf.vm.addBook(makeBook(QStringLiteral("one"), QStringLiteral("/books/One.pdf")))));
    const QString stored = *shelf.fixture.prefs->getString(QStringLiteral("bookshelf"));

    QSignalSpy changed(&shelf.vm, &DashboardViewModel::changed);
    // The name differs and the path does not, so it is the path that decides.
    QVERIFY(!await(shelf.vm.addBook(makeBook(QStringLiteral("again"), QStringLiteral("/books/One.pdf")))));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(*shelf.fixture.prefs->getString(QStringLiteral("bookshelf")), stored);  // nothing saved

    // Only the exact path counts: another spelling of the same file is another book.
    QVERIFY(await(shelf.vm.addBook(makeBook(QStringLiteral("two"), QStringLiteral("/books/one.pdf")))));
    QCOMPARE(shelf.vm.books().size(), 2);
    QVERIFY(shelf.vm.isBookExists(QStringLiteral("/books/one.pdf")));
    QVERIFY(!shelf.vm.isBookExists(QStringLiteral("/books/ONE.pdf")));
}

void TestDashboardViewModel::loadTakesTheRepositoryListSorted() {
    PreferencesFixture fixture;
    BookRepository writer(QStringLiteral("bookshelf"), fixture.prefs.get());
    await(writer.saveBooks({makeBook(QStringLiteral("b")), makeBook(QStringLiteral("A"))}));

    auto repository = std::make_unique<BookRepository>(QStringLiteral("bookshelf"), fixture.prefs.get());
    // Taken before the move, which leaves the unique_ptr empty. It stays valid as long as vm, the
    // new owner, lives.
    BookRepository* raw = repository.get();
    DashboardViewModel vm(std::move(repository));
    QSignalSpy changed(&vm, &DashboardViewModel::changed);
    QVERIFY(!vm.isLoaded());
    await(vm.loadBooks());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(vm.books().size(), 2);
    QCOMPARE(vm.books()[0]->name, QStringLiteral("A"));
    // Addresses are compared, not contents: a sorted copy would fail.
    QCOMPARE(&vm.books(), &raw->books());  // one list, shared by both
}

void TestDashboardViewModel::saveBeforeExitKeepsReadingPositions() {
    Shelf shelf;
    shelf.vm.saveBeforeExit();  // never loaded: must not overwrite the stored shelf
    QVERIFY(!shelf.fixture.prefs->containsKey(QStringLiteral("bookshelf")));

    // Loading an empty store still counts as loaded, which lets the later saveBeforeExit write.
    await(shelf.vm.loadBooks());
    await(shelf.vm.addBook(makeBook(QStringLiteral("book"))));
    shelf.vm.books()[0]->lastReadPage = 12;  // the reader moves it in place
    shelf.vm.saveBeforeExit();

    const auto reopened = shelf.fixture.reopen();
    BookRepository repository(QStringLiteral("bookshelf"), reopened.get());
    await(repository.loadBooks());
    QCOMPARE(repository.books()[0]->lastReadPage, 12);
}

// Runs with a core application only, since no case here makes a window.
QTEST_GUILESS_MAIN(TestDashboardViewModel)
#include "test_dashboard_vm.moc"
