// Recognising a scanned page: a page of known text is drawn at 300 dpi into a picture, the picture
// made into a PDF of its own, and the recognised result read back, searched and selected.

#include "platform/pdf/page_text.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_tools.h"
#include "platform/pdf/text_searcher.h"
#include "support/character_error_rate.h"
#include "support/opened_pdf.h"
#include "support/pdf_builder.h"
#include "support/scanned_page.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <memory>
#include <vector>

using namespace pagora::pdf;
using namespace pagora::pdf::tools;
using pagora::test::OpenedPdf;

namespace {

// Page `index` of the file drawn in grey at `dpi`, as rows of bytes.
QByteArray drawGrey(const QString& path, int index, int dpi, QSize* size) {
    // The size is handed back through the pointer. A file that can't be opened gives an empty
    // array and leaves *size as it was.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? pagora::test::drawnGrey(file.readAll(), index, dpi, size) : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    // A short write counts as a failure, so no test goes on with half a fixture.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Runs of white space become one space, so a different line break doesn't count as a recognition
// error.
QString words(const QString& text) { return text.simplified(); }

Input in(const QString& path) { return Input{path, {}, {}}; }

}  // namespace

// Unlike a test with a fresh folder for each function, all functions here share one folder and the
// two files made in initTestCase(). Each writes its outputs under names of its own and leaves
// _typed and _scanned unchanged.
class TestPdfToolsOcr : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recognisesAScannedPage();
    void searchAndSelectionFindTheWordsWhereTheyAreSeen();
    void pagesWithTextAreLeftAloneUnlessForced();
    void refusals_data();
    void refusals();
    void cancelledMidJobLeavesNothing();

private:
    QString scannedCopy(const QString& name, int pages = 1);

    std::unique_ptr<QTemporaryDir> _dir;
    QString _typed;    // the known lines as text
    QString _scanned;  // the same page as a 300 dpi picture only
};

void TestPdfToolsOcr::initTestCase() {
    // Skipping in initTestCase() skips every test of the class, so none of them has to ask for the
    // language data again.
    if (!ocrLanguages().contains(QStringLiteral("eng"))) QSKIP("Tesseract's English data is not installed");
    _dir = std::make_unique<QTemporaryDir>();
    _typed = _dir->filePath(QStringLiteral("typed.pdf"));
    QVERIFY(writeFile(_typed, pagora::test::typedPage()));
    _scanned = scannedCopy(QStringLiteral("scanned.pdf"));
    // The premise of the tests below: a page that already had text would be passed over by ocr()
    // unless forced.
    QVERIFY(OpenedPdf(_scanned).text(0).trimmed().isEmpty());
}

QString TestPdfToolsOcr::scannedCopy(const QString& name, int pages) {
    const QString path = _dir->filePath(name);
    // A null path tells of a failed write.
    return writeFile(path, pagora::test::scannedPages(pages)) ? path : QString();
}

void TestPdfToolsOcr::recognisesAScannedPage() {
    const QString out = _dir->filePath(QStringLiteral("recognised.pdf"));
    QList<int> done;
    OcrOptions options;
    options.languages = QStringLiteral("eng");
    const ToolResult result = ocr(in(_scanned), out, options, nullptr, [&](int d, int) { done << d; });
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.written, QStringList{out});
    QVERIFY(!done.isEmpty());

    OpenedPdf read(out);
    const QString want = words(pagora::test::scanLines().join(QLatin1Char(' ')));
    const QString got = words(read.text(0));
    const double cer = pagora::test::characterErrorRate(want, got);
    // The rate is in percent of the known text, so for 200 characters up to six wrong, missing or
    // extra ones pass. The message shows what was read, to help judge a failure.
    QVERIFY2(cer <= 3.0, qPrintable(QStringLiteral("CER %1 %: %2").arg(cer).arg(got)));

    // The text is invisible: the page looks exactly as the scan did.
    QSize before;
    QSize after;
    // Both pages are drawn at 72 dpi and have to agree in every byte. The calls fill in `before`
    // and `after` as they run, so the sizes are compared afterwards.
    QCOMPARE(drawGrey(out, 0, 72, &after), drawGrey(_scanned, 0, 72, &before));
    QCOMPARE(after, before);
}

void TestPdfToolsOcr::searchAndSelectionFindTheWordsWhereTheyAreSeen() {
    const QString out = _dir->filePath(QStringLiteral("searchable.pdf"));
    OcrOptions options;
    options.languages = QStringLiteral("eng");
    QVERIFY(ocr(in(_scanned), out, options).ok());

    // The typed page tells where each word is seen, as the scan is a picture of that same page;
    // the recognised one is what gets tested. pageText() counts pages from 1, while
    // OpenedPdf::text() counts from 0.
    const auto typed = PdfDocument::openBlocking(_typed).document;
    const auto recognised = PdfDocument::openBlocking(out).document;
    QVERIFY(typed && recognised);
    const std::shared_ptr<const PageText> typedText = typed->pageText(1).result();
    const std::shared_ptr<const PageText> ocrText = recognised->pageText(1).result();
    QVERIFY(typedText && ocrText);

    // Search, as the reader's search box runs it.
    PdfTextSearcher searcher;
    searcher.setDocument(recognised);
    QSignalSpy changed(&searcher, &PdfTextSearcher::changed);
    searcher.startTextSearch(QStringLiteral("liquor"));
    // The query is checked too, because not searching may also be true before the search has
    // begun.
    QTRY_VERIFY_WITH_TIMEOUT(!searcher.isSearching() && searcher.searchedQuery() == QLatin1String("liquor"), 5000);
    QCOMPARE(searcher.matches().size(), 1);

    // Pressing on a word where the picture shows it selects that word, as a double click does.
    for (const QString& word : {QStringLiteral("quick"), QStringLiteral("jumps"), QStringLiteral("dozen"),
                               QStringLiteral("Searching"), QStringLiteral("found")}) {
        const int at = typedText->text().indexOf(word);
        QVERIFY2(at >= 0, qPrintable(word));
        const std::optional<QRectF> seen = typedText->boundsOf(at, at + static_cast<int>(word.size()));
        QVERIFY(seen);
        // The centre of the visible word is turned into a character and then into the word around
        // it, the same way from a point to a selection as a press takes.
        const auto [start, end] = ocrText->wordRangeAt(ocrText->charIndexAt(seen->center()));
        // The range may include a comma or full stop next to the word, so all but the letters is
        // dropped before comparing.
        QCOMPARE(ocrText->textOf(start, end).remove(QRegularExpression(QStringLiteral("[^A-Za-z]"))), word);
        // and the selection is drawn over the word that is seen
        const std::optional<QRectF> selected = ocrText->boundsOf(start, end);
        QVERIFY(selected);
        // For a word 50 points wide and 12 high the two boxes must share 40 points across and 6 in
        // height. Height is given more room, since the recognised box need not match the height of
        // the typed font.
        QVERIFY2(selected->intersected(*seen).width() >= 0.8 * seen->width(), qPrintable(word));
        QVERIFY2(selected->intersected(*seen).height() >= 0.5 * seen->height(), qPrintable(word));
    }
}

void TestPdfToolsOcr::pagesWithTextAreLeftAloneUnlessForced() {
    // The typed page holds text already: it is not recognised again unless forced, and with
    // nothing to recognise nothing is written.
    OcrOptions options;
    options.languages = QStringLiteral("eng");
    const QString skipped = _dir->filePath(QStringLiteral("skipped.pdf"));
    const ToolResult nothing = ocr(in(_typed), skipped, options);
    QVERIFY(nothing.ok());
    QVERIFY(nothing.written.isEmpty());
    QVERIFY(nothing.message.contains(QStringLiteral("--force")));
    QVERIFY(!QFile::exists(skipped));
    // Beside a scanned page, the typed one is kept as it was and the scan recognised.
    const QString mixed = _dir->filePath(QStringLiteral("mixed.pdf"));
    const QString both = _dir->filePath(QStringLiteral("both.pdf"));
    // The merge puts the typed page at index 0 and the scan at index 1, which the two checks below
    // rely on.
    QVERIFY(merge({in(_typed), in(_scanned)}, mixed).ok());
    QVERIFY(ocr(in(mixed), both, options).ok());
    QCOMPARE(words(OpenedPdf(both).text(0)), words(OpenedPdf(_typed).text(0)));
    QVERIFY(OpenedPdf(both).text(1).contains(QStringLiteral("lazy")));

    options.force = true;
    const QString forced = _dir->filePath(QStringLiteral("forced.pdf"));
    QVERIFY(ocr(in(_typed), forced, options).ok());
    const QString twice = words(OpenedPdf(forced).text(0));
    // Forcing adds the recognised text and keeps what was there, so a word that stands once on the
    // page is now found twice.
    QVERIFY2(twice.count(QStringLiteral("lazy")) == 2, qPrintable(twice));
}

void TestPdfToolsOcr::refusals_data() {
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<bool>("sameAsInput");
    QTest::addColumn<ToolError>("error");
    QTest::addColumn<QString>("mentions");
    // Languages are joined by a plus, and one missing among them is enough to refuse the whole
    // job. In the next row the underscore of chi_xyz becomes a hyphen in the name of the package.
    QTest::newRow("missing language data") << "eng+klingon" << "" << false << ToolError::invalidOptions
                                           << "tesseract-ocr-klingon";
    QTest::newRow("missing Chinese names its package")
        << "chi_xyz" << "" << false << ToolError::invalidOptions << "tesseract-ocr-chi-xyz";
    QTest::newRow("no language") << "" << "" << false << ToolError::invalidOptions << "";
    QTest::newRow("page beyond the end") << "eng" << "2" << false << ToolError::pageOutOfRange << "2";
    QTest::newRow("onto itself") << "eng" << "" << true << ToolError::sameAsInput << "";
}

void TestPdfToolsOcr::refusals() {
    QFETCH(QString, languages);
    QFETCH(QString, pages);
    QFETCH(bool, sameAsInput);
    QFETCH(ToolError, error);
    QFETCH(QString, mentions);
    // Written anew for each row, so the row that targets its own input can't touch the shared
    // _scanned.
    const QString source = scannedCopy(QStringLiteral("refused-in.pdf"));
    const QString out = sameAsInput ? source : _dir->filePath(QStringLiteral("refused.pdf"));
    OcrOptions options;
    options.languages = languages;
    options.pages = pages;
    const ToolResult result = ocr(in(source), out, options);
    QCOMPARE(result.error, error);
    QVERIFY2(result.message.contains(mentions), qPrintable(result.message));
    // Where the output would be the input, the file has to exist still, so it is checked for
    // having gained no text instead.
    QVERIFY(!sameAsInput ? !QFile::exists(out) : OpenedPdf(source).text(0).trimmed().isEmpty());
    // The wildcard matches names that begin with a dot, so a hidden working file left in the
    // folder would show up here.
    QCOMPARE(QDir(_dir->path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestPdfToolsOcr::cancelledMidJobLeavesNothing() {
    // Four scanned pages; cancelled once the first is laid.
    const QString four = scannedCopy(QStringLiteral("four.pdf"), 4);

    const QString out = _dir->filePath(QStringLiteral("cancelled.pdf"));
    std::atomic<bool> cancel{false};
    OcrOptions options;
    options.languages = QStringLiteral("eng");
    int total = 0;
    // The flag is set from the progress report itself, so the job stops at the same point in each
    // run, with three pages still to do.
    const ToolResult result = ocr(in(four), out, options, &cancel, [&](int done, int all) {
        total = all;
        if (done == 1) cancel = true;
    });
    QCOMPARE(result.error, ToolError::cancelled);
    QCOMPARE(total, 5);  // four pages and the saving
    QVERIFY(!QFile::exists(out));
    QCOMPARE(QDir(_dir->path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
}

// QTEST_MAIN sets up the fuller application object, GUI included where Qt's GUI module is linked,
// and not only the core one.
QTEST_MAIN(TestPdfToolsOcr)
#include "test_pdf_tools_ocr.moc"
