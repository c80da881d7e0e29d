// Printing a book: the pages chosen, with the reader's annotations or without, to a PDF file or
// through the spooler; copies in their order.

#include "platform/pdf/pdf_document.h"
#include "support/pdf_builder.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/print/print_book.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace pagora;

namespace {

// A yellow highlight on page 2, clear of the page's text.
ArchivePtr highlightOnPageTwo() {
    // The key passed to append and the page inside the marker are both 2. The rectangle spans x 60
    // to 360 and y 400 to 440 in page points, so the point (200, 420) that the tests sample lies
    // well inside it. The paint's blue byte is 0x3B, or 59, far from the 255 of white paper.
    ArchivePtr archive = Archive::empty();
    StrokePaint paint;
    paint.color = 0xFFFFEB3B;
    archive->markers.append(2, std::make_shared<Marker>(LocalDateTime::now(), paint, 2,
                                                        Marker::pointsOfLines({QRectF(60, 400, 300, 40)}),
                                                        std::make_shared<HighlightMarkerTool>()));
    return archive;
}

// Opens the file afresh, renders one page and reads the pixel under a point given in PDF
// coordinates; pages count from 1. The colour is invalid when the file does not open or no image
// comes within ten seconds.
QColor pixelOf(const QString& path, int page, QPointF pdfPoint) {
    const pdf::PdfDocumentPtr document = pdf::PdfDocument::openBlocking(path).document;
    if (!document) return {};
    QImage shot;
    // The image is handed over through a callback that writes into shot, so the wait below keeps
    // the event loop running until it is filled.
    QObject receiver;
    document->render({page, 1.0, 1.0, {}, 0, false}, &receiver, [&](const QImage& image) { shot = image; });
    (void)QTest::qWaitFor([&] { return !shot.isNull(); }, 10000);
    return shot.isNull() ? QColor() : shot.pixelColor(document->geometry(page).pdfToPage(pdfPoint).toPoint());
}

// Waits for the print preview and answers it: printing or cancelling. The number of pages it
// showed, or -1 when none came.
int answerPreview(QWidget& window, bool print) {
    // A QPointer turns null when the preview is deleted, which is what the last wait in this
    // function looks for.
    QPointer<PrintPreview> preview;
    if (!QTest::qWaitFor([&] { return (preview = window.findChild<PrintPreview*>(QStringLiteral("printPreview"))); }, 20000))
        return -1;
    // The viewer must be ready before its document is asked for the page count.
    if (!QTest::qWaitFor([&] { return preview->isVisible() && preview->viewer()->isReady(); }, 20000)) return -1;
    // Counted before the click, since answering the preview may delete it together with its
    // viewer.
    const int pages = preview->viewer()->document()->pageCount();
    QTest::mouseClick(preview->findChild<QPushButton*>(print ? QStringLiteral("printButton") : QStringLiteral("cancelButton")),
                      Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return !preview; }, 5000);
    return pages;
}

}  // namespace

// Each test replaces the static hook BookPrinter::askPrinter, where it prints, with a lambda that
// fills in the QPrinter. The preview then has to be answered from the test, as print() returns
// before that.
class TestPrintBook : public QObject {
    Q_OBJECT
private slots:
    void copiesInTheirOrder_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QList<int>>("order");
        // The pages chosen are 2 and 3 in each row. Collated copies repeat the whole run, 2, 3, 2,
        // 3; uncollated ones repeat each page in turn, 2, 2, 3, 3. A count of 0 still gives one
        // run.
        QTest::newRow("one") << 1 << true << QList<int>{2, 3};
        QTest::newRow("collated") << 2 << true << QList<int>{2, 3, 2, 3};
        QTest::newRow("page by page") << 2 << false << QList<int>{2, 2, 3, 3};
        QTest::newRow("none asked is one") << 0 << false << QList<int>{2, 3};
    }
    void copiesInTheirOrder() {
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QList<int>, order);
        QCOMPARE(pagesForCopies({2, 3}, copies, collate), order);
    }

    void toAPdfFileWithAndWithoutAnnotations_data() {
        QTest::addColumn<bool>("annotations");
        QTest::newRow("with") << true;
        QTest::newRow("without") << false;
    }
    void toAPdfFileWithAndWithoutAnnotations() {
        QFETCH(bool, annotations);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("five.pdf"));
        QVERIFY(test::writeFile(source, test::manyPages(5)));
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        BookPrinter::askPrinter = [&](QPrinter& printer, bool& withAnnotations) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            printer.setPrintRange(QPrinter::PageRange);
            QPageRanges ranges;
            // Both ends are included, so 2 to 3 makes the two pages expected from the preview and
            // the file.
            ranges.addRange(2, 3);
            printer.setPageRanges(ranges);
            withAnnotations = annotations;
            return true;
        };
        QWidget window;
        window.show();
        auto book = std::make_shared<Book>(QStringLiteral("p0000000000000000000000000000001"), QStringLiteral("five"), source, QString());
        BookPrinter::print(&window, book, {}, highlightOnPageTwo(), 1, 5);
        // The file is written only once its preview has been seen.
        QCOMPARE(answerPreview(window, true), 2);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 20000);
        const pdf::PdfDocumentPtr printed = pdf::PdfDocument::openBlocking(out).document;
        QVERIFY(printed);
        QCOMPARE(printed->pageCount(), 2);  // pages 2 and 3
        // The highlight is on the first printed page, drawn as the page's own; or not there at all.
        const QColor seen = pixelOf(out, 1, QPointF(200, 420));
        // Printed page 1 is page 2 of the source. The highlight's blue of 59 falls below 150 while
        // its red stays at 255; bare paper is near 255 in blue. The gap between the two limits
        // leaves room for blending and rendering differences.
        if (annotations) QVERIFY2(seen.blue() < 150 && seen.red() > 200, qPrintable(seen.name()));
        else QVERIFY2(seen.blue() > 240, qPrintable(seen.name()));
        QVERIFY(pixelOf(out, 2, QPointF(200, 420)).blue() > 240);  // page 3 was never marked
        // The book itself is untouched.
        QCOMPARE(pdf::PdfDocument::openBlocking(source).document->pageCount(), 5);
        // The lambda holds references to this function's locals, so it must not stay in the static
        // hook after they are gone.
        BookPrinter::askPrinter = nullptr;
    }

    void toAPrinterThroughTheSpooler() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("five.pdf"));
        QVERIFY(test::writeFile(source, test::manyPages(5)));
        // A stand-in spooler that keeps what it was given.
        const QString spooler = dir.filePath(QStringLiteral("lp"));
        QFile script(spooler);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its arguments to args, one a line, then loops over them so that last
        // ends up holding the final one, the file to print, and copies that to spooled.pdf. The
        // arg() call fills in the directory for both %1 marks and leaves printf's %s alone.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/args'\nfor last; do :; done\ncp \"$last\" '%1/spooled.pdf'\n")
                         .arg(dir.path()).toUtf8());
        // Closing flushes the script to disk, and a file still open for writing may be refused
        // when it is run.
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        BookPrinter::spooler = spooler;
        bool named = false;
        BookPrinter::askPrinter = [&](QPrinter& printer, bool& withAnnotations) {
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setPrinterName(QStringLiteral("Office"));
            // Qt may ignore a printer name it does not know, so the values are read back rather
            // than assumed.
            named = printer.printerName() == QStringLiteral("Office") && printer.outputFormat() == QPrinter::NativeFormat;
            printer.setCopyCount(2);
            printer.setPrintRange(QPrinter::CurrentPage);
            withAnnotations = true;
            return named;
        };
        QWidget window;
        window.show();
        auto book = std::make_shared<Book>(QStringLiteral("p0000000000000000000000000000002"), QStringLiteral("five"), source, QString());
        BookPrinter::print(&window, book, {}, highlightOnPageTwo(), 2, 5);
        // Both statics are put back before the skip below can leave the function. This relies on
        // print() having called the hook and taken the spooler's path by the time it returns.
        BookPrinter::askPrinter = nullptr;
        BookPrinter::spooler = QStringLiteral("lp");
        if (!named) QSKIP("this Qt keeps no printer it does not know");
        // Before the printer, the preview of what it will get: the current page, once.
        QCOMPARE(answerPreview(window, true), 1);
        // The script copies the file after writing args, so once spooled.pdf exists the arguments
        // can be read.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("spooled.pdf"))), 20000);
        QFile args(dir.filePath(QStringLiteral("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList said = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Only the first four arguments are pinned: the printer's name and the copy count of 2.
        // Whatever follows them is left open.
        QCOMPARE(said.mid(0, 4), (QStringList{QStringLiteral("-d"), QStringLiteral("Office"), QStringLiteral("-n"), QStringLiteral("2")}));
        // The spooler makes the copies: the file holds the current page once, marked.
        QCOMPARE(pdf::PdfDocument::openBlocking(dir.filePath(QStringLiteral("spooled.pdf"))).document->pageCount(), 1);
        QVERIFY(pixelOf(dir.filePath(QStringLiteral("spooled.pdf")), 1, QPointF(200, 420)).blue() < 150);
    }

    void previewShowsThePagesAndCancelWritesNothing() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("five.pdf"));
        QVERIFY(test::writeFile(source, test::manyPages(5)));
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        BookPrinter::askPrinter = [&](QPrinter& printer, bool& withAnnotations) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            printer.setPrintRange(QPrinter::PageRange);
            QPageRanges ranges;
            // Three pages, 2 to 4, with the two copies set below make 6 pages. Going to a PDF
            // file, the copies are laid out as pages, unlike the spooler case, where the count is
            // passed on.
            ranges.addRange(2, 4);
            printer.setPageRanges(ranges);
            printer.setCopyCount(2);
            withAnnotations = false;
            return true;
        };
        QWidget window;
        window.resize(900, 700);
        window.show();
        auto book = std::make_shared<Book>(QStringLiteral("p0000000000000000000000000000003"), QStringLiteral("five"), source, QString());
        BookPrinter::print(&window, book, {}, highlightOnPageTwo(), 1, 5);
        BookPrinter::askPrinter = nullptr;
        PrintPreview* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = window.findChild<PrintPreview*>(QStringLiteral("printPreview"))), 20000);
        // What the file will hold: pages 2 to 4, twice; it says so, and where they go.
        const QString summary = preview->findChild<QLabel*>(QStringLiteral("printPreviewSummary"))->text();
        QVERIFY2(summary.contains(QStringLiteral("6")) && summary.contains(QStringLiteral("printed.pdf")), qPrintable(summary));
        // Finds the same preview again, cancels it and waits for it to go, so the checks below run
        // after the answer.
        QCOMPARE(answerPreview(window, false), 6);
        // Cancelled: nothing written, nothing said to have been printed.
        QVERIFY(!QFile::exists(out));
        QVERIFY(!window.findChild<QMessageBox*>());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPrintBook)
#include "test_print_book.moc"
