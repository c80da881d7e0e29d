/*
 * Checks how Book turns itself into JSON and back, and how LocalDateTime reads and writes its text
 * form. One test pins the written JSON character by character, and others send a fully filled book
 * through text and back, load books with absent or null keys, and feed in broken ones that must
 * raise BookFormatError. The slots whose names end in _data fill tables of rows, and Qt Test then
 * runs the slot of the same name without that ending once per row. The rejection and default tests
 * start from one smallest valid book and change single keys of it.
 */
#include "domain/models/book/book.h"

#include <QtTest>

using namespace pagora;
using nlohmann::ordered_json;

class TestBook : public QObject {
    Q_OBJECT
private slots:
    void writesTheExactJsonForm();
    void roundTripKeepsEveryValue();
    void readsDefaultsForAbsentAndNullKeys();
    void rejectsBadBooks_data();
    void rejectsBadBooks();
    void dateTimes_data();
    void dateTimes();
};

namespace {

// The four keys a book cannot do without. The image may be empty but has to be there: the "no
// image" row below removes it and expects a refusal.
ordered_json minimalBook() {
    return ordered_json::parse(R"({"md5": "m", "name": "n", "path": "/p.pdf", "image": ""})");
}

// The part below a millisecond is passed apart, because QTime stops at milliseconds: ms 120 with
// micro 455 is written as .120455.
LocalDateTime localTime(int y, int mo, int d, int h, int mi, int s, int ms, int micro = 0) {
    return {QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime), micro};
}

}  // namespace

void TestBook::writesTheExactJsonForm() {
    Book book(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"), QStringLiteral("书 \"one\""),
              QStringLiteral("/books/one.pdf"), QString());
    // Without microseconds the fraction has three digits, with them six; the two times differ only
    // in that.
    book.lastReadTime = localTime(2024, 3, 5, 14, 7, 9, 120);
    book.addedTime = localTime(2024, 3, 5, 14, 7, 9, 120, 455);
    const std::string expected =
        R"({"md5":"d41d8cd98f00b204e9800998ecf8427e","name":"书 \"one\"","path":"/books/one.pdf",)"
        R"("image":"","lastReadPage":0,"lastReadTime":"2024-03-05T14:07:09.120",)"
        R"("addedTime":"2024-03-05T14:07:09.120455","author":"","description":"",)"
        R"("totalPages":0,"readProgress":0.0,"tags":[],"fileSize":"","fileFormat":""})";
    // Comparing the dumped text makes key order and number form count too: progress has to be 0.0,
    // since a bare integer is refused on reading. Zoom, offset, rotation and reading mode, left
    // unset here, must not appear.
    QCOMPARE(book.toJson().dump(), expected);
}

void TestBook::roundTripKeepsEveryValue() {
    Book book(QStringLiteral("abc"), QStringLiteral("Name"), QStringLiteral("/a/b.pdf"), QStringLiteral("img"));
    book.lastReadPage = 42;
    // The last millisecond of a year plus one microsecond: rounding up anywhere on the way would
    // carry the time into 2024.
    book.lastReadTime = localTime(2023, 12, 31, 23, 59, 59, 999, 1);
    book.addedTime = localTime(2020, 1, 1, 0, 0, 0, 0);
    book.author = QStringLiteral("作者");
    book.description = QStringLiteral("line\nbreak");
    book.totalPages = 1321;
    book.readProgress = 0.25;
    book.tags = {QStringLiteral("x"), QStringLiteral("标签")};
    book.fileSize = QStringLiteral("123456");
    book.fileFormat = QStringLiteral("PDF");
    book.lastReadZoom = 1.5;
    book.lastReadOffset = -12.25;
    book.rotation = 270;
    book.readingMode = Book::singlePage;

    // Going through text, not just the JSON object, also tests escaping and the parsed number
    // types.
    const BookPtr back = Book::fromJson(ordered_json::parse(book.toJson().dump()));
    QCOMPARE(back->md5, book.md5);
    QCOMPARE(back->name, book.name);
    QCOMPARE(back->path, book.path);
    QCOMPARE(back->image, book.image);
    QCOMPARE(back->lastReadPage, 42);
    QVERIFY(back->lastReadTime == book.lastReadTime);
    // Compared by itself, so the check does not rest on what operator== takes into account.
    QCOMPARE(back->lastReadTime.microseconds, 1);
    QVERIFY(back->addedTime == book.addedTime);
    QCOMPARE(back->author, book.author);
    QCOMPARE(back->description, book.description);
    QCOMPARE(back->totalPages, 1321);
    QCOMPARE(back->readProgress, 0.25);
    QCOMPARE(back->tags, book.tags);
    QCOMPARE(back->fileSize, book.fileSize);
    QCOMPARE(back->fileFormat, book.fileFormat);
    QCOMPARE(back->lastReadZoom, 1.5);
    QCOMPARE(back->lastReadOffset, -12.25);
    QCOMPARE(back->rotation, 270);
    QCOMPARE(back->readingMode, Book::singlePage);
    QCOMPARE(back->toJson().dump(), book.toJson().dump());
    // A rotation that is no quarter turn is none; a whole turn more is the same turn.
    for (const auto& [stored, read] : {std::pair{45, 0}, {450, 90}, {-90, 270}}) {
        // Each case starts from a fresh copy. 450 - 360 gives 90, -90 + 360 gives 270, and 45 is
        // no multiple of 90, so it reads as 0.
        ordered_json json = book.toJson();
        json["rotation"] = stored;
        QCOMPARE(Book::fromJson(json)->rotation, read);
    }
    // A mode of another program's is none; none is not written.
    ordered_json json = book.toJson();
    json["readingMode"] = "scroll";
    const BookPtr unknown = Book::fromJson(json);
    QVERIFY(unknown->readingMode.isEmpty());
    QVERIFY(!unknown->toJson().contains("readingMode"));
}

void TestBook::readsDefaultsForAbsentAndNullKeys() {
    // The first pass leaves the optional keys out, the second sets them to null; both must load
    // alike.
    for (bool withNulls : {false, true}) {
        ordered_json json = minimalBook();
        if (withNulls)
            for (const char* key : {"lastReadPage", "lastReadTime", "addedTime", "author", "description",
                                    "totalPages", "readProgress", "tags", "fileSize", "fileFormat"})
                json[key] = nullptr;
        // The default time comes from the clock during loading, so it can only be bracketed by
        // readings taken before and after it.
        const LocalDateTime before = LocalDateTime::now();
        const BookPtr book = Book::fromJson(json);
        const LocalDateTime after = LocalDateTime::now();
        QCOMPARE(book->lastReadPage, 0);
        QCOMPARE(book->totalPages, 0);
        QCOMPARE(book->readProgress, 0.0);
        QVERIFY(book->tags.isEmpty());
        QVERIFY(book->author.isEmpty() && book->fileSize.isEmpty() && book->fileFormat.isEmpty());
        // A missing reading time is the time of loading, and saving then writes that time.
        QVERIFY(book->lastReadTime.microsecondsSinceEpoch() >= before.microsecondsSinceEpoch());
        QVERIFY(book->lastReadTime.microsecondsSinceEpoch() <= after.microsecondsSinceEpoch());
        QCOMPARE(QString::fromStdString(book->toJson()["lastReadTime"].get<std::string>()),
                 book->lastReadTime.toIsoString());
    }
}

// Each row spoils one key of a valid book, so a refusal can only come from that key.
void TestBook::rejectsBadBooks_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");  // JSON text; empty means "remove the key"
    QTest::newRow("no path") << "path" << "";
    QTest::newRow("null md5") << "md5" << "null";
    QTest::newRow("name not a string") << "name" << "1";
    QTest::newRow("no image") << "image" << "";
    // The JSON type decides, not the value: 3.0 is a real number and no page, while the bare 1
    // further down is an integer and no progress.
    QTest::newRow("page as real") << "lastReadPage" << "3.0";
    QTest::newRow("page as text") << "lastReadPage" << "\"3\"";
    QTest::newRow("total pages as real") << "totalPages" << "1.5";
    QTest::newRow("progress as integer") << "readProgress" << "1";
    QTest::newRow("progress as text") << "readProgress" << "\"0.5\"";
    QTest::newRow("time as number") << "lastReadTime" << "1700000000";
    QTest::newRow("unparsable time") << "addedTime" << "\"yesterday\"";
    QTest::newRow("impossible date") << "addedTime" << "\"2024-02-30T10:00:00.000\"";
    QTest::newRow("tags not a list") << "tags" << "\"a,b\"";
    QTest::newRow("tag not a string") << "tags" << "[\"a\", 2]";
    QTest::newRow("author not a string") << "author" << "false";
    QTest::newRow("file size as number") << "fileSize" << "1024";
}

void TestBook::rejectsBadBooks() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    ordered_json json = minimalBook();
    if (value.isEmpty())
        json.erase(key.toStdString());
    else
        json[key.toStdString()] = ordered_json::parse(value.toStdString());
    // An exception of another type fails this check just as no exception does.
    QVERIFY_THROWS_EXCEPTION(BookFormatError, Book::fromJson(json));
}

void TestBook::dateTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");  // as written back, in local time (the tests run in UTC+8)
    QTest::newRow("milliseconds") << "2024-03-05T14:07:09.120" << "2024-03-05T14:07:09.120";
    QTest::newRow("microseconds") << "2024-03-05T14:07:09.120455" << "2024-03-05T14:07:09.120455";
    QTest::newRow("no fraction") << "2024-03-05T14:07:09" << "2024-03-05T14:07:09.000";
    // The fraction is a decimal one: .5 is half a second, thus 500 ms, not 5.
    QTest::newRow("space separator") << "2024-03-05 14:07:09.5" << "2024-03-05T14:07:09.500";
    QTest::newRow("date only") << "2024-03-05" << "2024-03-05T00:00:00.000";
    // 06:07:09 UTC is 14:07:09 at UTC+8. In the next row 14:07:09 at +01:00 is 13:07:09 UTC, hence
    // 21:07:09.
    QTest::newRow("utc") << "2024-03-05T06:07:09.120Z" << "2024-03-05T14:07:09.120";
    QTest::newRow("offset") << "2024-03-05T14:07:09+01:00" << "2024-03-05T21:07:09.000";
}

void TestBook::dateTimes() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    const auto parsed = LocalDateTime::parse(text);
    QVERIFY(parsed.has_value());
    QCOMPARE(parsed->toIsoString(), written);
    // Index 10 is the separator, right after the ten characters of the date. The replacement works
    // on a copy, because replace() changes the string it is called on.
    QCOMPARE(parsed->toIsoString(QLatin1Char(' ')), QString(written).replace(10, 1, QLatin1Char(' ')));
}

QTEST_GUILESS_MAIN(TestBook)
#include "test_book.moc"
