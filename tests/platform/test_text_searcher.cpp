#include "platform/pdf/text_searcher.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pagora::pdf;

namespace {

QString fixture(const char* name) { return QStringLiteral(PAGORA_TEST_PDF_DIR "/") + QLatin1String(name); }

struct Hit {
    int page;
    int start;
    int end;
};

}  // namespace

Q_DECLARE_METATYPE(QList<int>)

class TestTextSearcher : public QObject {
    Q_OBJECT
private slots:
    void findMatches_data();
    void findMatches();
    void matchFragmentsAreTheLinesAround();
    void searchesEveryPageInOrder();
    void typingRestartsTheWait();
    void sameQueryIsNotSearchedAgain();
    void newQueryClearsTheOldMatchesFirst();
    void stepsThroughMatches();
    void searchBeforeTheDocumentIsReadyFindsNothing();
    void anotherDocumentStartsAfresh();
    void findsChinese();

private:
    void waitUntilDone(PdfTextSearcher& searcher) {
        QVERIFY(QTest::qWaitFor([&] { return !searcher.isSearching() && !searcher.searchedQuery().isEmpty(); }, 10000));
    }
};

void TestTextSearcher::findMatches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("starts");
    QTest::newRow("case-insensitive, no overlap") << "abc abcabc ABC" << "abc" << QList<int>{0, 4, 7, 11};
    QTest::newRow("overlapping candidates") << "aaaa" << "aa" << QList<int>{0, 2};
    QTest::newRow("query in capitals") << "Hello World" << "WORLD" << QList<int>{6};
    QTest::newRow("no match") << "Hello" << "xyz" << QList<int>{};
    QTest::newRow("Chinese") << "中文搜索测试\n第二行中文" << "中文" << QList<int>{0, 10};
    QTest::newRow("across a line break") << "end of\nline" << "of\nli" << QList<int>{4};
}

void TestTextSearcher::findMatches() {
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QList<int>, starts);
    const QList<PdfTextMatch> found = PdfTextSearcher::findMatches(7, text, query);
    QList<int> actual;
    for (const PdfTextMatch& match : found) {
        actual << match.start;
        QCOMPARE(match.pageNumber, 7);
        QCOMPARE(match.end - match.start, query.size());
        QCOMPARE(text.mid(match.start, match.end - match.start).toLower(), query.toLower());
    }
    QCOMPARE(actual, starts);
}

void TestTextSearcher::matchFragmentsAreTheLinesAround() {
    const QString text = QStringLiteral("first line\nthe second line\nthird");
    const PdfTextMatch one = PdfTextSearcher::findMatches(1, text, QStringLiteral("second")).first();
    QCOMPARE(one.fragments.size(), 1);
    QCOMPARE(one.fragments[0].index, 11);
    QCOMPARE(one.fragments[0].text, QStringLiteral("the second line"));
    QCOMPARE(one.startOffset, 4);
    QCOMPARE(one.endOffset, 10);

    const PdfTextMatch two = PdfTextSearcher::findMatches(1, text, QStringLiteral("line\nthe")).first();
    QCOMPARE(two.fragments.size(), 2);
    QCOMPARE(two.fragments[0].text, QStringLiteral("first line"));
    QCOMPARE(two.fragments[1].text, QStringLiteral("the second line"));
    QCOMPARE(two.startOffset, 6);
    QCOMPARE(two.endOffset, 3);

    // A page without line breaks is one fragment.
    const PdfTextMatch whole = PdfTextSearcher::findMatches(1, QStringLiteral("abc"), QStringLiteral("b")).first();
    QCOMPARE(whole.fragments[0].text, QStringLiteral("abc"));
    QCOMPARE(whole.startOffset, 1);
    QCOMPARE(whole.endOffset, 2);
}

void TestTextSearcher::searchesEveryPageInOrder() {
    PdfTextSearcher searcher;
    searcher.setDocument(PdfDocument::openBlocking(fixture("sample.pdf")).document);
    QList<std::optional<int>> progress;
    connect(&searcher, &PdfTextSearcher::changed, this, [&] { progress << searcher.searchingPageNumber(); });
    searcher.startTextSearch(QStringLiteral("ABC"));
    QVERIFY(!searcher.isSearching());  // still waiting for more typing
    QVERIFY(QTest::qWaitFor([&] { return searcher.isSearching() || !searcher.matches().isEmpty(); }, 2000));
    waitUntilDone(searcher);

    QList<std::pair<int, int>> hits;
    for (const PdfTextMatch& match : searcher.matches()) hits << std::make_pair(match.pageNumber, match.start);
    const int line3 = 57;  // where "abc abcabc ABC" starts on page 1
    QCOMPARE(hits, (QList<std::pair<int, int>>{{1, line3}, {1, line3 + 4}, {1, line3 + 7}, {1, line3 + 11},
                                                {2, 25}, {3, 15}}));
    QCOMPARE(searcher.totalPageCount(), 5);
    QCOMPARE(searcher.searchingPageNumber(), 5);
    QVERIFY(!searcher.currentIndex());
    // Progress only moves forward, ending on the last page.
    for (qsizetype i = 1; i < progress.size(); ++i)
        if (progress[i - 1] && progress[i]) QVERIFY(*progress[i - 1] <= *progress[i]);
}

void TestTextSearcher::typingRestartsTheWait() {
    PdfTextSearcher searcher;
    searcher.setDocument(PdfDocument::openBlocking(fixture("sample.pdf")).document);
    const int before = searcher.searchSession();
    searcher.startTextSearch(QStringLiteral("ab"));
    QThread::msleep(200);  // typing: no events run, so the wait for "ab" cannot end before "abc" comes
    searcher.startTextSearch(QStringLiteral("abc"));
    waitUntilDone(searcher);
    QTest::qWait(PdfTextSearcher::searchDelayMs);  // time enough for a forgotten "ab" to run too
    QCOMPARE(searcher.searchSession(), before + 1);  // only "abc" was searched
    QCOMPARE(searcher.searchedQuery(), QStringLiteral("abc"));
    QCOMPARE(searcher.matches().size(), 6);
}

void TestTextSearcher::sameQueryIsNotSearchedAgain() {
    PdfTextSearcher searcher;
    searcher.setDocument(PdfDocument::openBlocking(fixture("sample.pdf")).document);
    searcher.startTextSearch(QStringLiteral("page"));
    waitUntilDone(searcher);
    const int session = searcher.searchSession();
    searcher.startTextSearch(QStringLiteral("pag"));
    searcher.startTextSearch(QStringLiteral("page"));  // back to the searched query: the pending one is dropped
    QTest::qWait(PdfTextSearcher::searchDelayMs + 200);
    QCOMPARE(searcher.searchSession(), session);
    QCOMPARE(searcher.searchedQuery(), QStringLiteral("page"));
}

void TestTextSearcher::newQueryClearsTheOldMatchesFirst() {
    PdfTextSearcher searcher;
    searcher.setDocument(PdfDocument::openBlocking(fixture("sample.pdf")).document);
    searcher.startTextSearch(QStringLiteral("abc"));
    waitUntilDone(searcher);
    QVERIFY(!searcher.matches().isEmpty());
    searcher.goToMatchOfIndex(2);

    QList<qsizetype> sizesAtNewSession;
    const int oldSession = searcher.searchSession();
    connect(&searcher, &PdfTextSearcher::changed, this, [&] {
        if (searcher.searchSession() != oldSession && sizesAtNewSession.isEmpty())
            sizesAtNewSession << searcher.matches().size();
    });
    searcher.startTextSearch(QStringLiteral("page"));
    QVERIFY(QTest::qWaitFor([&] { return searcher.searchSession() != oldSession && !searcher.isSearching(); }, 5000));
    QCOMPARE(sizesAtNewSession, QList<qsizetype>{0});
    QVERIFY(!searcher.currentIndex());
    QStringList pages;
    for (const PdfTextMatch& match : searcher.matches()) pages << QString::number(match.pageNumber);
    QCOMPARE(pages.join(QLatin1Char(',')), QStringLiteral("1,2,3,4,5"));  // "Go to page 3", "Second page", ...
}

void TestTextSearcher::stepsThroughMatches() {
    PdfTextSearcher searcher;
    searcher.setDocument(PdfDocument::openBlocking(fixture("sample.pdf")).document);
    QSignalSpy goTo(&searcher, &PdfTextSearcher::goToMatchRequested);
    searcher.goToNextMatch();  // no matches: nothing happens
    QCOMPARE(goTo.count(), 0);

    searcher.startTextSearch(QStringLiteral("landscape"));
    waitUntilDone(searcher);
    QCOMPARE(searcher.matches().size(), 1);
    searcher.goToPreviousMatch();
    QVERIFY(!searcher.currentIndex());
    searcher.goToNextMatch();
    QCOMPARE(searcher.currentIndex(), 0);
    QCOMPARE(goTo.count(), 1);
    QCOMPARE(goTo.last().first().value<PdfTextMatch>().pageNumber, 3);
    searcher.goToNextMatch();  // at the last match: stays
    QCOMPARE(searcher.currentIndex(), 0);
    QCOMPARE(goTo.count(), 1);
    searcher.goToMatchOfIndex(5);  // out of range
    QCOMPARE(searcher.currentIndex(), 0);
}

void TestTextSearcher::searchBeforeTheDocumentIsReadyFindsNothing() {
    PdfTextSearcher searcher;
    searcher.startTextSearch(QStringLiteral("abc"));
    QVERIFY(QTest::qWaitFor([&] { return searcher.searchSession() == 1; }, 2000));
    QVERIFY(searcher.matches().isEmpty());
    QVERIFY(!searcher.isSearching());

    // Once the document is there, the same query is searched.
    searcher.setDocument(PdfDocument::openBlocking(fixture("sample.pdf")).document);
    searcher.startTextSearch(QStringLiteral("abc"));
    waitUntilDone(searcher);
    QCOMPARE(searcher.matches().size(), 6);
}

void TestTextSearcher::findsChinese() {
    PdfTextSearcher searcher;
    searcher.setDocument(PdfDocument::openBlocking(fixture("sample.pdf")).document);
    searcher.startTextSearch(QStringLiteral("中文"));
    waitUntilDone(searcher);
    QCOMPARE(searcher.matches().size(), 2);
    QCOMPARE(searcher.matches()[0].pageNumber, 2);
    QCOMPARE(searcher.matches()[1].start, 10);
    QCOMPARE(searcher.matches()[1].fragments[0].text, QStringLiteral("第二行中文"));
}

void TestTextSearcher::anotherDocumentStartsAfresh() {
    PdfTextSearcher searcher;
    searcher.setDocument(PdfDocument::openBlocking(fixture("sample.pdf")).document);
    searcher.startTextSearch(QStringLiteral("abc"));
    QVERIFY(QTest::qWaitFor([&] { return searcher.isSearching() || !searcher.matches().isEmpty(); }, 5000));
    QSignalSpy changed(&searcher, &PdfTextSearcher::changed);
    const int session = searcher.searchSession();
    searcher.setDocument(PdfDocument::openBlocking(fixture("damaged.pdf")).document);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!searcher.isSearching());
    QVERIFY(searcher.matches().isEmpty());
    QVERIFY(searcher.searchedQuery().isEmpty());
    QVERIFY(!searcher.searchingPageNumber());
    QVERIFY(searcher.searchSession() > session);
    // The same query is searched again, in the new document; the old search delivers nothing more.
    QTest::qWait(50);
    QVERIFY(searcher.matches().isEmpty());
    searcher.startTextSearch(QStringLiteral("abc"));
    waitUntilDone(searcher);
    QCOMPARE(searcher.searchedQuery(), QStringLiteral("abc"));
}

QTEST_MAIN(TestTextSearcher)
#include "test_text_searcher.moc"
