// The left side of a reader tab: panel choice, the outline's expansion, the folded strip.

#include "support/capture_stdout.h"
#include "support/pdf_builder.h"
#include "ui/viewer/vm/outline.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/lsb/left_expanded_sidebar.h"
#include "ui/viewer/widgets/lsb/left_folded_sidebar.h"
#include "ui/viewer/widgets/lsb/thumbnail_view.h"
#include "ui/viewer/widgets/pdfviewer.h"
#include "ui/viewer/widgets/reader_screen.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace pagora;

class TestLeftSidebar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void panelsToggleAndSwitch();
    void sameTitleAtTheSameDepthSharesExpansion();
    void zoomLabelIsTruncated();
    void foldedStripDrivesTheReader();
    void thumbnailsFollowTheCurrentPages();
};

void TestLeftSidebar::panelsToggleAndSwitch() {
    SideViewModel side;
    QSignalSpy changed(&side, &SideViewModel::changed);
    test::CaptureStdout console;
    side.toggleOutline(0);
    QVERIFY(side.isLeftOpen());
    QCOMPARE(side.leftPanel(), 0);
    side.toggleOutline(0);  // the same button again closes it
    QVERIFY(!side.isLeftOpen());
    side.toggleOutline(0);
    side.toggleOutline(3);  // another panel: switched, still open
    QVERIFY(side.isLeftOpen());
    QCOMPARE(side.leftPanel(), 3);
    QCOMPARE(changed.count(), 4);
    const QString text = QString::fromUtf8(console.text());
    QCOMPARE(text.count(QStringLiteral("toggleOutline: true")), 3);
    QCOMPARE(text.count(QStringLiteral("toggleOutline: false")), 1);
    side.toggleROutline(1);
    QVERIFY(side.isRightOpen());
    QVERIFY(side.isLeftOpen());  // the sides are independent
}

void TestLeftSidebar::sameTitleAtTheSameDepthSharesExpansion() {
    OutlineViewModel outline;
    QSignalSpy changed(&outline, &OutlineViewModel::changed);
    QList<pdf::OutlineNode> nodes(2);
    nodes[0].title = nodes[1].title = QStringLiteral("Introduction");
    nodes[0].children = {pdf::OutlineNode{QStringLiteral("Introduction"), std::nullopt, {}}};
    outline.setOutline(nodes);
    QCOMPARE(changed.count(), 0);  // storing the outline tells nobody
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
    outline.toggleOutlineNode(top);
    QCOMPARE(view.findChildren<QLabel*>(QStringLiteral("outlineTitle")).size(), 2);
}

void TestLeftSidebar::zoomLabelIsTruncated() {
    QCOMPARE(LeftFoldedSidebar::zoomLabel(1.0), QStringLiteral("100 %"));
    QCOMPARE(LeftFoldedSidebar::zoomLabel(0.999), QStringLiteral("99 %"));
    QCOMPARE(LeftFoldedSidebar::zoomLabel(1.256), QStringLiteral("125 %"));
}

void TestLeftSidebar::foldedStripDrivesTheReader() {
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("b"),
                                       QStringLiteral(PAGORA_TEST_PDF_DIR "/sample.pdf"), QString());
    book->lastReadPage = 2;
    ReaderScreen screen(book);
    screen.resize(1000, 700);
    screen.show();
    CustomPdfViewer* viewer = screen.inner()->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
    auto* strip = screen.findChild<LeftFoldedSidebar*>();
    QVERIFY(strip);
    QCOMPARE(strip->pageText(), QStringLiteral("2"));
    QCOMPARE(strip->zoomText(), LeftFoldedSidebar::zoomLabel(viewer->zoom()));
    strip->findChild<QToolButton*>(QStringLiteral("nextPage"))->click();
    QTRY_COMPARE(strip->pageText(), QStringLiteral("3"));
    strip->findChild<QToolButton*>(QStringLiteral("zoomIn"))->click();
    QCOMPARE(strip->zoomText(), LeftFoldedSidebar::zoomLabel(viewer->zoom()));
    strip->findChild<QToolButton*>(QStringLiteral("pageLayout"))->click();
    QVERIFY(screen.reader().isDoublePageMode());
    // The outline button opens the outline panel beside the strip.
    strip->findChild<QToolButton*>(QStringLiteral("panel_0"))->click();
    auto* panel = screen.findChild<LeftExpandedSideBar*>();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(panel->findChild<OutlineView*>());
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
    screen.side().toggleOutline(3);
    ThumbnailView* thumbnails = nullptr;
    QTRY_VERIFY((thumbnails = screen.findChild<ThumbnailView*>()));
    // Page 20's item at the top: 19 items of 256 above it.
    QTRY_COMPARE_WITH_TIMEOUT(thumbnails->verticalScrollBar()->value(), 4864, 5000);
    QCOMPARE(thumbnails->highlightedPages(), QList<int>{20});
    screen.reader().goToNextPage();
    QTRY_COMPARE_WITH_TIMEOUT(thumbnails->verticalScrollBar()->value(), 4864 + 256, 5000);
    // Pairs: on page 3 of a double layout, 3 and 4 are current; on the last page, only it.
    screen.reader().setDoublePageMode(true);
    screen.reader().setCurrentPage(3);
    QCOMPARE(thumbnails->highlightedPages(), (QList<int>{3, 4}));
    screen.reader().setCurrentPage(30);
    QCOMPARE(thumbnails->highlightedPages(), QList<int>{30});
}

QTEST_MAIN(TestLeftSidebar)
#include "test_left_sidebar.moc"
