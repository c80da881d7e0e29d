/*
 * Checks that a list of books saved through BookRepository under one preferences key comes back in
 * its order, and that a stored value which cannot be read gives an empty list yet is not lost.
 * Each test builds its own PreferencesFixture and hands the repository its preferences; every load
 * and save is awaited before its effect is checked. The unreadable cases come as pairs of stored
 * JSON and the text expected in the file kept aside, which appears by the time the next save has
 * replaced the value.
 */
#include "data/repositories/book/book_repository.h"
#include "support/shelf_fixture.h"

#include <QDir>
#include <QtTest>

using namespace pagora;
using namespace pagora::test;

class TestBookRepository : public QObject {
    Q_OBJECT
private slots:
    void noStoredShelfLeavesTheListEmpty();
    void savedShelfLoadsBackInOrder();
    void unreadableShelf_data();
    void unreadableShelf();
};

void TestBookRepository::noStoredShelfLeavesTheListEmpty() {
    PreferencesFixture fixture;
    BookRepository repository(QStringLiteral("bookshelf"), fixture.prefs.get());
    await(repository.loadBooks());
    QVERIFY(repository.books().isEmpty());
}

void TestBookRepository::savedShelfLoadsBackInOrder() {
    PreferencesFixture fixture;
    BookRepository repository(QStringLiteral("bookshelf"), fixture.prefs.get());
    const BookList books{makeBook(QStringLiteral("b")), makeBook(QStringLiteral("a"))};
    // Set on one book only, so the reload shows that a book's fields come back with the book and
    // not just the names.
    books[0]->lastReadPage = 7;
    await(repository.saveBooks(books));

    // Stored as one compact JSON string under the key.
    const auto stored = fixture.prefs->getString(QStringLiteral("bookshelf"));
    QVERIFY(stored.has_value());
    QVERIFY(stored->startsWith(QStringLiteral("[{\"md5\":")));
    QCOMPARE(stored->toUtf8(), BookRepository::encode(books));

    // A second preferences object and a new repository, so the books checked below cannot come
    // from the list the first repository holds in memory.
    const auto reopened = fixture.reopen();
    BookRepository again(QStringLiteral("bookshelf"), reopened.get());
    await(again.loadBooks());
    QCOMPARE(again.books().size(), 2);
    QCOMPARE(again.books()[0]->name, QStringLiteral("b"));
    QCOMPARE(again.books()[0]->lastReadPage, 7);
    QCOMPARE(again.books()[1]->name, QStringLiteral("a"));
}

void TestBookRepository::unreadableShelf_data() {
    // The stored preference value, as JSON, and the text that must be kept aside.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("kept");
    // Turns the shelf text into a JSON string literal for the preferences file, and pairs it with
    // the bare text: [1] is stored as "[1]" in quotes and expected aside as [1].
    auto text = [](const char* shelf) {
        return std::make_pair(QByteArray::fromStdString(nlohmann::ordered_json(shelf).dump()), QString::fromUtf8(shelf));
    };
    const std::pair<const char*, const char*> texts[] = {
        {"not JSON", "[{\"md5\":"},
        {"not an array", "{\"md5\": \"m\"}"},
        {"element not an object", "[1]"},
        {"one book lacks its path",
         R"([{"md5":"m","name":"good","path":"/g.pdf","image":""},{"md5":"m","name":"bad","image":""}])"},
    };
    for (const auto& [name, shelf] : texts) {
        const auto [stored, kept] = text(shelf);
        QTest::newRow(name) << stored << kept;
    }
    // Stored as JSON rather than as a string holding JSON.
    const QByteArray array = R"([{"md5":"m","name":"a","path":"/a.pdf","image":""}])";
    // With no string around it, the text expected aside is the JSON value itself, which is why the
    // literal is compact and both columns hold the same characters.
    QTest::newRow("an array, not a string") << array << QString::fromUtf8(array);
    QTest::newRow("a number") << QByteArray("12") << QStringLiteral("12");
    // Nested deeper than a shelf goes: refused before it can exhaust the stack.
    const std::string deep = R"([{"md5":)" + std::string(100000, '[') + std::string(100000, ']') + "}]";
    const auto [stored, kept] = text(deep.c_str());
    QTest::newRow("nested 100000 deep") << stored << kept;
}

void TestBookRepository::unreadableShelf() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, kept);
    // The value is pasted into the preferences as raw JSON, so it must be valid JSON on its own;
    // broken shelf texts get through only because they were quoted as strings.
    PreferencesFixture fixture("{\"bookshelf\": " + stored + "}");

    BookRepository repository(QStringLiteral("bookshelf"), fixture.prefs.get());
    await(repository.loadBooks());
    QVERIFY(repository.books().isEmpty());  // one bad entry hides the whole shelf

    // The next save replaces the stored shelf, but only after its text has been kept aside.
    await(repository.saveBooks({makeBook(QStringLiteral("new"))}));
    const QDir dir(fixture.dir.path());
    // Found by pattern, since the end of the name is not fixed; exactly one match is expected.
    const QStringList aside = dir.entryList({QStringLiteral("bookshelf.json.bad-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile keptFile(dir.filePath(aside.first()));
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(keptFile.readAll()), kept);
    QVERIFY(fixture.prefs->getString(QStringLiteral("bookshelf"))->contains(QStringLiteral("\"new\"")));

    // Later saves keep nothing more aside.
    await(repository.saveBooks({}));
    QCOMPARE(dir.entryList({QStringLiteral("bookshelf.json.bad-*")}, QDir::Files).size(), 1);
}

QTEST_GUILESS_MAIN(TestBookRepository)
#include "test_book_repository.moc"
