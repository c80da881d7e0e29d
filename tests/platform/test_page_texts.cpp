// Reading a book's pages' text in order, off the view: the same text the reader has, stopped when
// asked, and refused for a file that cannot be opened.

#include "platform/pdf/page_texts.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/page_text.h"
#include "support/pdf_builder.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace pagora::pdf;

namespace {

// The macro has to be a string literal, as it is joined with "/" while compiling.
QString fixture(const char* name) { return QStringLiteral(PAGORA_TEST_PDF_DIR "/") + QLatin1String(name); }

}  // namespace

class TestPageTexts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other tests and runs none of them if it fails, so they can rely
    // on the six-page book being there.
    void initTestCase() {
        QVERIFY(_dir.isValid());
        _book = _dir.filePath(QStringLiteral("six.pdf"));
        QVERIFY(pagora::test::writeFile(_book, pagora::test::manyPages(6)));
    }

    void pagesInOrderWithTheReadersText() {
        QList<PageTextRead> read;
        // The cancel flag may be null when the caller has no need to cancel. The return value is
        // the number of pages read.
        const int count = readPageTexts(_book, {}, 1, nullptr, [&](const PageTextRead& page) {
            read << page;
            return true;
        });
        QCOMPARE(count, 6);
        QCOMPARE(read.size(), 6);
        // The same file opened as a document gives the text to compare with; result() blocks until
        // each page's text is loaded.
        const PdfDocumentPtr document = PdfDocument::openBlocking(_book).document;
        QVERIFY(document);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(read[i].pageNumber, i + 1);
            QVERIFY(read[i].error.isEmpty());
            QCOMPARE(read[i].text, document->pageText(i + 1).result()->text());
        }
    }

    void stopsWhereAsked_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("stopAt");    // `each` says stop on this page (0: never)
        QTest::addColumn<int>("cancelAt");  // the cancel flag is set on this page (0: never)
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("from the fourth page") << 4 << 0 << 0 << QList<int>{4, 5, 6};
        QTest::newRow("told to stop") << 1 << 2 << 0 << QList<int>{1, 2};
        // The flag is set while page 3 is being handed over, so page 3 is still in the list and
        // page 4 no longer comes.
        QTest::newRow("cancelled") << 1 << 0 << 3 << QList<int>{1, 2, 3};
        QTest::newRow("beyond the end") << 9 << 0 << 0 << QList<int>{};
    }
    void stopsWhereAsked() {
        QFETCH(int, first);
        QFETCH(int, stopAt);
        QFETCH(int, cancelAt);
        QFETCH(QList<int>, pages);
        std::atomic<bool> cancel{false};
        QList<int> read;
        // The page is noted before either stop takes effect, so the page that asks to stop is
        // itself counted in both cases.
        readPageTexts(_book, {}, first, &cancel, [&](const PageTextRead& page) {
            read << page.pageNumber;
            if (page.pageNumber == cancelAt) cancel = true;
            return page.pageNumber != stopAt;
        });
        QCOMPARE(read, pages);
    }

    void filesThatCannotBeOpened_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<OpenError>("error");
        QTest::newRow("missing") << _dir.filePath(QStringLiteral("none.pdf")) << OpenError::fileMissing;
        QTest::newRow("not a PDF") << fixture("not_a_pdf.pdf") << OpenError::notPdf;
        QTest::newRow("locked") << fixture("protected.pdf") << OpenError::passwordRequired;
    }
    void filesThatCannotBeOpened() {
        QFETCH(QString, path);
        QFETCH(OpenError, error);
        OpenError got = OpenError::none;
        int calls = 0;
        // The callback counts its calls and lets reading go on. A file that cannot be opened gives
        // -1, unlike a start beyond the last page, and no page is handed over.
        QCOMPARE(readPageTexts(path, {}, 1, nullptr, [&](const PageTextRead&) { return ++calls > 0; }, &got), -1);
        QCOMPARE(got, error);
        QCOMPARE(calls, 0);
    }

    void aLockedFileWithItsPassword() {
        int pages = 0;
        const int count = readPageTexts(fixture("protected.pdf"), "secret", 1, nullptr, [&](const PageTextRead& page) {
            // A page that fails reports it in its own error, so the count alone would not show
            // that the password opened every page's text.
            pages += page.error.isEmpty();
            return true;
        });
        QVERIFY(count > 0);
        QCOMPARE(pages, count);
    }

private:
    // Removes the directory and the book in it when the test object is destroyed.
    QTemporaryDir _dir;
    QString _book;
};

QTEST_GUILESS_MAIN(TestPageTexts)
#include "test_page_texts.moc"
