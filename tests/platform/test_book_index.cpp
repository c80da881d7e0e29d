// A book's passages: how pages are cut, how questions find them, and what happens to an index file
// that cannot be read.

#include "platform/database/book_index.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;

namespace {

// `count` sentences of ten words each, numbered so that each is different.
QString englishPage(int count) {
    // Joined with single spaces and no space at either end, so trimming the page changes nothing.
    // By words() each sentence counts 11, its number included, so 33 sentences make 363.
    QStringList sentences;
    for (int i = 0; i < count; ++i)
        sentences << QStringLiteral("Sentence %1 says one two three four five six seven eight.").arg(i);
    return sentences.join(QLatin1Char(' '));
}

// `count` sentences of twenty Chinese letters each.
QString chinesePage(int count) {
    QString text;
    // With its full stop a sentence takes 21 characters, and there are no spaces between
    // sentences. 100 of them make 2100 characters, so a page cannot be cut by counting words
    // between spaces.
    for (int i = 0; i < count; ++i) text += QStringLiteral("这是一个用来测试分段的中文句子而且它很长") + QStringLiteral("。");
    return text;
}

int words(const QString& text) {
    int count = 0;
    // Empty parts are skipped because front() must not be called on an empty string. A part counts
    // as a word when it begins with a letter or digit, so a lone dash adds 0.
    for (const QString& term : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) count += term.front().isLetterOrNumber();
    return count;
}

}  // namespace

class TestBookIndex : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slot ending in _data first, then the test of the same name once for each
    // row it added.
    void passagesStayWithinThePageAndOverlap_data();
    void passagesStayWithinThePageAndOverlap();
    void chineseIsIndexedInLetterPairs();
    void questionsFindTheirPage();
    void anUnreadableIndexIsMadeAgain();
};

void TestBookIndex::passagesStayWithinThePageAndOverlap_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("passages");
    QTest::addColumn<int>("longest");  // in letters
    QTest::newRow("a short page is one passage") << englishPage(5) << 1 << 1000;
    // The longest passage is bounded in letters, while words() counts words: 400 words at eight
    // letters each, spaces included, give 3200.
    QTest::newRow("a long English page") << englishPage(100) << 4 << 400 * 8;
    QTest::newRow("a long Chinese page") << chinesePage(100) << 4 << 820;
    QTest::newRow("a short tail joins the passage before") << englishPage(33) << 1 << 400 * 8;
    // Blank text must give an empty list, not one empty passage. The checks on the first and last
    // passage are skipped for this row.
    QTest::newRow("an empty page has none") << QStringLiteral("  \n ") << 0 << 0;
}

void TestBookIndex::passagesStayWithinThePageAndOverlap() {
    QFETCH(QString, text);
    QFETCH(int, passages);
    QFETCH(int, longest);
    const QList<Passage> cut = BookIndex::passagesOf(7, text);
    QCOMPARE(cut.size(), passages);
    for (qsizetype i = 0; i < cut.size(); ++i) {
        const Passage& passage = cut[i];
        QCOMPARE(passage.page, 7);
        // start and end are offsets into the page text as it was passed in, with end just past the
        // last character, so a passage can be found again on its page.
        QCOMPARE(passage.text, text.mid(passage.start, passage.end - passage.start));
        QVERIFY2(passage.text.size() <= longest, qPrintable(QString::number(passage.text.size())));
        if (i + 1 < cut.size()) {
            // Each ends with its sentence, and the next begins a little before.
            QVERIFY2(passage.text.endsWith(QLatin1Char('.')) || passage.text.endsWith(QStringLiteral("。")),
                     qPrintable(passage.text.right(20)));
            QVERIFY(cut[i + 1].start < passage.end);
            // The overlap stays under half a passage. A next start at or before the current one
            // would keep the cutting from moving forward.
            QVERIFY(cut[i + 1].start > passage.start + (passage.end - passage.start) / 2);
        }
    }
    if (!cut.isEmpty()) {
        QCOMPARE(cut.first().start, 0);
        // The last passage reaches the end of the page, so no tail is lost. Offsets in the trimmed
        // text hold here because the made pages have no leading blanks.
        QCOMPARE(cut.last().end, text.trimmed().size());
    }
    // Only a page cut into several passages has a full first one, and Chinese text has no spaces
    // for words() to count by.
    if (text.startsWith(QStringLiteral("Sentence")) && cut.size() > 1)
        QVERIFY(words(cut.first().text) >= 300 && words(cut.first().text) <= 400);
}

void TestBookIndex::chineseIsIndexedInLetterPairs() {
    // Latin words are lowered and kept whole. A run of Chinese letters becomes overlapping pairs,
    // so the four of 绝对路径 give three terms, while a single letter such as 用 stays a term by
    // itself. Punctuation ends a run.
    QCOMPARE(BookIndex::termsOf(QStringLiteral("The Quick 绝对路径，用 x")),
             (QStringList{"the", "quick", "绝对", "对路", "路径", "用", "x"}));
}

void TestBookIndex::questionsFindTheirPage() {
    QTemporaryDir dir;
    // The folder "books" does not exist in the new temporary directory, so open() has to make it
    // along with the file.
    std::unique_ptr<BookIndex> index = BookIndex::open(dir.filePath(QStringLiteral("books/a.index")));
    QVERIFY(index);
    QCOMPARE(index->source(), QString());
    index->clear(QStringLiteral("1234 5678"));
    QCOMPARE(index->source(), QStringLiteral("1234 5678"));
    const QStringList pages{
        QStringLiteral("Nodes are placed at coordinates; an anchor such as north east names a point on the node's border."),
        QStringLiteral("Colors are mixed with the xcolor package: red!50!blue is half red and half blue."),
        QStringLiteral("使用绝对路径时，Windows 下要用正斜线。相对路径从主文件所在的目录算起。"),
        QStringLiteral("Arrows tips are chosen with the arrows option, and their size scales with the line width."),
    };
    for (int i = 0; i < pages.size(); ++i) QVERIFY(index->addPage(i + 1, pages[i]));
    // A page indexed again replaces its passages.
    QVERIFY(index->addPage(2, pages[1]));
    QCOMPARE(index->pages(), (QList<int>{1, 2, 3, 4}));
    QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    // Qt reports the rights of the current user as separate bits, which are masked out. What is
    // left must be exactly read and write for the owner, with nothing for group or others.
    QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("books/a.index"))) & ~(QFile::ReadUser | QFile::WriteUser), owner);

    struct Case {
        QString question;
        // Both ends belong to the range, and without a value the whole book is searched.
        std::optional<std::pair<int, int>> scope;
        int page;  // 0: none found
    };
    const Case cases[] = {
        {QStringLiteral("Where does the north east anchor of a node lie?"), {}, 1},
        {QStringLiteral("How do I mix two colors?"), {}, 2},
        {QStringLiteral("Windows 下的绝对路径怎么写？"), {}, 3},
        {QStringLiteral("How big are arrow tips?"), {}, 4},
        {QStringLiteral("How do I mix two colors?"), std::make_pair(3, 4), 0},
        {QStringLiteral("anchor\" OR NEAR(x) AND *"), {}, 1},  // no word is read as query syntax
    };
    for (const Case& each : cases) {
        const QList<Passage> found = index->search(each.question, 5, each.scope);
        if (each.page == 0) {
            QVERIFY2(found.isEmpty(), qPrintable(each.question));
            continue;
        }
        QVERIFY2(!found.isEmpty(), qPrintable(each.question));
        QCOMPARE(found.first().page, each.page);
        // Each of these pages is short enough to be a single passage, so the passage found is the
        // whole page. Only the first hit is fixed, as a word such as "are" stands on several
        // pages.
        QCOMPARE(found.first().text, pages[each.page - 1]);
        for (const Passage& passage : found)
            if (each.scope) QVERIFY(passage.page >= each.scope->first && passage.page <= each.scope->second);
    }

    // Clearing has to drop the searchable terms together with the pages, otherwise "anchor" would
    // still be found.
    index->clear(QStringLiteral("changed"));
    QVERIFY(index->pages().isEmpty());
    QVERIFY(index->search(QStringLiteral("anchor"), 5).isEmpty());
}

void TestBookIndex::anUnreadableIndexIsMadeAgain() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.index"));
    const QString neighbour = dir.filePath(QStringLiteral("default.sqlite"));
    // Both files get the same unreadable bytes, and each is closed at the end of its round, so the
    // bytes are on disk before open() reads them.
    for (const QString& file : {path, neighbour}) {
        QFile garbage(file);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, '\x5a'));
    }
    std::unique_ptr<BookIndex> index = BookIndex::open(path);
    QVERIFY(index);
    QVERIFY(index->pages().isEmpty());
    QVERIFY(index->addPage(1, QStringLiteral("Now it works again.")));
    QCOMPARE(index->search(QStringLiteral("works"), 5).size(), 1);
    QCOMPARE(QFileInfo(neighbour).size(), 4096);  // nothing else is touched
}

QTEST_GUILESS_MAIN(TestBookIndex)
#include "test_book_index.moc"
