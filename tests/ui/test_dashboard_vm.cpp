#include "support/shelf_fixture.h"
#include "ui/home/vm/dashboard_vm.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pagora;
using namespace pagora::test;

class TestDashboardViewModel : public QObject {
    Q_OBJECT
private slots:
    void sortsByName_data();
    void sortsByName();
    void sortsBySizeReadingEachFileOnce();
    void setSortOptionFlipsOrSwitches();
    void addBookRefusesAKnownPath();
    void loadTakesTheRepositoryListSorted();
    void saveBeforeExitKeepsReadingPositions();
};

namespace {

struct Shelf {
    PreferencesFixture fixture;
    DashboardViewModel vm{std::make_unique<BookRepository>(QStringLiteral("bookshelf"), fixture.prefs.get())};

    void setNames(const QStringList& names) {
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
    QTest::newRow("digits first") << QStringList{"apple", "10 Tips", "Banana", "2nd"}
                                  << QStringList{"10 Tips", "2nd", "apple", "Banana"}
                                  << QStringList{"Banana", "apple", "2nd", "10 Tips"};
    QTest::newRow("case tie") << QStringList{"abc", "ABC"} << QStringList{"ABC", "abc"} << QStringList{"abc", "ABC"};
    QTest::newRow("empty and Chinese") << QStringList{"中文", "", "z", "1"} << QStringList{"1", "", "z", "中文"}
                                       << QStringList{"中文", "z", "", "1"};
}

void TestDashboardViewModel::sortsByName() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    Shelf shelf;
    shelf.setNames(names);
    QCOMPARE(shelf.names(), ascending);
    shelf.vm.setSortOption(SortOption::fileName);
    QCOMPARE(shelf.vm.sortDirection(), SortDirection::descending);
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
    for (const char* path : {"/big.pdf", "/small.pdf", "/gone.pdf", "/mid.pdf"})
        await(shelf.vm.addBook(makeBook(QString::fromLatin1(path).mid(1), QString::fromLatin1(path))));
    reads.clear();

    shelf.vm.setSortOption(SortOption::fileSize);
    QCOMPARE(shelf.names(), (QStringList{"gone.pdf", "small.pdf", "mid.pdf", "big.pdf"}));
    for (int count : reads) QCOMPARE(count, 1);
    shelf.vm.setSortOption(SortOption::fileSize);
    QCOMPARE(shelf.names(), (QStringList{"big.pdf", "mid.pdf", "small.pdf", "gone.pdf"}));
}

void TestDashboardViewModel::setSortOptionFlipsOrSwitches() {
    Shelf shelf;
    QSignalSpy changed(&shelf.vm, &DashboardViewModel::changed);
    QCOMPARE(shelf.vm.sortOption(), SortOption::fileName);
    QCOMPARE(shelf.vm.sortDirection(), SortDirection::ascending);
    shelf.vm.setSortOption(SortOption::fileName);
    QCOMPARE(shelf.vm.sortDirection(), SortDirection::descending);
    shelf.vm.setSortOption(SortOption::fileSize);
    QCOMPARE(shelf.vm.sortOption(), SortOption::fileSize);
    QCOMPARE(shelf.vm.sortDirection(), SortDirection::ascending);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(sortOptionLabel(SortOption::fileName), QStringLiteral("文件名"));
    QCOMPARE(sortOptionLabel(SortOption::fileSize), QStringLiteral("文件大小"));
}

void TestDashboardViewModel::addBookRefusesAKnownPath() {
    Shelf shelf;
    QVERIFY(await(shelf.vm.addBook(makeBook(QStringLiteral("one"), QStringLiteral("/books/One.pdf")))));
    const QString stored = *shelf.fixture.prefs->getString(QStringLiteral("bookshelf"));

    QSignalSpy changed(&shelf.vm, &DashboardViewModel::changed);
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
    BookRepository* raw = repository.get();
    DashboardViewModel vm(std::move(repository));
    QSignalSpy changed(&vm, &DashboardViewModel::changed);
    QVERIFY(!vm.isLoaded());
    await(vm.loadBooks());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(vm.books().size(), 2);
    QCOMPARE(vm.books()[0]->name, QStringLiteral("A"));
    QCOMPARE(&vm.books(), &raw->books());  // one list, shared by both
}

void TestDashboardViewModel::saveBeforeExitKeepsReadingPositions() {
    Shelf shelf;
    shelf.vm.saveBeforeExit();  // never loaded: must not overwrite the stored shelf
    QVERIFY(!shelf.fixture.prefs->containsKey(QStringLiteral("bookshelf")));

    await(shelf.vm.loadBooks());
    await(shelf.vm.addBook(makeBook(QStringLiteral("book"))));
    shelf.vm.books()[0]->lastReadPage = 12;  // the reader moves it in place
    shelf.vm.saveBeforeExit();

    const auto reopened = shelf.fixture.reopen();
    BookRepository repository(QStringLiteral("bookshelf"), reopened.get());
    await(repository.loadBooks());
    QCOMPARE(repository.books()[0]->lastReadPage, 12);
}

QTEST_GUILESS_MAIN(TestDashboardViewModel)
#include "test_dashboard_vm.moc"
