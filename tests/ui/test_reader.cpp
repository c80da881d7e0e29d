// The reader tab offscreen: layout and zoom as pure functions, then the view with real PDFs.

#include "platform/pdf/pdf_tools.h"
#include "platform/pdf/text_searcher.h"
#include "support/await.h"
#include "support/capture_stdout.h"
#include "support/pdf_builder.h"
#include "support/scanned_page.h"
#include "translation/controllers/translator_controller.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/overlay_marker/painters/marker_painter.h"
#include "ui/overlay_marker/widgets/comment_editor.h"
#include "ui/overlay_marker/widgets/marker_overlay.h"
#include "ui/overlay_marker/widgets/selection_controls.h"
#include "ui/pageview/page_layout.h"
#include "ui/pageview/page_number_field.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/rsb/ai_chat_view.h"
#include "ui/viewer/widgets/rsb/book_chat.h"
#include "ui/viewer/widgets/split/split_viewer.h"
#include "ui/viewer/widgets/topbar/toolbar_widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QFrame>
#include <QtTest>

using namespace pagora;

Q_DECLARE_METATYPE(QList<QSizeF>)
Q_DECLARE_METATYPE(QList<QRectF>)

namespace {

QString fixture(const char* name) { return QStringLiteral(PAGORA_TEST_PDF_DIR "/") + QLatin1String(name); }

BookPtr bookAt(const QString& path, int lastReadPage = 0) {
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("b"), path, QString());
    book->lastReadPage = lastReadPage;
    return book;
}

// A reader tab shown at a fixed size, with its document open.
struct Tab {
    std::unique_ptr<ReaderScreen> screen;
    CustomPdfViewer* viewer = nullptr;

    explicit Tab(BookPtr book, bool waitForDocument = true) : screen(std::make_unique<ReaderScreen>(book)) {
        screen->resize(1000, 700);
        screen->show();
        viewer = screen->inner()->viewer();
        if (waitForDocument) QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
    }
    // Waits for the page's text, so that the view can select it.
    void waitForText(int page) {
        const auto text = viewer->document()->pageText(page);
        QTRY_VERIFY_WITH_TIMEOUT(text.isFinished(), 10000);
        QTest::qWait(0);
    }
    QPoint at(int page, QPointF pagePoint) const {
        return (viewer->pageRectInView(page).topLeft() + pagePoint * viewer->zoom()).toPoint();
    }
};

}  // namespace

class TestReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layouts_data();
    void layouts();
    void zoomStepsAndLimits();
    void secondDocumentType_data();
    void secondDocumentType();
    void requestsBeforeTheDocumentWaitForIt();
    void opensAtTheLastReadPage();
    void firstPageAppearsOnceAtTheViewsZoom();
    void pagingClampsAndStepsOnePage();
    void jumpNearAPageFootKeepsThatPage();
    void zoomKeys();
    void goToPageAndBackAgain();
    void aCitationOpensItsPassageForAMoment();
    void lineAndPageSelection();
    void turnedPagesKeepTheirTextAndMarks();
    void searchWaitsForTyping();
    void webLinkAsksFirst();
    void selectionAcrossAPageBreak();
    void selectionToolbar();
    void markerMenuRemovesThatMarker();
    void aMarkupTakesAComment();
    void damagedFileShowsTheError();
    void pagesOfEveryShapeAreShownOrSaySo();
    void passwordIsAskedAgainUntilRightOrCancelled();
    void closingWhilePagesRender();
    void exportWritesAnAnnotatedCopy();
    void damagedNotesAreToldAndTheExportSaysWhatItLacks();
    void theDamagedNotesBarKeepsOrTakesBack();
    void theHandMovesThePagesOverText();
    void aRecognisedScanIsSearchedSelectedAndTranslated();

    // Reading beside panels, search keys, page totals, dropped files.
    void pagesStayReachableWhenTheViewNarrows_data();
    void pagesStayReachableWhenTheViewNarrows();
    void searchKeysStepFromThePageInView();
    void aMatchOffToTheSideIsBroughtIntoView();
    void thePageNumberShowsTheBookLength();
    void droppedFilesOpenInTabsOrBesideTheBook();

private:
    QTemporaryDir _dir;
};

void TestReader::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(pagora::test::writeFile(_dir.filePath(QStringLiteral("twenty.pdf")), pagora::test::manyPages(20)));
}

void TestReader::layouts_data() {
    QTest::addColumn<QList<QSizeF>>("sizes");
    QTest::addColumn<bool>("doublePage");
    QTest::addColumn<QList<QRectF>>("pages");
    QTest::addColumn<QSizeF>("document");
    const QSizeF a4(595, 842);
    QTest::newRow("single, narrower page left-aligned")
        << QList<QSizeF>{a4, {300, 400}} << false << QList<QRectF>{{8, 8, 595, 842}, {8, 858, 300, 400}}
        << QSizeF(611, 1266);
    // Five pages in pairs: (1, 2), (3, 4), then 5 alone on the left.
    QTest::newRow("double, five pages")
        << QList<QSizeF>(5, a4) << true
        << QList<QRectF>{{8, 8, 595, 842}, {607, 8, 595, 842}, {8, 858, 595, 842}, {607, 858, 595, 842}, {8, 1708, 595, 842}}
        << QSizeF(1214, 2558);
    // A landscape page beside a portrait one: centred in a row as high as the taller.
    QTest::newRow("double, landscape beside portrait")
        << QList<QSizeF>{{842, 595}, a4} << true << QList<QRectF>{{8, 131.5, 842, 595}, {854, 8, 595, 842}}
        << QSizeF(1708, 858);
}

void TestReader::layouts() {
    QFETCH(QList<QSizeF>, sizes);
    QFETCH(bool, doublePage);
    QFETCH(QList<QRectF>, pages);
    QFETCH(QSizeF, document);
    const PageLayout layout = layoutPages(sizes, doublePage);
    QCOMPARE(layout.pages, pages);
    QCOMPARE(layout.document, document);
}

void TestReader::zoomStepsAndLimits() {
    const PageLayout layout = layoutPages({{600, 800}}, false);  // 616 x 816 with the margins
    const QSizeF view(1232, 408);
    // Whole page: 408 / 816 = 0.5; page width: 1232 / 616 = 2.
    const QList<qreal> steps = zoomSteps(view, layout);
    QCOMPARE(steps, (QList<qreal>{0.5, 2, 4, 8}));
    QCOMPARE(nextZoomStep(steps, 0.5), 2.0);
    QCOMPARE(nextZoomStep(steps, 1.98), 2.0);
    QCOMPARE(nextZoomStep(steps, 1.995), 4.0);  // a step less than 0.01 above is passed over
    QCOMPARE(nextZoomStep(steps, 8), 8.0);
    QCOMPARE(previousZoomStep(steps, 2), 0.5);
    QCOMPARE(previousZoomStep(steps, 0.5), 0.5);
    QCOMPARE(clampZoom(0.2, view, layout), 0.5);  // never below a whole page in view
    QCOMPARE(clampZoom(20, view, layout), 8.0);
    QCOMPARE(clampZoom(0.01, QSizeF(10, 10), layout), 0.1);
}

void TestReader::secondDocumentType_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << QString() << int(SecondDocumentType::none) << QString();
    QTest::newRow("markdown, any case") << QStringLiteral("C:\\docs\\Notes.MD") << int(SecondDocumentType::markdown)
                                        << QStringLiteral("Notes.MD");
    QTest::newRow("text") << QStringLiteral("C:\\docs\\a.txt") << int(SecondDocumentType::unsupported)
                          << QStringLiteral("a.txt");
    QTest::newRow("pdf") << QStringLiteral("/home/u/b.pdf") << int(SecondDocumentType::pdf) << QStringLiteral("b.pdf");
}

void TestReader::secondDocumentType() {
    QFETCH(QString, path);
    QFETCH(int, type);
    QFETCH(QString, name);
    ReaderViewModel reader(bookAt(fixture("sample.pdf")));
    if (!path.isNull()) reader.setSecondDocument(path);
    QCOMPARE(int(reader.getSecondDocumentType()), type);
    QCOMPARE(reader.getSecondDocumentName().value_or(QString()), name);
}

// Before the document is open, paging moves where it will open; zooming has nothing to act on.
void TestReader::requestsBeforeTheDocumentWaitForIt() {
    ReaderViewModel reader(bookAt(fixture("sample.pdf"), 2));
    QSignalSpy changed(&reader, &ReaderViewModel::changed);
    reader.goToNextPage();
    QCOMPARE(reader.currentBook->lastReadPage, 3);
    reader.goToPreviousPage();
    reader.zoomUp();
    reader.zoomDown();
    QCOMPARE(reader.currentBook->lastReadPage, 2);
    QCOMPARE(changed.count(), 4);
    reader.setDoublePageMode(false);  // the value it has: nobody is told
    QCOMPARE(changed.count(), 4);
}

void TestReader::opensAtTheLastReadPage() {
    BookPtr book = bookAt(_dir.filePath(QStringLiteral("twenty.pdf")), 12);
    Tab tab(book);
    QCOMPARE(tab.viewer->currentPageNumber(), 12);
    QCOMPARE(book->lastReadPage, 12);
    QVERIFY(qAbs(tab.viewer->pageRectInView(12).top()) < 1);  // its top at the view's top
    // The first zoom: the first page as wide as the view less 100.
    const qreal viewWidth = tab.viewer->viewport()->width();
    QVERIFY(qAbs(tab.viewer->zoom() - (viewWidth - 100) / 612.0) < 1e-6);
    tab.screen->reader().goToNextPage();
    QTRY_COMPARE(book->lastReadPage, 13);  // the shelf's own Book
    QVERIFY(book->lastReadTime.time.secsTo(QDateTime::currentDateTime()) < 60);  // opening is reading

    BookPtr never = bookAt(fixture("sample.pdf"), 0);
    Tab first(never);
    QCOMPARE(first.viewer->currentPageNumber(), 1);

    // The zoom and the place inside the page come back with the page.
    tab.viewer->zoomUp();
    QScrollBar* bar = tab.viewer->verticalScrollBar();
    bar->setValue(bar->value() + 150);
    const int page = *tab.viewer->currentPageNumber();
    const qreal zoom = tab.viewer->zoom();
    const qreal top = tab.viewer->pageRectInView(page).top();
    QCOMPARE(book->lastReadZoom, zoom);
    QVERIFY(book->lastReadOffset != 0);
    tab.screen.reset();
    Tab again(book);
    QCOMPARE(again.viewer->currentPageNumber(), page);
    QCOMPARE(again.viewer->zoom(), zoom);
    QVERIFY(qAbs(again.viewer->pageRectInView(page).top() - top) <= 1);
}

// A link or outline entry whose target is near the foot of its page: that page is the current one
// where the view comes to rest, until the user scrolls on.
void TestReader::jumpNearAPageFootKeepsThatPage() {
    BookPtr book = bookAt(_dir.filePath(QStringLiteral("twenty.pdf")), 1);
    Tab tab(book);
    tab.screen->reader().viewerController.goToDest({3, QPointF(0, 700)});
    QTRY_VERIFY(qAbs(tab.viewer->pageRectInView(3).top() + 700 * tab.viewer->zoom()) <= 1);
    QTRY_COMPARE(tab.viewer->currentPageNumber(), 3);
    QCOMPARE(book->lastReadPage, 3);
    tab.viewer->verticalScrollBar()->setValue(tab.viewer->verticalScrollBar()->value() + 1);
    QCOMPARE(tab.viewer->currentPageNumber(), 4);  // most of the view
}

// Opening a book shows its page once, at the zoom the view keeps, and never an empty page before.
void TestReader::firstPageAppearsOnceAtTheViewsZoom() {
    auto screen = std::make_unique<ReaderScreen>(bookAt(_dir.filePath(QStringLiteral("twenty.pdf")), 7));
    screen->resize(1000, 700);
    QList<qreal> shown;
    screen->show();
    CustomPdfViewer* viewer = screen->inner()->viewer();
    connect(viewer, &CustomPdfViewer::firstPageShown, this, [&] { shown << viewer->shownZoom(); });
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), viewer->zoom());
    QCOMPARE(viewer->zoom(), (viewer->viewport()->width() - 100) / 612.0);
    QCOMPARE(viewer->blankFrames(), 0);
}

void TestReader::zoomKeys() {
    Tab tab(bookAt(_dir.filePath(QStringLiteral("twenty.pdf")), 4));
    CustomPdfViewer* viewer = tab.viewer;
    const qreal opened = viewer->zoom();
    QTest::keyClick(viewer, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(viewer->zoom(), 1.0);
    QCOMPARE(viewer->currentPageNumber(), 4);
    QTest::keyClick(viewer, Qt::Key_Equal, Qt::ControlModifier);
    const qreal up = viewer->zoom();
    QVERIFY(up > 1.0);
    QTest::keyClick(viewer, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(viewer->zoom() < up);
    // The widest page across the view; then the current page whole, its top at the top.
    QTest::keyClick(viewer, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(viewer->zoom(), viewer->viewport()->width() / viewer->layout().document.width());
    QVERIFY(viewer->zoom() > opened);
    QTest::keyClick(viewer, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(viewer->zoom(), wholePageZoom(viewer->viewport()->size(), viewer->layout()));
    QCOMPARE(viewer->currentPageNumber(), 4);
    QVERIFY(qAbs(viewer->pageRectInView(4).top() - 8 * viewer->zoom()) <= 1 || qAbs(viewer->pageRectInView(4).top()) <= 1);
    QVERIFY(viewer->pageRectInView(4).bottom() <= viewer->viewport()->height() + 1);

    // The strip has the two fits as well; → at the right edge turns forward, as ← turns back.
    tab.screen->findChild<QToolButton*>(QStringLiteral("fitWidth"))->click();
    QCOMPARE(viewer->zoom(), viewer->viewport()->width() / viewer->layout().document.width());
    QTest::keyClick(viewer, Qt::Key_Right);
    QTRY_COMPARE(viewer->currentPageNumber(), 5);
}

// Jumps (a page typed in, a link) can be gone back from and forward again; paging cannot.
void TestReader::goToPageAndBackAgain() {
    BookPtr book = bookAt(_dir.filePath(QStringLiteral("twenty.pdf")), 1);
    Tab tab(book);
    CustomPdfViewer* viewer = tab.viewer;
    auto goTo = [&](QWidget* keysTo, const QString& typed) {
        auto* field = viewer->findChild<QLineEdit*>(QStringLiteral("pageNumberField"));
        QVERIFY(field && field->isVisible() && field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!field->isVisible());
        Q_UNUSED(keysTo);
    };
    QTest::keyClick(viewer, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(viewer->findChild<QLineEdit*>(QStringLiteral("pageNumberField"))->text(), QStringLiteral("1"));
    goTo(viewer, QStringLiteral("15"));
    QTRY_COMPARE(viewer->currentPageNumber(), 15);
    QTRY_VERIFY(viewer->hasFocus());
    // Out of range: the last page, and a word on it.
    QTest::keyClick(viewer, Qt::Key_G, Qt::ControlModifier);
    goTo(viewer, QStringLiteral("99"));
    QTRY_COMPARE(viewer->currentPageNumber(), 20);
    auto* notice = tab.screen->window()->findChild<QLabel*>(QStringLiteral("notice"));
    QVERIFY(notice && notice->text().contains(QStringLiteral("共 20 页")));
    tab.screen->reader().goToPreviousPage();  // a step: not remembered
    QTRY_COMPARE(viewer->currentPageNumber(), 19);

    QVERIFY(viewer->canGoBack() && !viewer->canGoForward());
    QTest::keyClick(viewer, Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(viewer->currentPageNumber(), 15);
    QTest::keyClick(viewer, Qt::Key_Backspace);
    QTRY_COMPARE(viewer->currentPageNumber(), 1);
    QVERIFY(!viewer->canGoBack());
    QTest::keyClick(viewer, Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE(viewer->currentPageNumber(), 15);
    QTest::mouseClick(viewer->viewport(), Qt::ForwardButton, Qt::NoModifier, QPoint(100, 100));
    QTRY_COMPARE(viewer->currentPageNumber(), 19);  // where the last going back left from
    QTest::mouseClick(viewer->viewport(), Qt::BackButton, Qt::NoModifier, QPoint(100, 100));
    QTRY_COMPARE(viewer->currentPageNumber(), 15);

    // The strip's page number is a field too.
    auto* strip = tab.screen->findChild<QLabel*>(QStringLiteral("pageNumber"));
    QTest::mouseClick(strip, Qt::LeftButton);
    auto* field = strip->parentWidget()->findChild<QLineEdit*>(QStringLiteral("pageNumberField"));
    QVERIFY(field && field->isVisible());
    QCOMPARE(field->text(), QString::number(book->lastReadPage));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("3"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(viewer->currentPageNumber(), 3);
    QTest::keyClick(viewer, Qt::Key_Backspace);
    QTRY_COMPARE(viewer->currentPageNumber(), 15);
}

void TestReader::aCitationOpensItsPassageForAMoment() {
    Tab tab(bookAt(_dir.filePath(QStringLiteral("twenty.pdf")), 1));
    ReaderScreeninner* inner = tab.screen->inner();
    const QString text = tab.viewer->document()->pageText(12).result()->text();
    QVERIFY(text.size() > 8);
    // The way the assistant's links go: the tab's book hears the citation.
    inner->bookChat()->openCitation({12, 0, 8});
    QTRY_COMPARE(tab.viewer->currentPageNumber().value_or(0), 12);
    QVERIFY(inner->citedPassage());
    QCOMPARE(inner->citedPassage()->page, 12);
    // The passage is marked on the page: blue over its first letters.
    tab.waitForText(12);
    QTRY_VERIFY_WITH_TIMEOUT(tab.viewer->loadedPageText(12), 5000);
    const QRectF box = tab.viewer->loadedPageText(12)->lineBoxesOf(0, 8).value(0);
    QVERIFY(!box.isEmpty());
    QTRY_VERIFY([&] {
        const QImage shot = tab.viewer->viewport()->grab().toImage();
        const QColor seen = shot.pixelColor(tab.at(12, box.center()) * shot.devicePixelRatio());
        return seen.blue() > seen.red() + 20;
    }());
    // Back where the reader was with Alt+←, and the mark goes after a few seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!inner->citedPassage(), 5000);
    tab.viewer->goBack();
    QTRY_COMPARE(tab.viewer->currentPageNumber().value_or(0), 1);
    // A page the book does not have is no citation.
    inner->showCitation({40, 0, 0});
    QVERIFY(!inner->citedPassage());
}

void TestReader::lineAndPageSelection() {
    Tab tab(bookAt(fixture("sample.pdf")));
    tab.waitForText(1);
    // Three clicks on "The quick brown fox…" (baseline y = 92 from the top): that line.
    QTRY_VERIFY(tab.viewer->loadedPageText(1));
    const QPoint word = tab.at(1, QPointF(100, 88));
    QTest::mouseDClick(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, word);
    QTest::mouseClick(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, word);
    QCOMPARE(tab.viewer->selectedText(), QStringLiteral("The quick brown fox jumps over the lazy dog."));
    QTest::keyClick(tab.viewer, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(tab.viewer->selectedText(), tab.viewer->loadedPageText(1)->text());
}

// A quarter turn: the page lies across, what is drawn on it turns with it, and a word is still
// picked where it is shown. The turn is the book's, for the next opening.
void TestReader::turnedPagesKeepTheirTextAndMarks() {
    BookPtr book = bookAt(fixture("sample.pdf"));
    Tab tab(book);
    tab.waitForText(1);
    QRectF painted;
    tab.viewer->addPagePainter([&](QPainter&, int page, const QRectF& rect, qreal) {
        if (page == 1) painted = rect;
    });
    QTest::keyClick(tab.viewer, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(tab.viewer->rotation(), 90);
    QCOMPARE(book->rotation, 90);
    const qreal zoom = tab.viewer->zoom();
    QCOMPARE(tab.viewer->pageRectInView(1).size(), QSizeF(792, 612) * zoom);
    tab.viewer->viewport()->repaint();
    QCOMPARE(painted.size(), QSizeF(612, 792) * zoom);  // painters draw the page upright
    QCOMPARE(painted.center(), tab.viewer->pageRectInView(1).center());
    // "Hello" starts at (72, 72) on the upright page: after the turn, near the shown page's top right.
    QTRY_VERIFY(tab.viewer->loadedPageText(1));  // the view's own copy, read when the page was painted
    const QPointF hello = tab.viewer->pageToView(1, QPointF(80, 66));
    QVERIFY(hello.x() > tab.viewer->pageRectInView(1).center().x());
    QTest::mouseDClick(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, hello.toPoint());
    QCOMPARE(tab.viewer->selectedText(), QStringLiteral("Hello"));
    tab.screen.reset();
    Tab again(book);
    QCOMPARE(again.viewer->rotation(), 90);
    QTest::keyClick(again.viewer, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(book->rotation, 0);
}

void TestReader::pagingClampsAndStepsOnePage() {
    BookPtr book = bookAt(fixture("sample.pdf"), 3);
    Tab tab(book);
    ReaderViewModel& reader = tab.screen->reader();
    reader.setDoublePageMode(true);
    QTRY_COMPARE(tab.viewer->layout().pages[3].left() > tab.viewer->layout().pages[2].left(), true);
    reader.goToNextPage();  // from 3, the left page of (3, 4): to 4, not 5
    QTRY_COMPARE(book->lastReadPage, 4);
    reader.setDoublePageMode(false);
    for (int i = 0; i < 6; ++i) {
        reader.goToNextPage();
        QTest::qWait(250);
    }
    QTRY_COMPARE(book->lastReadPage, 5);  // the last page, and no further
    QScrollBar* bar = tab.viewer->verticalScrollBar();
    QTRY_COMPARE(bar->value(), bar->maximum());  // its bottom at the bottom
    for (int i = 0; i < 7; ++i) {
        reader.goToPreviousPage();
        QTest::qWait(250);
    }
    QTRY_COMPARE(book->lastReadPage, 1);
    QTRY_VERIFY(qAbs(tab.viewer->pageRectInView(1).top()) < 1);

    // ← at the left edge turns back a page; away from it, it scrolls.
    reader.viewerController.goToPage(3);
    QTRY_COMPARE(book->lastReadPage, 3);
    QTest::qWait(250);
    QScrollBar* across = tab.viewer->horizontalScrollBar();
    QTRY_COMPARE(across->value(), across->minimum());
    QTest::keyClick(tab.viewer, Qt::Key_Left);
    QTRY_COMPARE(book->lastReadPage, 2);
    QTest::qWait(300);  // the page turn's scrolling is over
    tab.viewer->setZoom(tab.viewer->zoomSteps().last(), QPointF(10, 10));
    QTRY_VERIFY(across->maximum() > 0);
    across->setValue(across->maximum());
    QCOMPARE(across->value(), across->maximum());
    const int page = book->lastReadPage;
    QTest::keyClick(tab.viewer, Qt::Key_Left);
    QCOMPARE(across->value(), across->maximum() - CustomPdfViewer::arrowStep);
    QCOMPARE(book->lastReadPage, page);
}

void TestReader::searchWaitsForTyping() {
    Tab tab(bookAt(fixture("sample.pdf")));
    ReaderViewModel& reader = tab.screen->reader();
    pdf::PdfTextSearcher& searcher = reader.textSearcher();
    const int before = searcher.searchSession();
    reader.toggleSearch(QStringLiteral("ab"));
    QVERIFY(reader.isSearching());
    QThread::msleep(200);  // typing on: no event runs, so the wait for "ab" cannot end first
    reader.toggleSearch(QStringLiteral("abc"));
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("abc") && !searcher.isSearching(), 10000);
    QCOMPARE(searcher.searchSession(), before + 1);
    QCOMPARE(searcher.matches().size(), 6);
    reader.toggleSearch(QString());
    QVERIFY(!reader.isSearching());
    QCOMPARE(searcher.matches().size(), 6);  // the marks stay until the next search
}

void TestReader::webLinkAsksFirst() {
    Tab tab(bookAt(fixture("sample.pdf")));
    QSignalSpy opened(tab.viewer, &CustomPdfViewer::urlOpened);
    tab.waitForText(1);
    const auto links = tab.viewer->document()->links(1);  // queued after the view's own request
    QTRY_VERIFY_WITH_TIMEOUT(links.isFinished(), 10000);
    QTest::qWait(0);
    const int scrolled = tab.viewer->verticalScrollBar()->value();
    // "https://example.com/docs" covers (72, 172) to (200, 192) on page 1.
    const QPoint link = tab.at(1, QPointF(100, 182));
    QTest::mouseClick(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, link);
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = tab.viewer->findChild<QMessageBox*>(QStringLiteral("urlConfirmation"))));
    QCOMPARE(box->windowTitle(), QStringLiteral("打开网页链接？"));
    QVERIFY(box->text().contains(QStringLiteral("https://example.com/docs")));
    QAbstractButton* cancel = box->defaultButton();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QCOMPARE(box->buttons().size(), 2);
    cancel->click();
    QCOMPARE(opened.count(), 0);
    QCOMPARE(tab.viewer->verticalScrollBar()->value(), scrolled);
    QCOMPARE(tab.viewer->currentPageNumber(), 1);
    QTRY_VERIFY(!tab.viewer->findChild<QMessageBox*>(QStringLiteral("urlConfirmation")));

    // A drag across the link selects its text and follows nothing.
    // Its text, "Visit the docs", runs from x = 72 on the baseline at y = 187.
    const QPoint end = tab.at(1, QPointF(140, 183));
    QTest::mousePress(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, tab.at(1, QPointF(73, 183)));
    QMouseEvent move(QEvent::MouseMove, end, tab.viewer->viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab.viewer->viewport(), &move);
    QTest::mouseRelease(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    QVERIFY(tab.viewer->selectedText().startsWith(QStringLiteral("Visit the")));
    QTest::qWait(0);
    QVERIFY(!tab.viewer->findChild<QMessageBox*>(QStringLiteral("urlConfirmation")));
}

void TestReader::selectionAcrossAPageBreak() {
    Tab tab(bookAt(fixture("sample.pdf")));
    tab.waitForText(1);
    tab.waitForText(2);
    const auto first = tab.viewer->document()->pageText(1).result();
    const auto second = tab.viewer->document()->pageText(2).result();
    // From "ABC" on page 1 (a line that is no link) to the end of "中文" on page 2: a whole page
    // in view, that line near the top.
    const int world = static_cast<int>(first->text().lastIndexOf(QStringLiteral("ABC")));
    tab.viewer->setZoom(0.1, QPointF(0, 0));
    QScrollBar* bar = tab.viewer->verticalScrollBar();
    bar->setValue(bar->value() + qRound(tab.viewer->pageRectInView(1).top() + first->charBox(world).top() * tab.viewer->zoom()) - 20);
    tab.viewer->viewport()->repaint();
    QTest::qWait(0);
    const QPoint from = tab.at(1, first->charBox(world).center());
    QVERIFY(tab.viewer->viewport()->rect().contains(from));
    const QPoint to = tab.at(2, second->charBox(1).center());
    QVERIFY(tab.viewer->viewport()->rect().contains(to));
    QTest::mousePress(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), tab.viewer->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab.viewer->viewport(), &move);
    QTest::mouseRelease(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, to);

    const QList<PageTextRanges>& ranges = tab.screen->markers().selectedTextRanges;
    QCOMPARE(ranges.size(), 2);
    QCOMPARE(ranges[0].pageNumber, 1);
    QCOMPARE(ranges[0].ranges, (QList<TextRange>{{world, static_cast<int>(first->text().size())}}));
    QVERIFY(ranges[0].firstRangeBounds.has_value());
    QCOMPARE(ranges[1].pageNumber, 2);
    QCOMPARE(ranges[1].ranges, (QList<TextRange>{{0, 2}}));
    QCOMPARE(tab.viewer->selectedText(), first->text().mid(world) + QStringLiteral("\n中文"));
    // Ctrl+C copies it.
    QTest::keyClick(tab.viewer, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), tab.viewer->selectedText());
}

void TestReader::selectionToolbar() {
    // A book of its own, so that the marks made here meet no other test's notes.
    Tab tab(std::make_shared<Book>(QStringLiteral("a0000000000000000000000000000001"), QStringLiteral("t"),
                                   fixture("sample.pdf"), QString()));
    tab.waitForText(1);
    MarkerViewModel& markers = tab.screen->markers();
    QTRY_VERIFY(markers.archive());
    const auto text = tab.viewer->document()->pageText(1).result();
    const int abc = static_cast<int>(text->text().lastIndexOf(QStringLiteral("ABC")));
    auto* toolbar = tab.viewer->viewport()->findChild<CustomTextSelectionControls*>();
    QVERIFY(toolbar && !toolbar->isVisible());
    QScrollBar* bar = tab.viewer->verticalScrollBar();
    // The word well inside the view, with room above it for the card.
    bar->setValue(bar->value() + tab.at(1, text->charBox(abc).center()).y() - 300);
    // Dragged over, not double-clicked: a double click on a word already marked opens its comment.
    const auto selectWord = [&] {
        const QPoint from = tab.at(1, QPointF(text->charBox(abc).left() + 0.5, text->charBox(abc).center().y()));
        const QPoint to = tab.at(1, QPointF(text->charBox(abc + 2).right() - 0.5, text->charBox(abc + 2).center().y()));
        QTest::mousePress(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(tab.viewer->viewport(), (from + to) / 2);
        QTest::mouseMove(tab.viewer->viewport(), to);
        QTest::mouseRelease(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        QTRY_VERIFY(toolbar->isVisible());
        QVERIFY(!tab.viewer->selectedText().isEmpty());
    };
    const auto card = [&] {
        const int s = CustomTextSelectionControls::shadow;
        return QRectF(toolbar->geometry()).adjusted(s, s, -s, -s);
    };

    // Ctrl+H highlights the selection with the current settings.
    selectWord();
    QTest::keyClick(tab.viewer, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(markers.archive()->markers.value(1).size(), 1);
    QCOMPARE(markers.archive()->markers.value(1).first()->tool->type(), MarkerType::highlight);
    QVERIFY(tab.viewer->selection().isEmpty());
    QTest::keyClick(tab.viewer, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(markers.archive()->markers.value(1).size(), 0);

    selectWord();
    const QRectF word = tab.viewer->selectionRectsInView().value(0);
    QVERIFY(card().bottom() <= word.top() - 7);  // above the word, clear of it
    QVERIFY(qAbs(card().center().x() - word.center().x()) < 1.5);
    // It follows the selection while the view scrolls.
    const int top = toolbar->y();
    bar->setValue(bar->value() + 40);
    QTRY_COMPARE(toolbar->y(), top - 40);

    QTest::mouseClick(toolbar->button(QStringLiteral("高亮")), Qt::LeftButton);
    QVERIFY(!toolbar->isVisible());
    QCOMPARE(markers.archive()->markers.value(1).size(), 1);
    const MarkerPtr made = markers.archive()->markers.value(1).first();
    QCOMPARE(made->tool->type(), MarkerType::highlight);
    QCOMPARE(made->textRanges->ranges, (QList<TextRange>{{abc, abc + 3}}));
    QVERIFY(tab.viewer->selection().isEmpty());  // gone, so that the new highlight shows its own colour

    selectWord();
    QTest::mouseClick(toolbar->button(QStringLiteral("删除线")), Qt::LeftButton);
    QCOMPARE(markers.archive()->markers.value(1).last()->tool->type(), MarkerType::strikethrough);

    selectWord();
    QApplication::clipboard()->clear();
    QTest::mouseClick(toolbar->button(QStringLiteral("复制")), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ABC"));
    QVERIFY(!toolbar->isVisible());

    selectWord();
    test::CaptureStdout console;
    QTest::mouseClick(toolbar->button(QStringLiteral("翻译")), Qt::LeftButton);
    QCOMPARE(translation::TranslatorController::_instance().textController.text(), QStringLiteral("ABC"));
    QVERIFY(QString::fromUtf8(console.text()).contains(QStringLiteral("ABC")));
    QVERIFY(!toolbar->isVisible());

    // "问AI": the assistant opens on the right with the selection quoted.
    selectWord();
    QTest::mouseClick(toolbar->button(QStringLiteral("问AI")), Qt::LeftButton);
    QVERIFY(!toolbar->isVisible());
    QCOMPARE(tab.screen->side().rightPanel(), RightPanel::aiChat);
    QVERIFY(tab.screen->side().isRightOpen());
    AiChatView* chat = nullptr;
    QTRY_VERIFY((chat = tab.screen->findChild<AiChatView*>()));
    QCOMPARE(chat->scopeBox()->currentIndex(), static_cast<int>(AiChatView::ScopeChoice::selection));
    QVERIFY(chat->findChild<QLabel*>(QStringLiteral("quotedSelection"))->text().contains(QStringLiteral("ABC")));

    // A click elsewhere ends the selection; the card stays away.
    QTest::mouseClick(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(tab.viewer->selection().isEmpty());
    QVERIFY(!toolbar->isVisible());
}

void TestReader::markerMenuRemovesThatMarker() {
    Tab tab(std::make_shared<Book>(QStringLiteral("a0000000000000000000000000000002"), QStringLiteral("m"),
                                   fixture("sample.pdf"), QString()));
    MarkerViewModel& markers = tab.screen->markers();
    QTRY_VERIFY(markers.archive());
    // Two markers with the same box, as read from a notes file.
    const auto make = [] {
        StrokePaint paint;
        paint.color = 0xB3FFEB3B;
        return std::make_shared<Marker>(LocalDateTime::now(), paint, 1, QList<QPointF>{{100, 720}, {300, 700}},
                                        std::make_shared<HighlightMarkerTool>());
    };
    const MarkerPtr below = make();
    const MarkerPtr above = make();
    markers.addMarker(below);
    markers.addMarker(above);
    const QPoint inside = tab.at(1, tab.viewer->document()->geometry(1).pdfToPage(QPointF(200, 710)));

    QSignalSpy changed(&markers, &MarkerViewModel::changed);
    test::CaptureStdout console;
    QTest::mouseClick(tab.viewer->viewport(), Qt::RightButton, Qt::NoModifier, inside);
    QMenu* menu = tab.viewer->viewport()->findChild<QMenu*>(QStringLiteral("markerMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("添加评论"));
    QCOMPARE(menu->actions().last()->text(), QStringLiteral("删除注释"));
    menu->actions().last()->trigger();
    menu->close();  // as choosing an entry does
    QTRY_VERIFY(!tab.viewer->viewport()->findChild<QMenu*>(QStringLiteral("markerMenu")));
    const QString printed = QString::fromUtf8(console.text());
    for (const char* line : {"右键点击位置: (", "Calculating menu position", "Menu position: (", "Delete marker tapped"})
        QVERIFY2(printed.contains(QString::fromUtf8(line)), line);
    // Exactly the marker on top goes; its twin stays. Listeners hear once more on the next turn.
    QCOMPARE(markers.archive()->markers.value(1), QList<MarkerPtr>{below});
    QTRY_COMPARE(changed.count(), 2);

    // Undo and redo from the keyboard of the tab that has the focus.
    tab.screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.screen.get()));
    tab.viewer->setFocus();
    QTest::keyClick(tab.viewer, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(markers.archive()->markers.value(1), (QList<MarkerPtr>{below, above}));  // the same object back
    QTest::keyClick(tab.viewer, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(markers.archive()->markers.value(1), QList<MarkerPtr>{below});
    QTest::keyClick(tab.viewer, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(tab.viewer, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(markers.archive()->markers.value(1), QList<MarkerPtr>{below});

    // A right click beside the markers opens nothing.
    QTest::mouseClick(tab.viewer->viewport(), Qt::RightButton, Qt::NoModifier, tab.at(1, QPointF(20, 20)));
    QVERIFY(!tab.viewer->viewport()->findChild<QMenu*>(QStringLiteral("markerMenu")));
}

void TestReader::aMarkupTakesAComment() {
    Tab tab(std::make_shared<Book>(QStringLiteral("a0000000000000000000000000000003"), QStringLiteral("m"),
                                   fixture("sample.pdf"), QString()));
    MarkerViewModel& markers = tab.screen->markers();
    QTRY_VERIFY(markers.archive());
    StrokePaint paint;
    paint.color = 0xB3FFEB3B;
    const auto marker = std::make_shared<Marker>(LocalDateTime::now(), paint, 1, QList<QPointF>{{100, 720}, {300, 700}},
                                                 std::make_shared<HighlightMarkerTool>());
    markers.addMarker(marker);
    const QPoint inside = tab.at(1, tab.viewer->document()->geometry(1).pdfToPage(QPointF(200, 710)));
    const auto openEditor = [&] {
        CommentEditor* editor = nullptr;
        (void)QTest::qWaitFor([&] {
            for (CommentEditor* each : tab.viewer->viewport()->findChildren<CommentEditor*>())
                if (each->isVisible()) editor = each;
            return editor != nullptr;
        });
        return editor;
    };

    // From the marker's menu: written, then kept with Ctrl+Enter.
    QTest::mouseClick(tab.viewer->viewport(), Qt::RightButton, Qt::NoModifier, inside);
    QMenu* menu = tab.viewer->viewport()->findChild<QMenu*>(QStringLiteral("markerMenu"));
    QVERIFY(menu);
    menu->findChild<QAction*>(QStringLiteral("commentMarker"))->trigger();
    menu->close();
    CommentEditor* editor = openEditor();
    QVERIFY(editor);
    editor->field()->insertPlainText(QStringLiteral("重要的定义"));
    QTest::keyClick(editor->field(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(marker->comment, QStringLiteral("重要的定义"));
    // A note mark at the markup's end, in its colour.
    const QList<QRectF> boxes = markerRectsInDisplay(*marker, tab.viewer->document()->geometry(1), tab.viewer->pageRectInView(1));
    const QRectF markRect = MarkerOverlayBuilder::noteMarkRect(boxes, tab.viewer->zoom());
    const QPointF mark(markRect.center().x(), markRect.top() + markRect.height() * 0.2);  // above its lines
    QTRY_VERIFY([&] {
        const QImage shot = tab.viewer->viewport()->grab().toImage();
        const QColor seen = shot.pixelColor((mark * shot.devicePixelRatio()).toPoint());
        return seen.red() > 200 && seen.green() > 200 && seen.blue() < 120;
    }());
    // One undo step.
    markers.undo();
    QVERIFY(marker->comment.isEmpty());
    markers.redo();
    QCOMPARE(marker->comment, QStringLiteral("重要的定义"));

    // A double click opens it too; Esc leaves the comment as it was.
    QTest::mouseDClick(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    editor = openEditor();
    QVERIFY(editor);
    QCOMPARE(editor->field()->toPlainText(), QStringLiteral("重要的定义"));
    editor->field()->selectAll();
    editor->field()->insertPlainText(QStringLiteral("别的"));
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    QCOMPARE(marker->comment, QStringLiteral("重要的定义"));
    QTRY_VERIFY(!editor->isVisible() || editor->isHidden());
    // Emptied and kept: the comment goes.
    QTest::mouseDClick(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    editor = openEditor();
    QVERIFY(editor);
    editor->field()->clear();
    editor->accept();
    QVERIFY(marker->comment.isEmpty());
}

void TestReader::damagedFileShowsTheError() {
    Tab tab(bookAt(fixture("broken.pdf")), false);
    QTRY_VERIFY_WITH_TIMEOUT(!tab.viewer->errorText().isEmpty(), 20000);
    QVERIFY(!tab.viewer->isReady());
    QCOMPARE(tab.viewer->errorText(), pdf::openErrorMessage(pdf::OpenError::damaged));
    // The rest of the tab is there.
    QVERIFY(tab.screen->findChild<QWidget*>(QStringLiteral("topBar")));
    tab.screen->reader().goToNextPage();  // nothing to go to, and no failure
}

void TestReader::passwordIsAskedAgainUntilRightOrCancelled() {
    auto answer = [](CustomPdfViewer* viewer, const QString& password) -> QString {
        QInputDialog* prompt = nullptr;
        if (!QTest::qWaitFor([&] { return (prompt = viewer->findChild<QInputDialog*>(QStringLiteral("passwordPrompt"))); }, 20000))
            return QStringLiteral("no prompt");
        const QString asked = prompt->labelText();
        if (password.isNull()) {
            prompt->reject();
        } else {
            prompt->setTextValue(password);
            prompt->accept();
        }
        QTest::qWait(0);
        return asked;
    };
    {
        Tab tab(bookAt(fixture("protected.pdf")), false);
        QVERIFY(answer(tab.viewer, QStringLiteral("guess")).contains(QStringLiteral("请输入密码")));
        QVERIFY(answer(tab.viewer, QStringLiteral("secret")).contains(QStringLiteral("密码错误")));  // asked again
        QTRY_VERIFY_WITH_TIMEOUT(tab.viewer->isReady(), 20000);
        QCOMPARE(tab.viewer->document()->pageCount(), 1);
    }
    {
        Tab tab(bookAt(fixture("protected.pdf")), false);
        answer(tab.viewer, QString());  // cancelled
        QTRY_VERIFY(!tab.viewer->errorText().isEmpty());
        QVERIFY(!tab.viewer->isReady());
        // The error offers to try again, which asks again.
        auto* retry = tab.viewer->findChild<QPushButton*>(QStringLiteral("retryOpening"));
        QVERIFY(retry && retry->isVisible());
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(answer(tab.viewer, QStringLiteral("secret")).contains(QStringLiteral("请输入密码")));
        QTRY_VERIFY_WITH_TIMEOUT(tab.viewer->isReady(), 20000);
        QVERIFY(!retry->isVisible());
    }
}

void TestReader::closingWhilePagesRender() {
    auto tab = std::make_unique<Tab>(bookAt(_dir.filePath(QStringLiteral("twenty.pdf")), 5));
    tab->viewer->setZoom(6, QPointF(100, 100));
    tab->viewer->viewport()->repaint();
    QTest::qWait(0);  // renders are queued now
    const std::weak_ptr<pdf::PdfDocument> document = tab->viewer->document();
    tab.reset();
    // The tab let its document go (the searcher, controller and view held it), and it closed.
    QVERIFY(document.expired());
    pdf::PdfDocument::waitForClosed();
}

// A page far wider than one image may be is drawn (a smaller whole and tiles); a page MuPDF
// cannot draw says so in words, where a blank page would seem to be still coming.
void TestReader::pagesOfEveryShapeAreShownOrSaySo() {
    using pagora::test::PdfBuilder;
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int letter = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 612 792] >>");
    const int red = pdf.add(PdfBuilder::stream("1 0 0 rg 0 0 14400 72 re f"));
    const int banner = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 14400 72] /Contents " +
                               PdfBuilder::ref(red) + " >>");
    // A branch of the tree that holds itself: the page MuPDF looks for in it cannot be found, and
    // the pages stop one short of the count.
    const int loop = pdf.reserve();
    pdf.set(loop, "<< /Type /Pages /Parent " + PdfBuilder::ref(tree) + " /Count 1 /Kids [" + PdfBuilder::ref(loop) + "] >>");
    pdf.set(tree, "<< /Type /Pages /Count 4 /Kids [" + PdfBuilder::ref(letter) + " " + PdfBuilder::ref(loop) + " " +
                      PdfBuilder::ref(banner) + " " + PdfBuilder::ref(letter) + "] >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " >>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shapes.pdf"));
    QVERIFY(pagora::test::writeFile(path, pdf.build(catalog)));
    Tab tab(bookAt(path));
    QCOMPARE(tab.viewer->document()->pageCount(), 3);
    // 21,600 pixels wide at this zoom.
    tab.viewer->setZoom(1.5, QPointF());
    auto shotOf = [&](int page) {
        const QImage shot = tab.viewer->viewport()->grab().toImage();
        const QRect seen = tab.viewer->pageRectInView(page).toAlignedRect().intersected(tab.viewer->viewport()->rect());
        return shot.copy(QRect(seen.topLeft() * shot.devicePixelRatio(), seen.size() * shot.devicePixelRatio()));
    };
    tab.viewer->goToPage(3, false);
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        const QImage page = shotOf(3);
        const QColor middle = page.pixelColor(page.width() / 2, page.height() / 2);
        return middle.red() > 200 && middle.green() < 60;
    }(), 10000);
    tab.viewer->goToPage(2, false);
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        const QImage page = shotOf(2).convertToFormat(QImage::Format_Grayscale8);
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) ink += page.constScanLine(y)[x] < 200;
        return ink > 20;
    }(), 10000);
}

// The top bar's button and Ctrl+Shift+S write a copy beside the book with the tab's annotations,
// unsaved ones included; the book's own path is refused.
void TestReader::exportWritesAnAnnotatedCopy() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), path));
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    Tab tab(bookAt(path));
    QTRY_VERIFY(tab.screen->markers().archive());
    StrokePaint ink;
    ink.style = PaintingStyle::stroke;
    ink.strokeWidth = 3;
    tab.screen->markers().addStroke(std::make_shared<Stroke>(QList<QPointF>{{60, 60}, {200, 120}}, 1, ink,
                                                             std::make_shared<Shape>(ShapeType::arrow)), 1);

    QStringList proposed;
    QString answer = dir.filePath(QStringLiteral("copy.pdf"));
    ReaderScreeninner::chooseExportPath = [&](QWidget*, const QString& offered) {
        proposed << offered;
        return answer;
    };
    ReaderScreeninner* inner = tab.screen->inner();
    QSignalSpy finished(inner, &ReaderScreeninner::exportFinished);
    tab.screen->findChild<BarButton*>(QStringLiteral("exportAnnotated"))->click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(proposed, QStringList{dir.filePath(QStringLiteral("b（注释）.pdf"))});  // the book's name, beside it
    QCOMPARE(finished.last().at(0).toBool(), true);
    QFile copy(answer);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    const QByteArray bytes = copy.readAll();
    QVERIFY(bytes.startsWith(before));
    QVERIFY(bytes.contains("/Subtype/Line") && bytes.contains("/OpenArrow"));

    answer = dir.filePath(QStringLiteral("again.pdf"));
    tab.viewer->setFocus();
    QTest::keyClick(tab.viewer, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
    QVERIFY(finished.last().at(0).toBool());
    QVERIFY(QFile::exists(answer));

    answer = path;  // the book itself
    tab.screen->findChild<BarButton*>(QStringLiteral("exportAnnotated"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 20000);
    QVERIFY(!finished.last().at(0).toBool());
    QVERIFY(finished.last().at(1).toString().contains(QStringLiteral("原文件")));
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = inner->findChild<QMessageBox*>()));
    box->accept();
    QVERIFY(original.seek(0));
    QCOMPARE(original.readAll(), before);

    // Nothing chosen: nothing written, nothing said; the next export goes ahead.
    answer.clear();
    tab.screen->findChild<BarButton*>(QStringLiteral("exportAnnotated"))->click();
    QCOMPARE(finished.count(), 3);
    answer = dir.filePath(QStringLiteral("last.pdf"));
    tab.screen->findChild<BarButton*>(QStringLiteral("exportAnnotated"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 4, 20000);
    QVERIFY(QFile::exists(answer));
    ReaderScreeninner::chooseExportPath = nullptr;
}

// Notes that cannot be read whole: what can be read is shown, the tab says where the file as it
// was is kept, and an exported copy holds what was read and says what it lacks.
void TestReader::damagedNotesAreToldAndTheExportSaysWhatItLacks() {
    // The tabs of the tests before save their notes as they close, to the same notes file when
    // they had the same book: those saves land before the damaged file is put there.
    ArchiveRepository::waitForSaves();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), path));
    const BookPtr book = bookAt(path);
    StrokePaint ink;
    ink.style = PaintingStyle::stroke;
    ink.strokeWidth = 2.0;
    const QByteArray good = Stroke({{10, 10}, {50, 50}}, 1, ink, std::make_shared<Pen>()).toJson().dump().c_str();
    const QString notes = ArchiveRepository().notesPath(*book);
    QVERIFY(QDir().mkpath(QFileInfo(notes).absolutePath()));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"dateCreated":"2024-01-01T08:00:00.000","markers":{},"strokes":{"1":[)" + good + R"(,{"bad":1}]}})");
    file.close();

    Tab tab(book);
    QTRY_VERIFY(tab.screen->markers().archive());
    QCOMPARE(tab.screen->markers().archive()->strokes.value(1).size(), 1);
    QFrame* banner = nullptr;
    QTRY_VERIFY((banner = tab.screen->findChild<QFrame*>(QStringLiteral("notesDamage"))));
    const QLabel* said = banner->findChild<QLabel*>();
    QVERIFY(said->text().contains(notes + QStringLiteral(".bad-")));
    QVERIFY(banner->isVisible());

    const QString answer = dir.filePath(QStringLiteral("copy.pdf"));
    ReaderScreeninner::chooseExportPath = [&](QWidget*, const QString&) { return answer; };
    QSignalSpy finished(tab.screen->inner(), &ReaderScreeninner::exportFinished);
    tab.screen->findChild<BarButton*>(QStringLiteral("exportAnnotated"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY(finished.last().at(0).toBool());
    QCOMPARE(finished.last().at(1).toString(), QStringLiteral("已导出：copy.pdf\n") +
                                                   ArchiveRepository::omissionNotice(ArchiveRepository::readNotes(notes)));
    QVERIFY(finished.last().at(1).toString().contains(QStringLiteral("1 处无法读取")));
    QVERIFY(QFile::exists(answer));
    ReaderScreeninner::chooseExportPath = nullptr;
}

// The bar over damaged notes offers to keep what was read or to take the original back; taken
// back, the file is in place again and told again; kept, the notes file holds what was read and
// the next opening says nothing.
void TestReader::theDamagedNotesBarKeepsOrTakesBack() {
    ArchiveRepository::waitForSaves();  // the tabs before may share this book's notes file
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), path));
    const BookPtr book = bookAt(path);
    auto archive = Archive::empty();
    for (int page = 1; page <= 3; ++page)
        archive->strokes.append(1, std::make_shared<Stroke>(QList<QPointF>{{10.0 * page, 10}, {50, 50}}, 1, StrokePaint(),
                                                            std::make_shared<Pen>()));
    const QByteArray whole = archive->toJsonText();
    const QByteArray original = whole.left(whole.lastIndexOf("\"points\""));  // the third stroke cut in two
    const QString notes = ArchiveRepository().notesPath(*book);
    QVERIFY(QDir().mkpath(QFileInfo(notes).absolutePath()));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(original);
    file.close();
    const auto onDisk = [&notes] {
        QFile read(notes);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };

    auto tab = std::make_unique<Tab>(book);
    QFrame* banner = nullptr;
    QTRY_VERIFY((banner = tab->screen->findChild<QFrame*>(QStringLiteral("notesDamage"))));
    QCOMPARE(tab->screen->markers().archive()->strokes.value(1).size(), 2);
    QVERIFY(banner->findChild<QLabel*>()->text().contains(QStringLiteral("读出了 2 条记录")));
    QVERIFY(banner->findChild<QLabel*>()->text().contains(notes + QStringLiteral(".bad-")));
    auto* keep = banner->findChild<QPushButton*>(QStringLiteral("keepRecoveredNotes"));
    auto* back = banner->findChild<QPushButton*>(QStringLiteral("takeBackNotes"));
    QVERIFY(keep && back);
    QCOMPARE(keep->text(), QStringLiteral("保留恢复的内容"));
    QCOMPARE(back->text(), QStringLiteral("恢复原文件"));

    QTest::mouseClick(back, Qt::LeftButton);
    QPointer<QFrame> old(banner);
    QTRY_VERIFY(!old && (banner = tab->screen->findChild<QFrame*>(QStringLiteral("notesDamage"))));
    QCOMPARE(onDisk(), original);

    QTest::mouseClick(banner->findChild<QPushButton*>(QStringLiteral("keepRecoveredNotes")), Qt::LeftButton);
    QTRY_VERIFY(!tab->screen->findChild<QFrame*>(QStringLiteral("notesDamage")));
    ArchiveRepository::waitForSaves();
    const ArchiveRepository::LoadResult kept = ArchiveRepository::readNotes(notes);
    QVERIFY(!kept.damaged());
    QCOMPARE(kept.archive->strokes.value(1).size(), 2);

    tab.reset();
    ArchiveRepository::waitForSaves();
    const QByteArray settled = onDisk();
    tab = std::make_unique<Tab>(book);
    QTRY_VERIFY(tab->screen->markers().archive());
    QCoreApplication::processEvents();  // the bar would come by a queued signal
    QVERIFY(!tab->screen->findChild<QFrame*>(QStringLiteral("notesDamage")));
    tab.reset();
    ArchiveRepository::waitForSaves();
    QCOMPARE(onDisk(), settled);
}

// With the hand taken up, a drag that starts on text moves the pages and selects nothing; put
// down, the same drag selects.
void TestReader::theHandMovesThePagesOverText() {
    Tab tab(bookAt(fixture("sample.pdf")));
    tab.waitForText(1);
    const auto text = tab.viewer->document()->pageText(1).result();
    const int abc = static_cast<int>(text->text().lastIndexOf(QStringLiteral("ABC")));
    tab.viewer->setZoom(2.0, QPointF(0, 0));
    QScrollBar* bar = tab.viewer->verticalScrollBar();
    bar->setValue(qRound(tab.viewer->pageRectInView(1).top() + text->charBox(abc).top() * 2.0) + bar->value() - 200);
    tab.viewer->viewport()->repaint();
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), tab.viewer->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tab.viewer->viewport(), &move);
        QTest::mouseRelease(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    };
    const QPoint from = tab.at(1, text->charBox(abc).center());
    QVERIFY(tab.viewer->viewport()->rect().contains(from));

    tab.screen->drawing().setHandMode(true);
    QCOMPARE(tab.viewer->viewport()->cursor().shape(), Qt::OpenHandCursor);
    const int before = bar->value();
    drag(from, from - QPoint(0, 60));
    QCOMPARE(bar->value(), before + 60);
    QVERIFY(tab.viewer->selection().isEmpty());

    tab.screen->drawing().setHandMode(false);
    const QPoint again = tab.at(1, text->charBox(abc).center());
    drag(again, tab.at(1, text->charBox(abc + 2).center()));
    QCOMPARE(bar->value(), before + 60);
    QVERIFY(!tab.viewer->selection().isEmpty());
}

// A scanned page, recognised, read as any book: the search finds its words, and a word double
// clicked where the picture shows it is selected and goes to translation.
void TestReader::aRecognisedScanIsSearchedSelectedAndTranslated() {
    if (!pdf::tools::ocrLanguages().contains(QStringLiteral("eng"))) QSKIP("Tesseract's English data is not installed");
    const QString scan = _dir.filePath(QStringLiteral("scan.pdf"));
    const QString recognised = _dir.filePath(QStringLiteral("recognised.pdf"));
    QVERIFY(pagora::test::writeFile(scan, pagora::test::scannedPages()));
    pdf::tools::OcrOptions options;
    options.languages = QStringLiteral("eng");
    QVERIFY(pdf::tools::ocr({scan, {}, {}}, recognised, options).ok());

    Tab tab(bookAt(recognised));
    ReaderViewModel& reader = tab.screen->reader();
    reader.toggleSearch(QStringLiteral("liquor jugs"));
    pdf::PdfTextSearcher& searcher = reader.textSearcher();
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("liquor jugs") && !searcher.isSearching(), 10000);
    QCOMPARE(searcher.matches().size(), 1);
    reader.toggleSearch(QString());

    // The middle of "brown" on the typed page: 16 pt Helvetica from x = 72 on the second line
    // (baseline 670), after "The quick " (4.613 em); "brown" is 2.723 em wide.
    tab.waitForText(1);
    const qreal x = 72 + 16 * (4.613 + 2.723 / 2);
    QTest::mouseDClick(tab.viewer->viewport(), Qt::LeftButton, Qt::NoModifier, tab.at(1, QPointF(x, 792 - 670 - 5)));
    QCOMPARE(tab.viewer->selectedText().trimmed(), QStringLiteral("brown"));
    auto* card = tab.viewer->viewport()->findChild<CustomTextSelectionControls*>();
    QTRY_VERIFY(card && card->isVisible());
    test::CaptureStdout console;
    QTest::mouseClick(card->button(QStringLiteral("翻译")), Qt::LeftButton);
    QCOMPARE(translation::TranslatorController::_instance().textController.text().trimmed(), QStringLiteral("brown"));
}

// ---- reading beside panels, search keys, page totals, dropped files ----------------------------

namespace {

// Two wide pages (1800 x 600): "Left side" at the first's left, "needle" near the second's right edge.
QByteArray widePages() {
    using pagora::test::PdfBuilder;
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int resources = pagora::test::helveticaResources(pdf);
    const int first = pdf.add(pagora::test::textPage(pdf, tree, resources, "Left side", 1800, 600));
    const int content = pdf.add(PdfBuilder::stream("BT /F1 12 Tf 1650 300 Td (needle) Tj ET"));
    const int second = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 1800 600] /Resources " +
                               PdfBuilder::ref(resources) + " /Contents " + PdfBuilder::ref(content) + " >>");
    pdf.set(tree, "<< /Type /Pages /Count 2 /Kids [" + PdfBuilder::ref(first) + " " + PdfBuilder::ref(second) + "] >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " >>");
    return pdf.build(catalog);
}

}  // namespace

void TestReader::pagesStayReachableWhenTheViewNarrows_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fitted");
    for (const char* change : {"left panel", "right panel", "split", "narrower tab"}) {
        QTest::addRow("%s, at the width", change) << QString::fromLatin1(change) << true;
        QTest::addRow("%s, own zoom", change) << QString::fromLatin1(change) << false;
    }
}

void TestReader::pagesStayReachableWhenTheViewNarrows() {
    QFETCH(QString, change);
    QFETCH(bool, fitted);
    Tab tab(bookAt(_dir.filePath(QStringLiteral("twenty.pdf")), 3));
    CustomPdfViewer* viewer = tab.viewer;
    QTRY_COMPARE(viewer->currentPageNumber().value_or(0), 3);
    QScrollBar* across = viewer->horizontalScrollBar();
    // The pages at the view's width, or a little narrower (a zoom of the reader's own).
    if (fitted) viewer->fitWidth();
    else viewer->setZoomKeepingTop(viewer->widthZoom() * 0.9);
    QVERIFY(!across->isVisible());
    const qreal zoom = viewer->zoom();
    const int wide = viewer->viewport()->width();
    ReaderScreen& screen = *tab.screen;
    if (change == QLatin1String("left panel")) screen.side().toggleOutline(LeftPanel::outline);
    else if (change == QLatin1String("right panel")) screen.side().toggleROutline(RightPanel::aiChat);
    else if (change == QLatin1String("split")) screen.reader().toggleSplitViewMode();
    else screen.resize(700, 700);
    QTRY_VERIFY(viewer->viewport()->width() < wide - 100);
    const auto shownWidth = [viewer] { return viewer->zoom() * viewer->documentWidth(); };
    if (fitted) {
        // Still as wide as the view, which has nothing to scroll sideways.
        QTRY_VERIFY(std::abs(shownWidth() - viewer->viewport()->width()) <= 1.0);
        QVERIFY(!across->isVisible());
    } else {
        // The zoom kept, and a bar to reach the pages' right side.
        QCOMPARE(viewer->zoom(), zoom);
        QTRY_VERIFY(across->isVisible());
        QCOMPARE(across->maximum(), qCeil(shownWidth() - 1e-6) - viewer->viewport()->width());
        across->setValue(across->maximum());
        const QRectF page = viewer->pageRectInView(3);
        QVERIFY(page.right() <= viewer->viewport()->width() + 0.5);
    }
    QCOMPARE(viewer->currentPageNumber().value_or(0), 3);
}

void TestReader::searchKeysStepFromThePageInView() {
    Tab tab(bookAt(_dir.filePath(QStringLiteral("twenty.pdf"))));
    ReaderViewModel& reader = tab.screen->reader();
    pdf::PdfTextSearcher& searcher = reader.textSearcher();
    reader.toggleSearch(QStringLiteral("fox"));  // one on every page
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("fox") && !searcher.isSearching(), 10000);
    QCOMPARE(searcher.matches().size(), 20);
    const auto go = [&tab](int page) {
        tab.viewer->goToPage(page, false);
        QTRY_COMPARE(tab.viewer->currentPageNumber().value_or(0), page);
    };
    const auto press = [&tab](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(tab.screen->inner(), Qt::Key_F3, modifiers);
    };
    // The first F3 after the search: the match on the page in view, not the first one.
    go(10);
    press();
    QCOMPARE(searcher.currentIndex(), 9);
    QTRY_COMPARE(tab.viewer->currentPageNumber().value_or(0), 10);
    // Then match by match, pressed faster than the view moves.
    press();
    press();
    QCOMPARE(searcher.currentIndex(), 11);
    QTRY_COMPARE(tab.viewer->currentPageNumber().value_or(0), 12);
    // The reader moves on: Shift+F3 goes to the last match before the page in view, F3 to the first at it.
    go(16);
    press(Qt::ShiftModifier);
    QCOMPARE(searcher.currentIndex(), 14);
    QTRY_COMPARE(tab.viewer->currentPageNumber().value_or(0), 15);
    press(Qt::ShiftModifier);
    QCOMPARE(searcher.currentIndex(), 13);
    go(3);
    press();
    QCOMPARE(searcher.currentIndex(), 2);
    // Before the first match, Shift+F3 has nowhere to go.
    go(1);
    press(Qt::ShiftModifier);
    QCOMPARE(searcher.currentIndex(), 2);
}

void TestReader::aMatchOffToTheSideIsBroughtIntoView() {
    const QString path = _dir.filePath(QStringLiteral("wide.pdf"));
    QVERIFY(pagora::test::writeFile(path, widePages()));
    Tab tab(bookAt(path, 1));
    CustomPdfViewer* viewer = tab.viewer;
    viewer->setZoomKeepingTop(1.0);  // pages far wider than the view
    QScrollBar* across = viewer->horizontalScrollBar();
    across->setValue(0);  // at the pages' left side
    pdf::PdfTextSearcher& searcher = tab.screen->reader().textSearcher();
    tab.screen->reader().toggleSearch(QStringLiteral("needle"));
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("needle") && !searcher.isSearching(), 10000);
    QCOMPARE(searcher.matches().size(), 1);
    QTest::keyClick(tab.screen->inner(), Qt::Key_F3);
    QTRY_COMPARE(viewer->currentPageNumber().value_or(0), 2);
    const auto text = viewer->document()->pageText(2);
    QTRY_VERIFY(text.isFinished());
    const pdf::PdfTextMatch& match = searcher.matches().first();
    const QRectF box = *text.result()->boundsOf(match.start, match.end);
    // The whole match in sight, sideways too.
    const auto inSight = [viewer, box] {
        return QRectF(viewer->viewport()->rect()).contains(viewer->pageTransform(2).mapRect(box));
    };
    QTRY_VERIFY(inSight());
    QVERIFY(across->value() > 0);
}

void TestReader::thePageNumberShowsTheBookLength() {
    Tab tab(bookAt(_dir.filePath(QStringLiteral("twenty.pdf")), 7));
    CustomPdfViewer* viewer = tab.viewer;
    QTRY_COMPARE(viewer->thumbLabel(), QStringLiteral("7 / 20"));
    // Asked for a page, the field over the thumb says how many there are.
    viewer->askPageNumber();
    auto* field = viewer->findChild<PageNumberField*>();
    QVERIFY(field && field->isVisible());
    QCOMPARE(field->text(), QStringLiteral("7"));
    QCOMPARE(field->totalText(), QStringLiteral("/ 20"));
    QVERIFY(field->width() >= field->widthFor(2));
    QTest::keyClicks(field, QStringLiteral("15"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(viewer->thumbLabel(), QStringLiteral("15 / 20"));
}

void TestReader::droppedFilesOpenInTabsOrBesideTheBook() {
    Tab tab(bookAt(fixture("sample.pdf")));
    ReaderScreen* screen = tab.screen.get();
    QSignalSpy asked(screen, &ReaderScreen::openRequested);
    const QString other = _dir.filePath(QStringLiteral("twenty.pdf"));
    const QString notes = _dir.filePath(QStringLiteral("notes.md"));
    QVERIFY(pagora::test::writeFile(notes, "# Notes\n"));
    const QString text = _dir.filePath(QStringLiteral("plain.txt"));
    QVERIFY(pagora::test::writeFile(text, "text"));
    // Drags `files` over `on` and drops them there: whether the tab took them.
    const auto drop = [screen](QWidget* on, const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files) urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        const QPoint at = on->mapTo(screen, on->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen, &dropped);
        return dropped.isAccepted();
    };
    // A PDF on the pages: asked to open in a tab of its own; other files are refused.
    QVERIFY(drop(tab.viewer, {other}));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toStringList(), QStringList{other});
    QVERIFY(!drop(tab.viewer, {text}));
    QVERIFY(drop(tab.viewer, {text, other}));  // the PDF among them
    QCOMPARE(asked.last().first().toStringList(), QStringList{other});
    QCOMPARE(asked.count(), 2);
    // Split: a Markdown file or a PDF on the second area is shown there; the book's side still opens tabs.
    screen->reader().toggleSplitViewMode();
    SplitPdfViewer* split = screen->inner()->split();
    QVERIFY(split);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(drop(split->secondArea(), {notes}));
    QCOMPARE(screen->reader().secondDocumentPath(), std::optional<QString>(notes));
    QVERIFY(drop(split->secondArea(), {other}));
    QCOMPARE(screen->reader().secondDocumentPath(), std::optional<QString>(other));
    QVERIFY(!drop(split->secondArea(), {text}));
    QCOMPARE(asked.count(), 2);
    QVERIFY(drop(tab.viewer, {other}));
    QCOMPARE(asked.count(), 3);
    QVERIFY(!drop(tab.viewer, {notes}));  // Markdown only beside the book
}

QTEST_MAIN(TestReader)
#include "test_reader.moc"
