// Questions about a book: the passages found for them within a scope, the request that carries
// them within its budget, the citations of an answer, and the book's index kept in the background.

#include "chat/book_indexer.h"
#include "chat/book_question.h"
#include "platform/database/book_index.h"
#include "platform/database/conversation_store.h"
#include "support/pdf_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;
using namespace pagora::chat;

using PageRanges = QList<std::pair<int, int>>;

namespace {

// Page n of the test book is facts[n - 1]: penguins on page 1, the lighthouse on 2, sourdough on
// 3, ash on 4, glaciers on 5. The page numbers expected below rest on this order, both for indexes
// filled directly and for the generated PDFs.
const QList<QByteArray> facts{
    "Penguins live in the southern hemisphere and cannot fly.",
    "The lighthouse keeper trimmed the wick of the lamp every evening.",
    "Sourdough bread rises slowly because of wild yeast cultures.",
    "Volcanic ash can ground aircraft for several days.",
    "Glaciers carve valleys shaped like the letter U as they move downhill.",
};

// An index of the facts, a page each.
std::unique_ptr<BookIndex> factIndex(const QString& path) {
    // The file may exist already: the scope test opens the same one for each of its rows. Adding a
    // page again replaces what the index held for it, so passages do not pile up.
    std::unique_ptr<BookIndex> index = BookIndex::open(path);
    for (qsizetype i = 0; i < facts.size(); ++i) index->addPage(static_cast<int>(i) + 1, QString::fromLatin1(facts[i]));
    return index;
}

// Keeps order and duplicates, so a comparison checks the ranking and not just which pages were
// found.
QList<int> pagesOf(const QList<Passage>& passages) {
    QList<int> pages;
    for (const Passage& passage : passages) pages << passage.page;
    return pages;
}

// The offsets are taken as given and not matched to the text: the budget test says 0 to 10 for
// passages of any length.
Passage passage(int page, int start, int end, const QString& text) {
    Passage made;
    made.page = page;
    made.start = start;
    made.end = end;
    made.text = text;
    return made;
}

}  // namespace

// Follows a question through its stages: an index filled from the facts, findPassages choosing
// within a scope, bookRequest packing the result, linkCitations marking up the answer. The
// indexing tests then run a BookIndexer on generated PDFs, wait for its signals and open the index
// file it wrote to look inside. The slots share only the directory in _dir, so each needs file
// names of its own; a reused name would bring in another test's pages.
class TestBookQuestion : public QObject {
    Q_OBJECT
private slots:
    // Every path below is built from this directory. When initTestCase fails, Qt Test runs none of
    // the other slots.
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void passagesComeFromTheScope_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("kind");
        QTest::addColumn<PageRanges>("ranges");
        QTest::addColumn<QList<int>>("pages");  // the first pages found, in order
        using Kind = AskScope::Kind;
        QTest::newRow("the whole book") << "Why does sourdough rise so slowly?" << int(Kind::wholeBook)
                                        << PageRanges{} << QList<int>{3};
        // Ash is on page 4, inside the second range only, so all the ranges have to be tried and
        // not just the first.
        QTest::newRow("pages that hold it") << "what grounds aircraft?" << int(Kind::pages)
                                            << PageRanges{{1, 1}, {4, 5}} << QList<int>{4};
        QTest::newRow("pages that do not") << "what grounds aircraft?" << int(Kind::pages)
                                           << PageRanges{{1, 3}} << QList<int>{};
        // No word of this question is on page 2, so the page can only come from the scope itself.
        QTest::newRow("the current page, whatever is asked") << "what is this about?" << int(Kind::currentPage)
                                                             << PageRanges{{2, 2}} << QList<int>{2};
    }
    void passagesComeFromTheScope() {
        QFETCH(QString, question);
        QFETCH(int, kind);
        QFETCH(PageRanges, ranges);
        QFETCH(QList<int>, pages);
        const std::unique_ptr<BookIndex> index = factIndex(_dir.filePath(QStringLiteral("scope.sqlite")));
        AskScope scope;
        scope.kind = static_cast<AskScope::Kind>(kind);
        scope.pages = ranges;
        const QList<Passage> found = findPassages(*index, question, {}, scope);
        // Only the head of the list is compared; lower-ranked passages may follow. With no pages
        // expected, zero are compared and the row rests on the scope check below.
        QCOMPARE(pagesOf(found).mid(0, pages.size()), pages);
        for (const Passage& passage : found) {
            // Ranges include both ends, and an empty list means no limit.
            const bool inScope = ranges.isEmpty() || std::any_of(ranges.cbegin(), ranges.cend(), [&](const auto& range) {
                return passage.page >= range.first && passage.page <= range.second;
            });
            QVERIFY2(inScope, qPrintable(QString::number(passage.page)));
        }
    }

    void aSelectionIsItsOwnPassageAndAFollowUpUsesTheLastQuestion() {
        const std::unique_ptr<BookIndex> index = factIndex(_dir.filePath(QStringLiteral("follow.sqlite")));
        AskScope selected;
        selected.kind = AskScope::Kind::selection;
        selected.selection = QStringLiteral("wild yeast cultures");
        selected.selectionPage = 3;
        // The passage is the selected words alone, not the whole sentence the index holds for page
        // 3.
        const QList<Passage> quoted = findPassages(*index, QStringLiteral("What are these?"), {}, selected);
        QCOMPARE(quoted.size(), 1);
        QCOMPARE(quoted.first().text, QStringLiteral("wild yeast cultures"));
        QCOMPARE(quoted.first().page, 3);
        // "And why?" alone matches nothing; the question before it finds the page.
        const QList<Turn> earlier{{Turn::Role::user, QStringLiteral("Where do penguins live?")},
                                  {Turn::Role::assistant, QStringLiteral("In the south [第 1 页].")}};
        // value(0) gives 0 for an empty list, and no page is numbered 0, so finding nothing fails
        // the comparison instead of reading past the end.
        QCOMPARE(pagesOf(findPassages(*index, QStringLiteral("And why?"), earlier, {})).value(0), 1);
    }

    void vectorsRankByMeaningAsWellAsByWords() {
        const std::unique_ptr<BookIndex> index = factIndex(_dir.filePath(QStringLiteral("vectors.sqlite")));
        const QString model = QStringLiteral("toy");
        QCOMPARE(index->passageCount(), 5);
        // A toy model of three meanings: birds, weather and fire, food.
        const QList<QList<float>> meaning{{1, 0, 0}, {0, 0.3f, 0.2f}, {0, 0, 1}, {0, 1, 0.1f}, {0, 1, 0}};
        QList<std::pair<qint64, QList<float>>> rows;
        const QList<std::pair<qint64, QString>> missing = index->passagesWithoutVector(model, 10);
        QCOMPARE(missing.size(), 5);
        // Pairs by position: meaning[i] is meant for page i + 1, which holds only while each fact
        // makes one passage and the missing passages come in page order.
        for (qsizetype i = 0; i < missing.size(); ++i) rows.append({missing[i].first, meaning[i]});
        QVERIFY(index->putVectors(model, rows));
        QCOMPARE(index->vectorCount(model), 5);
        QVERIFY(index->passagesWithoutVector(model, 10).isEmpty());
        // The products with the query are 0.9 for page 1, 0.1 for page 3, 0.02 for page 2, 0.01
        // for page 4 and 0 for page 5. Scaling the vectors to unit length leaves this order as it
        // is.
        QCOMPARE(pagesOf(index->nearest(model, {0.9f, 0, 0.1f}, 2)), (QList<int>{1, 3}));
        // The page limit has to apply before the best two are taken. Page 1 drops out and page 2
        // moves up; limiting afterwards would leave page 3 alone.
        QCOMPARE(pagesOf(index->nearest(model, {0.9f, 0, 0.1f}, 2, std::make_pair(2, 5))), (QList<int>{3, 2}));

        // No word of the question is on the penguins' page: words alone miss it, meaning finds it.
        const QString question = QStringLiteral("Which birds are flightless?");
        QVERIFY(!pagesOf(findPassages(*index, question, {}, {}, 3)).contains(1));
        const QuestionVector birds{model, {1, 0, 0.05f}};
        QCOMPARE(pagesOf(findPassages(*index, question, {}, {}, 3, {}, &birds)).value(0), 1);
        // Both agreeing beats either alone.
        const QuestionVector food{model, {0, 0, 1}};
        QCOMPARE(pagesOf(findPassages(*index, QStringLiteral("sourdough"), {}, {}, 3, {}, &food)).value(0), 3);

        // A page indexed again loses its vectors; the others keep theirs.
        QVERIFY(index->addPage(1, QStringLiteral("Emperor penguins huddle together in the cold.")));
        // A vector describes the text it was made from, so it goes when that text is replaced.
        // Five less one leaves four, and only the new passage waits for a vector.
        QCOMPARE(index->vectorCount(model), 4);
        QCOMPARE(index->passagesWithoutVector(model, 10).size(), 1);
    }

    void theRequestKeepsWithinItsBudget() {
        const QList<Passage> passages{passage(7, 0, 10, QString(400, QLatin1Char('a'))),
                                      passage(8, 0, 10, QString(4000, QLatin1Char('b'))),
                                      passage(9, 0, 10, QStringLiteral("短短的一段"))};
        QList<Turn> earlier;
        // Even turns are the user's and odd ones the assistant's. A cut that starts at an odd turn
        // would open with an answer to a question no longer there, which the check on the first
        // role rules out.
        for (int i = 0; i < 20; ++i)
            earlier << Turn{i % 2 ? Turn::Role::assistant : Turn::Role::user, QStringLiteral("turn %1 ").arg(i).repeated(20)};
        // The pair is the pages indexed so far and the pages in all; it reaches the model as part
        // of the system text.
        const BookRequest request = bookRequest(QStringLiteral("the question"), passages, earlier, 800, std::make_pair(420, 1321));
        // The passage too big for the budget is left out; the smaller one after it still goes.
        QCOMPARE(pagesOf(request.passages), (QList<int>{7, 9}));
        QVERIFY(request.system.startsWith(bookInstructions()));
        QVERIFY(request.system.contains(QStringLiteral("[第 7 页]\n") + QString(400, QLatin1Char('a'))));
        QVERIFY(!request.system.contains(QStringLiteral("[第 8 页]")));
        QVERIFY(request.system.contains(QStringLiteral("已处理 420 / 1321 页")));
        // The newest turns go, beginning with a question.
        QVERIFY(!request.earlier.isEmpty());
        QVERIFY(request.earlier.size() < earlier.size());
        QCOMPARE(request.earlier.last().content, earlier.last().content);
        QCOMPARE(request.earlier.first().role, Turn::Role::user);
        // The cost is added up again from the finished request, so the instructions, page headings
        // and progress note count against the 800 as well as the passages, the question and the
        // earlier turns.
        int cost = approximateTokens(request.system) + approximateTokens(request.question);
        for (const Turn& turn : request.earlier) cost += approximateTokens(turn.content) + 4;
        QVERIFY2(cost <= 800, qPrintable(QString::number(cost)));
        // Nothing found: the model is told so rather than given nothing.
        QVERIFY(bookRequest(QStringLiteral("q"), {}, {}, 6000).system.contains(QStringLiteral("没有找到相关段落")));
        // Asked before the indexer has counted the pages: no "0 / 0".
        const QString early = bookRequest(QStringLiteral("q"), {}, {}, 6000, std::make_pair(0, 0)).system;
        QVERIFY(early.contains(QStringLiteral("刚开始建立索引")));
        QVERIFY(!early.contains(QStringLiteral("0 / 0")));
    }

    void citationsBecomeLinksToTheirPassages_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<int>>("cited");
        QTest::newRow("one") << "Yes [第 12 页]." << QList<int>{12};
        // Page 12 is cited twice but listed once.
        QTest::newRow("without spaces, twice") << "A [第12页] and again [第 12 页]" << QList<int>{12};
        QTest::newRow("a list") << "B [第 3、5 页]" << QList<int>{3, 5};
        QTest::newRow("a range") << "C [第 3-5 页]" << QList<int>{3, 4, 5};
        QTest::newRow("full-width brackets") << "D 【第 7 页】" << QList<int>{7};
        // Without brackets the same words are ordinary prose, neither cited nor linked.
        QTest::newRow("none") << "第 3 页 is not a citation" << QList<int>{};
    }
    void citationsBecomeLinksToTheirPassages() {
        QFETCH(QString, answer);
        QFETCH(QList<int>, cited);
        QCOMPARE(citedPages(answer), cited);
        // In order of rank: the passage at 40 to 90 comes before the one at 0 to 30 on the same
        // page, so the link must take the first sent and not the first on the page. Pages 4, 5 and
        // 7 have no passage and get a link to the page alone.
        const QList<Passage> sent{passage(12, 40, 90, QStringLiteral("x")), passage(12, 0, 30, QStringLiteral("y")),
                                  passage(3, 5, 15, QStringLiteral("z"))};
        const QString linked = linkCitations(answer, sent);
        // Captures the address of a Markdown link, between "](" and ")". A citation left unlinked
        // has no "](" and is not matched.
        static const QRegularExpression link(QStringLiteral("\\]\\(([^)]+)\\)"));
        QList<CitationTarget> targets;
        for (auto it = link.globalMatch(linked); it.hasNext();) {
            const std::optional<CitationTarget> target = citationTarget(QUrl(it.next().captured(1)));
            // QVERIFY leaves the test on failure, so the optional is never read empty below.
            QVERIFY(target);
            targets << *target;
        }
        // Links exist exactly when pages are cited. The numbers are not compared, as one page may
        // be cited in several places.
        QCOMPARE(targets.isEmpty(), cited.isEmpty());
        for (const CitationTarget& target : targets) {
            // The passage that ranked best on its page, or the page alone.
            if (target.page == 12) QCOMPARE(std::make_pair(target.start, target.end), std::make_pair(40, 90));
            else if (target.page == 3) QCOMPARE(std::make_pair(target.start, target.end), std::make_pair(5, 15));
            else QCOMPARE(target.end, 0);
        }
        // An address of another scheme gives no target, and neither does a negative page under the
        // right one.
        QVERIFY(!citationTarget(QUrl(QStringLiteral("https://example.com/12"))));
        QVERIFY(!citationTarget(QUrl(QStringLiteral("pagora-cite:-3"))));
    }

    void theLanguageIsToldByItsLetters() {
        QVERIFY(isMostlyChinese(QStringLiteral("如何在表格中合并单元格？")));
        // Six Chinese characters stand against eighteen Latin letters here, so a bare count of
        // letters would give the wrong answer for a question about a command.
        QVERIFY(isMostlyChinese(QStringLiteral("怎样使用 \\usepackage{tabularx} 宏包")));
        QVERIFY(!isMostlyChinese(QStringLiteral("How do I merge table cells?")));
        // Digits belong to no language; with no letters to judge by, the answer is false.
        QVERIFY(!isMostlyChinese(QStringLiteral("12345")));
    }

    // The indexing in the background.

    void aBookIsIndexedAndItsDamagedPageNamed() {
        const QString book = _dir.filePath(QStringLiteral("damaged.pdf"));
        QVERIFY(test::writeFile(book, test::textPages(facts, 2)));
        BookIndexer indexer(book, _dir.filePath(QStringLiteral("index/damaged.sqlite")));
        // The spy has to exist before start(), and wait() only notices a signal that arrives while
        // it runs the event loop. So ready must not be emitted from inside start().
        QSignalSpy ready(&indexer, &BookIndexer::ready);
        indexer.start();
        QCOMPARE(indexer.state(), BookIndexer::State::indexing);
        QVERIFY(ready.wait(10000));
        // The damaged page counts as done, and the index lists it below among its pages. Otherwise
        // a book with one bad page would never be finished.
        QCOMPARE(indexer.done(), 5);
        QCOMPARE(indexer.damaged().size(), 1);
        QCOMPARE(indexer.damaged().first().page, 2);
        const std::unique_ptr<BookIndex> index = BookIndex::open(indexer.indexPath());
        QCOMPARE(index->pages(), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(pagesOf(index->search(QStringLiteral("volcanic ash"), 3)), QList<int>{4});
        // The index file is the user's alone.
        QCOMPARE(QFile::permissions(indexer.indexPath()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void aChangedFileIsIndexedAgain() {
        const QString book = _dir.filePath(QStringLiteral("changing.pdf"));
        QVERIFY(test::writeFile(book, test::textPages(facts)));
        const QString path = _dir.filePath(QStringLiteral("index/changing.sqlite"));
        {
            BookIndexer indexer(book, path);
            QSignalSpy ready(&indexer, &BookIndexer::ready);
            indexer.start();
            QVERIFY(ready.wait(10000));
        }
        // Kept: the next opening is ready without reading a page.
        QString error;
        // Starts at -1 so that no report at all can be told from a report of 0.
        int reported = -1;
        QVERIFY(indexBook(book, path, nullptr, [&](int done, int) { reported = done; }, {}, &error));
        QCOMPARE(reported, 5);
        QList<QByteArray> changed = facts;
        changed[0] = "Armadillos roll into a ball when they are frightened.";
        QVERIFY(test::writeFile(book, test::textPages(changed)));
        {
            QFile touched(book);
            QVERIFY(touched.open(QIODevice::ReadWrite));
            // Both writings can fall within one tick of the file system's clock. Moving the time a
            // minute ahead makes the file differ from the one indexed.
            QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        }
        BookIndexer indexer(book, path);
        QSignalSpy ready(&indexer, &BookIndexer::ready);
        indexer.start();
        QVERIFY(ready.wait(10000));
        const std::unique_ptr<BookIndex> index = BookIndex::open(path);
        QCOMPARE(pagesOf(index->search(QStringLiteral("armadillos"), 3)), QList<int>{1});
        // The old text has to be gone, not merely joined by the new.
        QVERIFY(index->search(QStringLiteral("penguins"), 3).isEmpty());
    }

    void closingTheTabStopsALongIndexing() {
        const QString book = _dir.filePath(QStringLiteral("thousand.pdf"));
        QVERIFY(test::writeFile(book, test::manyPages(1000)));
        const QString path = _dir.filePath(QStringLiteral("index/thousand.sqlite"));
        {
            BookIndexer indexer(book, path);
            QSignalSpy progressed(&indexer, &BookIndexer::progressed);
            indexer.start();
            QVERIFY(progressed.wait(10000));
            // The count covers the whole process, so an indexer still at work from an earlier test
            // would upset it.
            QCOMPARE(BookIndexer::running(), 1);
        }  // the tab goes, and its indexer with it
        // The work may end a little after its indexer is destroyed, hence the polling. The index
        // is opened only afterwards, when nothing is still adding pages to it.
        QTRY_COMPARE_WITH_TIMEOUT(BookIndexer::running(), 0, 5000);
        const std::unique_ptr<BookIndex> index = BookIndex::open(path);
        const qsizetype done = index->pages().size();
        QVERIFY2(done > 0 && done < 1000, qPrintable(QString::number(done)));
        // The next time it goes on from there.
        BookIndexer again(book, path);
        QSignalSpy progressed(&again, &BookIndexer::progressed);
        QSignalSpy ready(&again, &BookIndexer::ready);
        again.start();
        QVERIFY(ready.wait(60000));
        // With 40 pages kept, say, the first report must be 41 or more. A first report of 1 would
        // mean the pages were being read over again.
        QVERIFY(progressed.first().at(0).toInt() > done);
        QCOMPARE(again.done(), 1000);
    }

    void anUnreadableIndexIsMadeAgainAndNothingElseIsLost() {
        const QString book = _dir.filePath(QStringLiteral("unreadable.pdf"));
        QVERIFY(test::writeFile(book, test::textPages(facts)));
        const QString path = _dir.filePath(QStringLiteral("index/unreadable.sqlite"));
        const QString conversations = _dir.filePath(QStringLiteral("conversations.sqlite"));
        const std::unique_ptr<ConversationStore> store = ConversationStore::open(conversations);
        const qint64 kept = store->create(book, QStringLiteral("a question"));
        QVERIFY(store->append(kept, StoredTurn::Role::user, QStringLiteral("a question")));
        // Plain text where SQLite expects its header: the file exists but cannot be read as a
        // database. The conversations are in a file of their own and must survive its replacement.
        QVERIFY(test::writeFile(path, QByteArray("this is not a database at all").repeated(100)));
        BookIndexer indexer(book, path);
        QSignalSpy ready(&indexer, &BookIndexer::ready);
        indexer.start();
        QVERIFY(ready.wait(10000));
        QCOMPARE(pagesOf(BookIndex::open(path)->search(QStringLiteral("lighthouse"), 3)), QList<int>{2});
        QCOMPARE(store->turns(kept).size(), 1);
    }

    void conversationsAreKeptPerBook() {
        const std::unique_ptr<ConversationStore> store = ConversationStore::open(_dir.filePath(QStringLiteral("kept.sqlite")));
        const qint64 first = store->create(QStringLiteral("/a.pdf"), QStringLiteral("first"));
        const qint64 second = store->create(QStringLiteral("/a.pdf"), QStringLiteral("second"));
        store->create(QStringLiteral("/b.pdf"), QStringLiteral("other book"));
        QVERIFY(store->append(first, StoredTurn::Role::user, QStringLiteral("q")));
        QVERIFY(store->append(first, StoredTurn::Role::assistant, QStringLiteral("a [第 1 页]")));
        // The path is only a key here; no such file has to exist. The first conversation was
        // created earlier but written to later, which puts it ahead of the second.
        const QList<StoredConversation> listed = store->conversations(QStringLiteral("/a.pdf"));
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first().id, first);  // the latest written first
        const QList<StoredTurn> turns = store->turns(first);
        QCOMPARE(turns.size(), 2);
        QCOMPARE(turns[1].role, StoredTurn::Role::assistant);
        QCOMPARE(turns[1].content, QStringLiteral("a [第 1 页]"));
        QVERIFY(store->remove(first));
        QVERIFY(store->turns(first).isEmpty());
        QCOMPARE(store->conversations(QStringLiteral("/a.pdf")).size(), 1);
        QCOMPARE(store->conversations(QStringLiteral("/a.pdf")).first().id, second);
        // The mark belongs to the book and not to a conversation, so setting it for one path
        // leaves the other unmarked.
        QVERIFY(!store->noticeShown(QStringLiteral("/a.pdf")));
        store->markNoticeShown(QStringLiteral("/a.pdf"));
        QVERIFY(store->noticeShown(QStringLiteral("/a.pdf")));
        QVERIFY(!store->noticeShown(QStringLiteral("/b.pdf")));
    }

private:
    // Deleted with everything in it when the test object is destroyed.
    QTemporaryDir _dir;
};

QTEST_GUILESS_MAIN(TestBookQuestion)
#include "test_book_question.moc"
