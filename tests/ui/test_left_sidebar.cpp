// The left side of a reader tab: panel choice, the outline's expansion, the folded strip.

#include "interface_texts.h"
#include "support/capture_stdout.h"
#include "support/pdf_builder.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/outline.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/viewer/widgets/lsb/annotation_list.h"
#include "ui/viewer/widgets/lsb/bookmark_panel.h"
#include "ui/viewer/widgets/lsb/left_expanded_sidebar.h"
#include "ui/viewer/widgets/lsb/left_folded_sidebar.h"
#include "ui/viewer/widgets/lsb/search_panel.h"
#include "ui/viewer/widgets/lsb/thumbnail_view.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "ui/viewer/widgets/rsb/right_sidebar.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace pagora;

namespace {

// A book of 30 pages of text in `dir`, with notes of its own under `id`; null if it cannot be written.
BookPtr thirtyPages(const QTemporaryDir& dir, const char* id) {
    // The path lies inside the caller's temporary directory, which deletes its files when it goes
    // out of scope, so the directory has to be declared before any screen that reads the book.
    const QString path = dir.filePath(QStringLiteral("thirty.pdf"));
    if (!pagora::test::writeFile(path, pagora::test::manyPages(30))) return nullptr;
    return std::make_shared<Book>(QLatin1String(id), QStringLiteral("t"), path, QString());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data feeds
// rows to the test of the same name. The class has no fields: what a test needs, it builds itself,
// mostly a whole ReaderScreen driven through its buttons, keys and view models.
class TestLeftSidebar : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. Test mode makes QStandardPaths hand out separate
    // locations, so what is written through them does not land among the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void panelsToggleAndSwitch();
    void sameTitleAtTheSameDepthSharesExpansion();
    void zoomLabelIsTruncated();
    void foldedStripDrivesTheReader();
    void thumbnailsFollowTheCurrentPages();
    void searchRowsButtonsAndPageTexts();
    void searchListScrollsLikeTheOutline();
    void resultLineAroundTheMatch();
    void searchAndThumbnailsInEnglishAndInTheDark();
    void bookmarkNamesComeFromTheOutline_data();
    void bookmarkNamesComeFromTheOutline();
    void bookmarksAreAddedUsedAndKept();
    void annotationListGroupsFiltersAndEdits();

    // The strip under the pointer, the thumbnails as they open, renaming a bookmark.
    void theStripStaysOpenUnderThePointer();
    void thumbnailsOpenAtTheCurrentPage();
    void renamingABookmarkLeavesTheViewWhereItIs();
};

void TestLeftSidebar::panelsToggleAndSwitch() {
    SideViewModel side;
    // The spy has to be there before the first toggle, since it counts only what is emitted after
    // it is made.
    QSignalSpy changed(&side, &SideViewModel::changed);
    test::CaptureStdout console;
    side.toggleOutline(LeftPanel::outline);
    QVERIFY(side.isLeftOpen());
    QCOMPARE(side.leftPanel(), 0);
    side.toggleOutline(LeftPanel::outline);  // the same button again closes it
    QVERIFY(!side.isLeftOpen());
    side.toggleOutline(LeftPanel::outline);
    side.toggleOutline(LeftPanel::thumbnails);  // another panel: switched, still open
    QVERIFY(side.isLeftOpen());
    QCOMPARE(side.leftPanel(), 3);
    // One signal for each of the four toggleOutline calls so far, closing and switching included.
    // The right side is toggled only later, so it has no part in this count.
    QCOMPARE(changed.count(), 4);
    const QString text = QString::fromUtf8(console.text());
    // Each call prints whether the left side is open afterwards: open, closed, open, then switched
    // and still open, which makes three times true and once false.
    QCOMPARE(text.count(QStringLiteral("toggleOutline: true")), 3);
    QCOMPARE(text.count(QStringLiteral("toggleOutline: false")), 1);
    side.toggleROutline(RightPanel::aiChat);
    QVERIFY(side.isRightOpen());
    QVERIFY(side.isLeftOpen());  // the sides are independent
}

void TestLeftSidebar::sameTitleAtTheSameDepthSharesExpansion() {
    OutlineViewModel outline;
    QSignalSpy changed(&outline, &OutlineViewModel::changed);
    // Two top-level entries share a title, and the first has a child of that title too. Only the
    // indent in the key can tell the child from its parent.
    QList<pdf::OutlineNode> nodes(2);
    nodes[0].title = nodes[1].title = QStringLiteral("Introduction");
    nodes[0].children = {pdf::OutlineNode{QStringLiteral("Introduction"), std::nullopt, {}}};
    outline.setOutline(nodes);
    QCOMPARE(changed.count(), 0);  // storing the outline tells nobody
    // A key is the title, an underscore and the indent with one decimal, so entries alike in both
    // have one key and one expansion state. The position in the outline plays no part.
    const QString top = OutlineViewModel::nodeKey(QStringLiteral("Introduction"), 0);
    const QString nested = OutlineViewModel::nodeKey(QStringLiteral("Introduction"), 20);
    QCOMPARE(top, QStringLiteral("Introduction_0.0"));
    QCOMPARE(nested, QStringLiteral("Introduction_20.0"));
    QVERIFY(!outline.isExpanded(top));
    outline.toggleOutlineNode(top);  // both top-level entries open together
    QVERIFY(outline.isExpanded(top));
    QVERIFY(!outline.isExpanded(nested));
    QCOMPARE(changed.count(), 1);

    // The view shows both top-level entries' children once expanded: three rows.
    ReaderViewModel reader(std::make_shared<Book>(QString(), QStringLiteral("b"), QStringLiteral("/b.pdf"), QString()));
    OutlineView view(&outline, &reader);
    QCOMPARE(view.findChildren<QLabel*>(QStringLiteral("outlineTitle")).size(), 3);
    // The same key folds the child away again. The count is taken without a turn of the event
    // loop, so the child's row must have left the widget tree by the time this call returns.
    outline.toggleOutlineNode(top);
    QCOMPARE(view.findChildren<QLabel*>(QStringLiteral("outlineTitle")).size(), 2);

    // 200,000 entries: rows are made for what comes into sight, more as the list is scrolled.
    QList<pdf::OutlineNode> many(200000);
    for (qsizetype i = 0; i < many.size(); ++i) many[i].title = QString::number(i);
    // The list is moved in because it is not needed here again; many must not be read after this.
    outline.setOutline(std::move(many));
    view.resize(250, 600);
    view.show();
    // setOutline sends no changed signal, as checked above, so the view goes on showing the old
    // outline until it is told to rebuild.
    view.rebuild();
    QCOMPARE(view.entryCount(), 200000);
    const qsizetype first = view.builtRows();
    // The bound is in batches, not in entries: a view that made a row for each of the 200,000
    // entries would fail here.
    QVERIFY(first > 0 && first <= 4 * OutlineView::rowsAtOnce);
    auto* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
    // The scroll bar gets its range only once the rows have been laid out, which takes some turns
    // of the event loop. Before that the maximum is 0 and setting it would scroll nowhere.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QVERIFY(view.builtRows() > first);
    // Even a jump to the end of the bar may add only a few batches, not everything that was passed
    // over.
    QVERIFY(view.builtRows() < 10 * OutlineView::rowsAtOnce);
}

// The percentage is cut, not rounded: 0.999 is 99.9 and shows 99, 1.256 is 125.6 and shows 125.
// Rounding would give 100 and 126.
void TestLeftSidebar::zoomLabelIsTruncated() {
    QCOMPARE(LeftFoldedSidebar::zoomLabel(1.0), QStringLiteral("100 %"));
    QCOMPARE(LeftFoldedSidebar::zoomLabel(0.999), QStringLiteral("99 %"));
    QCOMPARE(LeftFoldedSidebar::zoomLabel(1.256), QStringLiteral("125 %"));
}

void TestLeftSidebar::foldedStripDrivesTheReader() {
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("b"),
                                       QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf"), QString());
    // Set before the screen is built, since the reader opens at this page; the strip's first text
    // below is checked against it.
    book->lastReadPage = 2;
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    CustomPdfViewer* viewer = screen.inner()->viewer();
    // The document loads while the event loop runs. Its page count and the zoom used below count
    // on the viewer being ready.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
    auto* strip = screen.findChild<LeftFoldedSidebar*>();
    QVERIFY(strip);
    // The page in view, over the book's length.
    const int pages = viewer->document()->pageCount();
    QCOMPARE(strip->pageText(), QStringLiteral("2 / %1").arg(pages));
    QCOMPARE(strip->zoomText(), LeftFoldedSidebar::zoomLabel(viewer->zoom()));
    strip->findChild<QToolButton*>(QStringLiteral("nextPage"))->click();
    // The page number comes back from the view after it has moved, so it is polled, while the zoom
    // text below is expected at once.
    QTRY_COMPARE(strip->pageText(), QStringLiteral("3 / %1").arg(pages));
    strip->findChild<QToolButton*>(QStringLiteral("zoomIn"))->click();
    // Compared with the viewer's own zoom and not with a fixed figure, so the test does not depend
    // on the size of a zoom step or on the zoom the book opened with.
    QCOMPARE(strip->zoomText(), LeftFoldedSidebar::zoomLabel(viewer->zoom()));
    strip->findChild<QToolButton*>(QStringLiteral("pageLayout"))->click();
    QVERIFY(screen.reader().isDoublePageMode());
    // The outline button opens the outline panel beside the strip.
    strip->findChild<QToolButton*>(QStringLiteral("panel_0"))->click();
    // The number in a button's object name is the panel's number: panel_0 is the outline, the same
    // 0 that leftPanel() gives for it.
    auto* panel = screen.findChild<LeftExpandedSideBar*>();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(panel->findChild<OutlineView*>());

    // Opening on hover, each strip lies over its neighbour: nothing beside it moves.
    QTRY_COMPARE(panel->geometry().left(), FoldedStrip::foldedWidth);
    auto* right = screen.findChild<RightSidebar*>();
    // The right-hand panel open beside its strip: the pointer passes from the strip into it.
    right->findChild<QToolButton*>(QStringLiteral("rightPanel_%1").arg(RightPanel::aiChat))->click();
    // Two widgets make up the right side: RightSidebar is the strip with the buttons, and RSideBar
    // is the panel that opens beside it.
    auto* rightPanel = screen.findChild<RSideBar*>();
    QTRY_VERIFY(rightPanel->isVisible());
    // Layout requests still waiting are carried out now. Otherwise they could move the widgets
    // after the rectangles below were taken, and the comparisons would blame the hover for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect rightPanelWas = rightPanel->geometry();
    const QRect panelWas = panel->geometry();
    const QRect pagesWere = viewer->geometry();
    // Both strips go through the same steps by way of their common base. The casts are needed
    // because a braced list must have elements of one type.
    for (FoldedStrip* hovered : {static_cast<FoldedStrip*>(strip), static_cast<FoldedStrip*>(right)}) {
        // The folded strip's place in the tab, kept to check that the edge stays put while it is
        // open and that all of the geometry comes back afterwards.
        const QRect slot = hovered->geometry();
        QEvent enter(QEvent::Enter);
        // The event is sent by hand, so the test does not depend on where the real pointer is.
        QApplication::sendEvent(hovered, &enter);
        QTRY_COMPARE(hovered->width(), FoldedStrip::openWidth);
        // Any layout work set off by the widening is done before the neighbours are compared;
        // without this a shift could come too late to be noticed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(panel->geometry(), panelWas);
        QCOMPARE(viewer->geometry(), pagesWere);
        QCOMPARE(rightPanel->geometry(), rightPanelWas);
        // Grown towards the page, from the tab's edge.
        QCOMPARE(hovered == strip ? hovered->geometry().left() : hovered->geometry().right(),
                 hovered == strip ? slot.left() : slot.right());
        // Leaving must bring back the whole rectangle and not just the width, so a strip that
        // folded towards the wrong edge would fail.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(hovered, &leave);
        QTRY_COMPARE(hovered->geometry(), slot);
        QCOMPARE(rightPanel->geometry(), rightPanelWas);  // what the pointer goes on to has not moved
    }
}

void TestLeftSidebar::thumbnailsFollowTheCurrentPages() {
    QTemporaryDir dir;
    QVERIFY(pagora::test::writeFile(dir.filePath(QStringLiteral("thirty.pdf")), pagora::test::manyPages(30)));
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("t"),
                                       dir.filePath(QStringLiteral("thirty.pdf")), QString());
    book->lastReadPage = 20;
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.inner()->viewer()->isReady(), 20000);
    screen.side().toggleOutline(LeftPanel::thumbnails);
    ThumbnailView* thumbnails = nullptr;
    // The search is repeated until the panel has been made. The inner brackets turn the assignment
    // into the value being tested, so the pointer is set once the wait succeeds.
    QTRY_VERIFY((thumbnails = screen.findChild<ThumbnailView*>()));
    // Page 20's item at the top: 19 items of 256 above it.
    QTRY_COMPARE_WITH_TIMEOUT(thumbnails->verticalScrollBar()->value(), 4864, 5000);
    QCOMPARE(thumbnails->highlightedPages(), QList<int>{20});
    // One page on moves the list by exactly one item, from 4864 to 5120, which keeps the current
    // page at the top and not merely somewhere in sight.
    screen.reader().goToNextPage();
    QTRY_COMPARE_WITH_TIMEOUT(thumbnails->verticalScrollBar()->value(), 4864 + 256, 5000);
    // Pairs: on page 3 of a double layout, 3 and 4 are current; on the last page, only it.
    screen.reader().setDoublePageMode(true);
    screen.reader().setCurrentPage(3);
    QCOMPARE(thumbnails->highlightedPages(), (QList<int>{3, 4}));
    screen.reader().setCurrentPage(30);
    // The pair begins at the current page itself. Counted from the odd page before it, 29 would be
    // highlighted here as well.
    QCOMPARE(thumbnails->highlightedPages(), QList<int>{30});
}

void TestLeftSidebar::searchRowsButtonsAndPageTexts() {
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("s"),
                                       QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf"), QString());
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.inner()->viewer()->isReady(), 20000);
    // Ctrl+F opens the panel with its field focused.
    QTest::keyClick(screen.inner()->viewer(), Qt::Key_F, Qt::ControlModifier);
    auto* panel = screen.findChild<SearchPanel*>();
    QVERIFY(panel);
    QVERIFY(panel->field()->hasFocus());
    QCOMPARE(panel->field()->placeholderText(), QStringLiteral("搜索 PDF 内容"));
    TextSearchView* results = panel->results();
    // The searcher belongs to the reader and not to the panel, so the results view and the test
    // look at the same matches and the same current index.
    pdf::PdfTextSearcher& searcher = screen.reader().textSearcher();

    // "abc": four on page 1, one on page 2, one on page 3; a header before each page's matches.
    panel->field()->setText(QStringLiteral("abc"));
    // Both halves are needed: just after the text is set no search may be running yet, so
    // isSearching() alone could let the test go on with the previous query's results.
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("abc") && !searcher.isSearching(), 10000);
    // A row is one number: minus n is the heading of page n, and zero or more is an index into the
    // searcher's matches, counted through all pages. Pages start at 1, so a heading can't be
    // mistaken for match 0.
    QTRY_COMPARE(results->items(), (QList<int>{-1, 0, 1, 2, 3, -2, 4, -3, 5}));
    QVERIFY(results->isVisible());
    // No current match: previous off, next on (to match 0).
    QVERIFY(!results->previousButton()->isEnabled());
    QVERIFY(results->nextButton()->isEnabled());
    // Without a current match the text gives only the total. With one it gives the position
    // counted from 1, so index 0 reads as 1 of 6.
    QCOMPARE(results->countText(), QStringLiteral("共 6 个"));
    results->nextButton()->click();
    QCOMPARE(searcher.currentIndex(), 0);
    QCOMPARE(results->countText(), QStringLiteral("第 1 / 6 个"));
    QVERIFY(!results->previousButton()->isEnabled());
    results->nextButton()->click();
    QVERIFY(results->previousButton()->isEnabled());
    // Index 5 is the last of the six matches; next must neither wrap round to 0 nor run past the
    // end.
    searcher.goToMatchOfIndex(5);
    results->nextButton()->click();  // at the last match: stays, and the button stays on
    QCOMPARE(searcher.currentIndex(), 5);
    QVERIFY(results->nextButton()->isEnabled());
    // Four rows of page 1 in sight read its text once.
    QTRY_VERIFY(results->pageTextStore().holds(1));
    // Six matches on three pages cost three loads: the text is kept per page, and the rows of one
    // page share it.
    QCOMPARE(results->pageTextStore().loads(), 3);  // pages 1, 2 and 3, each once

    // A new query empties the list before its first results; the Chinese one finds both on page 2.
    QList<qsizetype> sizesAtNewQuery;
    // Records how many rows the list has at the first signal that carries the new query. Later
    // signals are passed over, since by then rows of the new search may rightly be there.
    connect(&searcher, &pdf::PdfTextSearcher::changed, this, [&] {
        if (searcher.searchedQuery() == QStringLiteral("中文") && sizesAtNewQuery.isEmpty()) sizesAtNewQuery << results->items().size();
    });
    panel->field()->setText(QStringLiteral("中文"));
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("中文") && !searcher.isSearching(), 10000);
    QCOMPARE(sizesAtNewQuery.value(0), 0);
    QTRY_COMPARE(results->items(), (QList<int>{-2, 0, 1}));
    QVERIFY(!results->pageTextStore().holds(1));  // page 1's rows are gone, and so is its text
    // A query found nowhere says so.
    panel->field()->setText(QStringLiteral("nowhere at all"));
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("nowhere at all") && !searcher.isSearching(), 10000);
    // Checked in the function and in the label, since the label could still be showing the count
    // of the query before.
    QCOMPARE(results->countText(), QStringLiteral("未找到匹配项"));
    QCOMPARE(results->findChild<QLabel*>(QStringLiteral("matchCount"))->text(), QStringLiteral("未找到匹配项"));
    // Searched once more so that there are two matches to keep; the query before this one left
    // none.
    panel->field()->setText(QStringLiteral("中文"));
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("中文") && !searcher.isSearching(), 10000);
    // Clearing the field hides the results; the marks stay on the pages.
    panel->field()->clear();
    QVERIFY(!results->isVisible());
    // An empty field does not start a search of its own, which would have thrown away the two
    // matches and with them the marks.
    QCOMPARE(searcher.matches().size(), 2);
}

void TestLeftSidebar::searchListScrollsLikeTheOutline() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("forty.pdf"));
    QVERIFY(test::writeFile(path, test::manyPages(40)));
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("f"), path, QString());
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.inner()->viewer()->isReady(), 20000);
    QTest::keyClick(screen.inner()->viewer(), Qt::Key_F, Qt::ControlModifier);
    SearchPanel* panel = screen.findChild<SearchPanel*>();
    panel->field()->setText(QStringLiteral("fox"));
    pdf::PdfTextSearcher& searcher = screen.reader().textSearcher();
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("fox") && !searcher.isSearching(), 10000);
    // Forty pages with one match each, and a heading for each page, make 80 rows.
    QTRY_COMPARE(panel->results()->items().size(), 80);
    QWidget* rows = panel->results()->viewport();
    // One notch of a wheel towards the user: angles are given in eighths of a degree, so -120 is
    // 15 degrees. The pixel delta is left empty, as with a plain mouse wheel.
    QWheelEvent notch(QPointF(20, 20), rows->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, because that is where a scroll area receives its wheel events.
    QApplication::sendEvent(rows, &notch);
    // One notch moves the list by a row and a half. The multiplication comes first, so an odd row
    // height loses at most half a pixel to the integer division.
    QCOMPARE(panel->results()->verticalScrollBar()->value(), 3 * TextSearchView::rowHeight / 2);
}

void TestLeftSidebar::resultLineAroundTheMatch() {
    // A page without line breaks: the whole page text, in three runs.
    const QString flat = QStringLiteral("one two three four");
    // first() needs a list that is not empty, so the word searched for has to be in the text. Here
    // it starts at character 8 of the page.
    pdf::PdfTextMatch match = pdf::PdfTextSearcher::findMatches(1, flat, QStringLiteral("three")).first();
    QCOMPARE(TextSearchView::lineAround(match, flat),
             std::make_tuple(QStringLiteral("one two "), QStringLiteral("three"), QStringLiteral(" four")));
    // Otherwise only the match's line.
    const QString lines = QStringLiteral("first line\nthe match here\nlast");
    // The match is at character 15, in the line between the two breaks. Text on either side is cut
    // at the break, the break itself is left out and the spaces next to the match are kept.
    match = pdf::PdfTextSearcher::findMatches(1, lines, QStringLiteral("match")).first();
    QCOMPARE(TextSearchView::lineAround(match, lines),
             std::make_tuple(QStringLiteral("the "), QStringLiteral("match"), QStringLiteral(" here")));
}

void TestLeftSidebar::searchAndThumbnailsInEnglishAndInTheDark() {
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("s"),
                                       QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf"), QString());
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.inner()->viewer()->isReady(), 20000);
    screen.side().toggleOutline(LeftPanel::search);
    auto* panel = screen.findChild<SearchPanel*>();
    panel->field()->setText(QStringLiteral("abc"));
    pdf::PdfTextSearcher& searcher = screen.reader().textSearcher();
    QTRY_VERIFY_WITH_TIMEOUT(searcher.searchedQuery() == QStringLiteral("abc") && !searcher.isSearching(), 10000);
    TextSearchView* results = panel->results();
    results->nextButton()->click();
    QCOMPARE(results->countText(), QStringLiteral("第 1 / 6 个"));

    test::RestoreLook restore;
    // Neither call names the screen: both change the look of the whole program, and the panel that
    // is already open has to follow by itself.
    applyInterfaceLanguage(InterfaceLanguage::english);
    applyTheme(AppTheme::darkTheme());
    // What the panel says, the count and the painted page headers alike, is English at once.
    QCOMPARE(panel->field()->placeholderText(), QStringLiteral("Search the PDF"));
    QCOMPARE(results->findChild<QLabel*>(QStringLiteral("matchCount"))->text(), QStringLiteral("1 of 6"));
    // The page headings are painted and no label holds them, so the accessible name is the way to
    // read their wording from outside.
    QCOMPARE(results->accessibleName(), QStringLiteral("Page 1"));
    // Dark rows; the match keeps its yellow.
    const QImage rows = results->viewport()->grab().toImage();
    // A point near the right edge, halfway down the first row. That row is the heading of page 1,
    // and the point is taken well away from where its text begins.
    QVERIFY(qGray(rows.pixel(rows.width() - 4, TextSearchView::rowHeight / 2)) < 60);
    bool yellow = false;
    // Halfway down the second row, which is the first match. The line is searched from left to
    // right for one pixel of exactly this yellow, because where the word falls depends on the
    // font.
    for (int x = 0; x < rows.width() && !yellow; ++x) yellow = rows.pixel(x, TextSearchView::rowHeight * 3 / 2) == qRgb(255, 235, 59);
    QVERIFY(yellow);

    screen.side().toggleOutline(LeftPanel::thumbnails);
    ThumbnailView* thumbnails = nullptr;
    QTRY_VERIFY((thumbnails = screen.findChild<ThumbnailView*>()));
    QCOMPARE(thumbnails->accessibleName(), QStringLiteral("Page 1"));
    // A dark list; the pages in it stay white.
    const QImage list = thumbnails->viewport()->grab().toImage();
    // The point at 3, 3 lies in the margin around the first page's picture, and the one at 12, 12
    // inside it.
    QVERIFY(qGray(list.pixel(3, 3)) < 60);
    QVERIFY(qGray(list.pixel(12, 12)) > 230);
    // Switched while the thumbnails are open, so the name has to follow in this direction too and
    // not only when the list is made.
    applyInterfaceLanguage(InterfaceLanguage::chinese);
    QCOMPARE(thumbnails->accessibleName(), QStringLiteral("第 1 页"));
}

void TestLeftSidebar::bookmarkNamesComeFromTheOutline_data() {
    // The rows are to be read with the outline in the test below: entries begin on pages 2, 3 and
    // 10. Page 5 falls to the last entry that begins before it, 1.1 on page 3, and gets its own
    // page number added because nothing begins there.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::newRow("an entry begins on the page") << 3 << QStringLiteral("1.1 Paths");
    QTest::newRow("inside a section") << 5 << QStringLiteral("1.1 Paths · 第 5 页");
    QTest::newRow("a chapter's first page") << 10 << QStringLiteral("2 Nodes");
    QTest::newRow("before the first entry") << 1 << QStringLiteral("第 1 页");
}

void TestLeftSidebar::bookmarkNamesComeFromTheOutline() {
    QFETCH(int, page);
    QFETCH(QString, name);
    // Two entries are there for their edge cases. One has no destination and must be passed over
    // when the page's section is looked for; the other has two spaces in its title, which the
    // proposed name brings down to one.
    const QList<pdf::OutlineNode> outline{
        {QStringLiteral("1 Drawing"), pdf::PdfDest{2, std::nullopt}, {{QStringLiteral("1.1 Paths"), pdf::PdfDest{3, std::nullopt}, {}}}},
        {QStringLiteral("Nowhere"), std::nullopt, {}},
        {QStringLiteral("2  Nodes"), pdf::PdfDest{10, std::nullopt}, {}}};
    QCOMPARE(BookmarkPanel::proposedName(outline, page), name);
    // Without an outline the name is the page number alone, for every row of the table.
    QCOMPARE(BookmarkPanel::proposedName({}, page), QStringLiteral("第 %1 页").arg(page));
}

void TestLeftSidebar::bookmarksAreAddedUsedAndKept() {
    QTemporaryDir dir;
    const BookPtr book = thirtyPages(dir, "b0000000000000000000000000000030");
    QVERIFY(book);
    {
        // This screen lives in a block of its own, so it is closed, and done with the notes,
        // before the second screen below reads them back.
        ReaderScreen screen(book);
        screen.resize(1000, 700);
        screen.show();
        CustomPdfViewer* viewer = screen.inner()->viewer();
        QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
        MarkerViewModel& markers = screen.markers();
        // The notes load apart from the document, and archive() is null until they are there, so a
        // ready viewer is not enough to start adding bookmarks.
        QTRY_VERIFY(markers.archive());
        viewer->goToPage(5, false);
        // The bookmark takes the page that the reader believes is in view. Pressing the keys
        // before that number has arrived would mark the page before the jump. Zero stands for no
        // page yet, as pages start at 1.
        QTRY_COMPARE(screen.reader().viewerController.pageNumber().value_or(0), 5);
        // Ctrl+D: a bookmark for the page in view.
        QTest::keyClick(screen.inner(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(markers.bookmarks().size(), 1);
        QCOMPARE(markers.bookmarks().first().page, 5);
        // The page number alone, which is what proposedName gives when no outline entry covers the
        // page.
        QCOMPARE(markers.bookmarks().first().name, QStringLiteral("第 5 页"));

        // The strip's button opens the panel, which lists it; its own button adds another.
        screen.findChild<LeftFoldedSidebar*>()->findChild<QToolButton*>(QStringLiteral("panel_2"))->click();
        BookmarkPanel* panel = nullptr;
        QTRY_VERIFY((panel = screen.findChild<BookmarkPanel*>()) && panel->isVisible());
        QCOMPARE(panel->list()->count(), 1);
        viewer->goToPage(9, false);
        QTRY_COMPARE(screen.reader().viewerController.pageNumber().value_or(0), 9);
        panel->addButton()->click();
        QCOMPARE(panel->list()->count(), 2);
        QCOMPARE(panel->list()->item(1)->text(), QStringLiteral("第 9 页"));

        // A click goes there.
        panel->list()->itemClicked(panel->list()->item(0));
        QTRY_COMPARE(viewer->currentPageNumber().value_or(0), 5);
        // Renamed in place, reordered by dragging, deleted with Delete.
        panel->list()->item(0)->setText(QStringLiteral("Where it starts"));
        // Changing the item's text is enough: the list reports the edit, and the new name reaches
        // the notes without a further call.
        QCOMPARE(markers.bookmarks().first().name, QStringLiteral("Where it starts"));
        // Moves the second row in front of the first through the list's model, so pages 5 and 9
        // become 9 and 5. The notes must take over the same order.
        QVERIFY(panel->list()->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0));
        QCOMPARE(markers.bookmarks().first().page, 9);
        QCOMPARE(panel->list()->item(0)->text(), QStringLiteral("第 9 页"));
        // Row 0 is now the bookmark of page 9, so deleting it leaves the renamed one for page 5.
        panel->list()->setCurrentRow(0);
        QTest::keyClick(panel->list(), Qt::Key_Delete);
        QCOMPARE(markers.bookmarks().size(), 1);
        QCOMPARE(panel->list()->count(), 1);
        // Added to the notes directly and not through the panel, which must pick it up from the
        // view model.
        markers.addBookmark(20, QStringLiteral("二十"));
        QCOMPARE(panel->list()->count(), 2);  // the list follows the notes
    }
    // Kept with the notes: the book opened again has them, in their order.
    ReaderScreen again(book);
    again.resize(1000, 700);
    again.show();
    QTRY_VERIFY_WITH_TIMEOUT(again.markers().archive(), 20000);
    const QList<Bookmark> kept = again.markers().bookmarks();
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[0].name, QStringLiteral("Where it starts"));
    // Page 5 before page 20, and page 9 gone: the renaming, the deletion and the order have all
    // been kept.
    QCOMPARE(kept[0].page, 5);
    QCOMPARE(kept[1].page, 20);
}

void TestLeftSidebar::annotationListGroupsFiltersAndEdits() {
    QTemporaryDir dir;
    const BookPtr book = thirtyPages(dir, "b0000000000000000000000000000031");
    QVERIFY(book);
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    CustomPdfViewer* viewer = screen.inner()->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
    MarkerViewModel& markers = screen.markers();
    QTRY_VERIFY(markers.archive());
    // Markups over words of the page's text ("Page N: the quick brown fox ..."), a pen line, a text box.
    const auto markup = [&](int page, std::shared_ptr<MarkerTool> tool, quint32 colour, const QString& word) {
        // result() holds the test up until the page's text has been read.
        const auto text = viewer->document()->pageText(page).result();
        // The word must stand in the page's text exactly as given, since indexOf gives -1
        // otherwise. For the range of boxes the end is the start plus the word's length.
        const int start = static_cast<int>(text->text().indexOf(word));
        StrokePaint paint;
        paint.color = colour;
        auto marker = std::make_shared<Marker>(LocalDateTime::now(), paint, page,
                                               Marker::pointsOfLines(text->pdfLineBoxesOf(start, start + static_cast<int>(word.size()))),
                                               std::move(tool));
        markers.addMarker(marker);
        return marker;
    };
    const MarkerPtr quick = markup(3, std::make_shared<HighlightMarkerTool>(), 0xCCFFEB3B, QStringLiteral("quick brown"));
    const MarkerPtr lazy = markup(7, std::make_shared<UnderlineMarkerTool>(), 0xFF2196F3, QStringLiteral("lazy dog"));
    // Set on the marker after it was added. The notes share this object, so the search for the
    // comment further down finds it.
    lazy->comment = QStringLiteral("记得复习");
    StrokePaint red;
    red.color = 0xFFF44336;
    red.strokeWidth = 2;
    markers.addStroke(std::make_shared<Stroke>(QList<QPointF>{{20, 20}, {80, 60}, {140, 30}}, 3, red, std::make_shared<Pen>()), 3);
    // The box is painted with the red paint but its text is black. That difference is what the
    // colour filter is tested on below.
    markers.addStroke(std::make_shared<Stroke>(QList<QPointF>{{50, 300}}, 12, red,
                                               std::make_shared<TextTool>(QStringLiteral("总结 of the chapter"), 14, 0xFF000000)), 12);

    screen.findChild<LeftFoldedSidebar*>()->findChild<QToolButton*>(QStringLiteral("panel_5"))->click();
    AnnotationListPanel* panel = nullptr;
    QTRY_VERIFY((panel = screen.findChild<AnnotationListPanel*>()) && panel->isVisible());
    AnnotationListModel* model = panel->model();
    // Grouped by page, in page order: a heading, then the page's annotations.
    const auto rows = [model] {
        QStringList seen;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            // An annotation reads as its kind, a colon and its text. A pen line has no text, so
            // nothing follows its colon.
            seen << (index.data(AnnotationListModel::headingRole).toBool()
                         ? index.data().toString()
                         : annotationKindName(model->entryAt(row)->kind) + QLatin1Char(':') + index.data().toString());
        }
        return seen;
    };
    // Seven rows: headings at 0, 3 and 5, the highlight at 1, the pen line at 2, the underline at
    // 4 and the text box at 6. The row numbers used further down count on this order.
    QTRY_COMPARE(rows(), (QStringList{QStringLiteral("第 3 页 · 2 条"), QStringLiteral("高亮:quick brown"), QStringLiteral("画笔:"),
                                      QStringLiteral("第 7 页 · 1 条"), QStringLiteral("下划线:lazy dog"),
                                      QStringLiteral("第 12 页 · 1 条"), QStringLiteral("文本框:总结 of the chapter")}));
    QVERIFY(!model->index(2).data(AnnotationListModel::pictureRole).value<QPixmap>().isNull());  // the pen line, drawn small

    // Filters: by kind, by colour, and a search in the texts and the comments.
    panel->kindFilter()->setCurrentIndex(panel->kindFilter()->findText(QStringLiteral("高亮")));
    // The heading counts what the filter lets through, so page 3 now says 1 and not 2, and pages
    // with nothing left lose their heading.
    QCOMPARE(rows(), (QStringList{QStringLiteral("第 3 页 · 1 条"), QStringLiteral("高亮:quick brown")}));
    // Index 0 lets every kind through. It is set back before the colour is tried, so that each
    // filter is seen on its own.
    panel->kindFilter()->setCurrentIndex(0);
    // The filter's data is the colour without its alpha byte, so 0xFFF44336 on the pen line is
    // looked up as 0xF44336.
    panel->colourFilter()->setCurrentIndex(panel->colourFilter()->findData(0xF44336u));
    QCOMPARE(rows(), (QStringList{QStringLiteral("第 3 页 · 1 条"), QStringLiteral("画笔:")}));  // a text box goes by its text's colour
    panel->colourFilter()->setCurrentIndex(0);
    panel->searchField()->setText(QStringLiteral("复习"));
    QTRY_COMPARE(rows(), (QStringList{QStringLiteral("第 7 页 · 1 条"), QStringLiteral("下划线:lazy dog")}));
    // The search ignores case: capitals find the highlight over "quick brown".
    panel->searchField()->setText(QStringLiteral("BROWN"));
    QTRY_COMPARE(rows(), (QStringList{QStringLiteral("第 3 页 · 1 条"), QStringLiteral("高亮:quick brown")}));
    panel->searchField()->clear();
    // All seven rows must be back before the steps below address them by number.
    QTRY_COMPARE(model->rowCount(), 7);

    // A click goes to the annotation and flashes it.
    panel->showEntry(4);
    QTRY_COMPARE(viewer->currentPageNumber().value_or(0), 7);
    QVERIFY(viewer->flashedArea());
    QCOMPARE(viewer->flashedArea()->first, 7);

    // Right click: a new colour, then deletion, each one undo step; the list follows.
    const auto menuFor = [&](int row) {
        // Scrolled into sight first, so that the centre of the row's rectangle is a point inside
        // the list. The menu is asked for at that point, and the point decides which annotation it
        // is for.
        panel->list()->scrollTo(model->index(row));
        emit panel->list()->customContextMenuRequested(panel->list()->visualRect(model->index(row)).center());
        // The menu shown now, not one closed before (it goes on the next turn).
        QMenu* menu = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QMenu* each : panel->findChildren<QMenu*>(QStringLiteral("annotationEntryMenu")))
                if (each->isVisible()) menu = each;
            // If no menu shows up before the wait runs out, the pointer stays null, which the
            // callers check before using it.
            return menu != nullptr;
        });
        return menu;
    };
    QMenu* menu = menuFor(4);
    QVERIFY(menu);
    menu->findChild<QMenu*>(QStringLiteral("annotationColours"))->actions().first()->trigger();  // black
    // trigger() runs the action but does not close the menu. Left open, it would still be visible
    // at the next call of menuFor and could be taken for the new one.
    menu->close();
    QCOMPARE(lazy->paint.color, 0xFF000000u);
    // One undo takes back the colour and nothing else: the comment is still there afterwards.
    markers.undo();
    QCOMPARE(lazy->paint.color, 0xFF2196F3u);
    QCOMPARE(lazy->comment, QStringLiteral("记得复习"));
    menu = menuFor(1);
    QVERIFY(menu);
    menu->findChild<QAction*>(QStringLiteral("removeAnnotation"))->trigger();
    menu->close();
    QVERIFY(!markers.archive()->markers.value(3).contains(quick));
    // Only the highlight's row goes. The pen line is still on page 3, so the heading stays, and
    // seven rows become six.
    QTRY_COMPARE(model->rowCount(), 6);
    markers.undo();
    // The list holds shared pointers, so finding quick in it means that undo brought back the same
    // marker and not a copy.
    QVERIFY(markers.archive()->markers.value(3).contains(quick));
    QTRY_COMPARE(model->rowCount(), 7);
}

void TestLeftSidebar::theStripStaysOpenUnderThePointer() {
    QTemporaryDir dir;
    const BookPtr book = thirtyPages(dir, "b0000000000000000000000000000031");
    QVERIFY(book);
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.inner()->viewer()->isReady(), 20000);
    auto* strip = screen.findChild<LeftFoldedSidebar*>();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(strip, &enter);
    QTRY_COMPARE(strip->width(), FoldedStrip::openWidth);
    // Panel after panel, and the tab resized, with the pointer resting on the strip: the panels
    // open beside it and the strip stays open, its buttons where they were.
    for (const int panel : {int(LeftPanel::search), int(LeftPanel::outline), int(LeftPanel::thumbnails)}) {
        auto* button = strip->findChild<QToolButton*>(QStringLiteral("panel_%1").arg(panel));
        // The button's centre in the tab's coordinates, taken before the click, so that it stands
        // for a pointer that does not move while the panels open.
        const QPoint pointer = button->mapTo(&screen, button->rect().center());
        button->click();
        QVERIFY(screen.side().isLeftOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(strip->width(), FoldedStrip::openWidth);
        // Asks which widget is on top at that point. It fails if the strip's buttons have shifted,
        // and also if the panel that opened has come to lie over the strip.
        QCOMPARE(screen.childAt(pointer), button);
    }
    screen.resize(900, 650);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(strip->width(), FoldedStrip::openWidth);
    // The open strip lies over its neighbour, and its height must still follow the tab when that
    // is resized.
    QCOMPARE(strip->height(), screen.findChild<LeftExpandedSideBar*>()->height());
    // Gone from it, it folds into its slot.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(strip, &leave);
    QTRY_COMPARE(strip->width(), FoldedStrip::foldedWidth);
    QCOMPARE(strip->geometry().left(), 0);
}

void TestLeftSidebar::thumbnailsOpenAtTheCurrentPage() {
    QTemporaryDir dir;
    const BookPtr book = thirtyPages(dir, "b0000000000000000000000000000032");
    QVERIFY(book);
    book->lastReadPage = 20;
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(screen.inner()->viewer()->isReady(), 20000);
    // The panel is opened only once the reader is at page 20, so a frame showing another page
    // can't be put down to the reader still being on its way.
    QTRY_COMPARE(screen.reader().viewerController.pageNumber().value_or(0), 20);
    // Every frame the list draws as it opens shows page 20 at its top: never the first pages, on
    // its way there.
    struct Frames : QObject {
        // The scroll position at each paint event, noted before the list handles the event. The
        // filter sits on the viewport, whose parent is the scroll area that owns the bar.
        QList<int> tops;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                tops << static_cast<QAbstractScrollArea*>(watched->parent())->verticalScrollBar()->value();
            // False passes the event on, so the list still paints.
            return false;
        }
    } frames;
    screen.side().toggleOutline(LeftPanel::thumbnails);
    // Looked up at once and without waiting: a wait would run the event loop, and the first frames
    // could be drawn before the filter is in place.
    auto* thumbnails = screen.findChild<ThumbnailView*>();
    QVERIFY(thumbnails);
    thumbnails->viewport()->installEventFilter(&frames);
    QTRY_VERIFY(thumbnails->paintedFrames() > 0);
    // Without this check an empty record would pass the loop below with nothing compared.
    QVERIFY(!frames.tops.isEmpty());
    for (const int top : std::as_const(frames.tops)) QCOMPARE(top, 19 * ThumbnailView::itemExtent);
    QCOMPARE(thumbnails->verticalScrollBar()->value(), 19 * ThumbnailView::itemExtent);
    // 100 pixels down is still within the first item in sight, so this ties the scroll position to
    // the page that is really shown there.
    QCOMPARE(thumbnails->pageAt(QPoint(100, 100)), 20);
}

void TestLeftSidebar::renamingABookmarkLeavesTheViewWhereItIs() {
    QTemporaryDir dir;
    const BookPtr book = thirtyPages(dir, "b0000000000000000000000000000033");
    QVERIFY(book);
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    // A widget has the keyboard focus only in an active window, and the checks of hasFocus() below
    // depend on that.
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    CustomPdfViewer* viewer = screen.inner()->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
    QTRY_VERIFY(screen.markers().archive());
    screen.markers().addBookmark(5, QStringLiteral("第 5 页"));
    // The view is taken away from the bookmark's page, so that an unwanted jump to page 5 would
    // show.
    viewer->goToPage(12, false);
    QTRY_COMPARE(viewer->currentPageNumber().value_or(0), 12);
    screen.side().toggleOutline(LeftPanel::bookmarks);
    BookmarkPanel* panel = nullptr;
    QTRY_VERIFY((panel = screen.findChild<BookmarkPanel*>()) && panel->isVisible());
    // F2 on the bookmark, a new name, Enter: renamed, and the pages stay at page 12.
    panel->list()->setFocus();
    panel->list()->setCurrentRow(0);
    QTest::keyClick(panel->list(), Qt::Key_F2);
    QLineEdit* editor = nullptr;
    // F2 makes the editor as a child of the list. The keys below go to it directly, so it has to
    // exist and have the focus first.
    QTRY_VERIFY((editor = panel->list()->findChild<QLineEdit*>()) && editor->hasFocus());
    // What is typed replaces the old name instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Chapter one"));
    // Return ends the editing here, while on the list it goes to the bookmark. The same key press
    // must not do both.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(screen.markers().bookmarks().first().name, QStringLiteral("Chapter one"));
    QVERIFY(!viewer->canGoBack());  // no jump was made
    QCOMPARE(viewer->currentPageNumber().value_or(0), 12);
    // Enter on the list itself still goes to the bookmark.
    QTRY_VERIFY(panel->list()->hasFocus());
    panel->list()->setCurrentRow(0);
    QTest::keyClick(panel->list(), Qt::Key_Return);
    QTRY_COMPARE(viewer->currentPageNumber().value_or(0), 5);
}

// Makes the main function that creates the application and runs the class's tests. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestLeftSidebar)
#include "test_left_sidebar.moc"
