// The reader as the settings shape it: one page at a time, the mode kept per book, the default
// zoom, the pages rendered ahead and the page colour; offscreen, with real PDFs.

#include "platform/preferences/app_settings.h"
#include "support/pdf_builder.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/widgets/lsb/left_folded_sidebar.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "ui/viewer/widgets/split/split_viewer.h"
#include "ui/viewer/widgets/topbar/top_bar.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using namespace pagora;

namespace {

BookPtr bookAt(const QString& path, int lastReadPage = 1) {
    auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("b"), path, QString());
    book->lastReadPage = lastReadPage;
    return book;
}

// A reader tab shown at a fixed size, with its document open.
struct Tab {
    std::unique_ptr<ReaderScreen> screen;
    CustomPdfViewer* viewer = nullptr;

    explicit Tab(BookPtr book) : screen(std::make_unique<ReaderScreen>(std::move(book))) {
        screen->resize(1000, 700);
        screen->show();
        viewer = screen->inner()->viewer();
        QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
        QTRY_VERIFY(viewer->currentPageNumber().has_value());
    }
    QToolButton* stripButton(const char* name) const {
        return screen->findChild<LeftFoldedSidebar*>()->findChild<QToolButton*>(QLatin1String(name));
    }
    void wheel(int angle) const {
        const QPointF at = QRectF(viewer->viewport()->rect()).center();
        QWheelEvent event(at, viewer->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer->viewport(), &event);
    }
    bool cached(int page, pdf::PageTone tone = pdf::PageTone::normal) const {
        pdf::RenderRequest request{page, viewer->zoom(), viewer->viewport()->devicePixelRatioF(), QRect(), pdf::Priority::visible};
        request.tone = tone;
        return viewer->document()->cachedImage(request).has_value();
    }
};

}  // namespace

class TestReadingSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void singlePageTurns_data();
    void singlePageTurns();
    void singlePageJumpsLandOnTheirPage();
    void jumpsInAColumnFollowTheTransition_data();
    void jumpsInAColumnFollowTheTransition();
    void modeCyclesAndStaysWithTheBook();
    void defaultZoomOnlyForABookWithoutItsOwn();
    void preloadCountIsReadLive();
    void pageColourCyclesForEveryTab();

private:
    QTemporaryDir _dir;
    QString _twenty;
};

void TestReadingSettings::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    _twenty = _dir.filePath(QStringLiteral("twenty.pdf"));
    QVERIFY(test::writeFile(_twenty, test::manyPages(20)));
}

void TestReadingSettings::cleanup() { AppSettings::instance().restoreDefaults(); }

void TestReadingSettings::singlePageTurns_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("input");  // a key, or "wheel down" / "wheel up"
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("transition");
    const int none = int(PageTransition::none);
    QTest::newRow("PgDn") << 5 << "PgDown" << 6 << none;
    QTest::newRow("Space") << 5 << "Space" << 6 << none;
    QTest::newRow("Shift+Space") << 5 << "Shift+Space" << 4 << none;
    QTest::newRow("PgUp") << 5 << "PgUp" << 4 << none;
    QTest::newRow("arrow down") << 5 << "Down" << 6 << none;
    QTest::newRow("arrow up") << 5 << "Up" << 4 << none;
    QTest::newRow("arrow right") << 5 << "Right" << 6 << none;
    QTest::newRow("arrow left") << 5 << "Left" << 4 << none;
    QTest::newRow("wheel down") << 5 << "wheel down" << 6 << none;
    QTest::newRow("wheel up") << 5 << "wheel up" << 4 << none;
    QTest::newRow("sliding") << 5 << "PgDown" << 6 << int(PageTransition::slide);
    QTest::newRow("fading") << 5 << "PgUp" << 4 << int(PageTransition::fade);
    // At the ends nothing happens: no wrap, no blank page, no transition.
    QTest::newRow("PgDn at the last page") << 20 << "PgDown" << 20 << int(PageTransition::slide);
    QTest::newRow("Space at the last page") << 20 << "Space" << 20 << none;
    QTest::newRow("arrow right at the last page") << 20 << "Right" << 20 << none;
    QTest::newRow("wheel down at the last page") << 20 << "wheel down" << 20 << int(PageTransition::fade);
    QTest::newRow("PgUp at the first page") << 1 << "PgUp" << 1 << int(PageTransition::slide);
    QTest::newRow("arrow up at the first page") << 1 << "Up" << 1 << none;
    QTest::newRow("wheel up at the first page") << 1 << "wheel up" << 1 << none;
}

void TestReadingSettings::singlePageTurns() {
    QFETCH(int, from);
    QFETCH(QString, input);
    QFETCH(int, to);
    QFETCH(int, transition);
    AppSettings::instance().setReadingMode(ReadingMode::singlePage);
    AppSettings::instance().setPageTransition(PageTransition(transition));
    BookPtr book = bookAt(_twenty, from);
    Tab tab(book);
    QCOMPARE(tab.viewer->readingMode(), ReadingMode::singlePage);
    QCOMPARE(tab.viewer->currentPageNumber(), from);
    // The page fills the view: whole, and as large as the view lets it be.
    const QRectF page = tab.viewer->pageRectInView(from);
    QVERIFY(QRectF(tab.viewer->viewport()->rect()).contains(page));
    QVERIFY(page.height() > tab.viewer->viewport()->height() - 40 || page.width() > tab.viewer->viewport()->width() - 40);

    if (input == QLatin1String("wheel down")) tab.wheel(-120);
    else if (input == QLatin1String("wheel up")) tab.wheel(120);
    else QTest::keySequence(tab.viewer, QKeySequence(input));
    QCOMPARE(tab.viewer->currentPageNumber(), to);
    QCOMPARE(book->lastReadPage, to);
    QCOMPARE(tab.viewer->isTurning(), to != from && transition != int(PageTransition::none));
    QTRY_VERIFY(!tab.viewer->isTurning());  // short, and over by itself
}

void TestReadingSettings::singlePageJumpsLandOnTheirPage() {
    AppSettings::instance().setReadingMode(ReadingMode::singlePage);
    BookPtr book = bookAt(_twenty, 3);
    Tab tab(book);
    ReaderViewModel& reader = tab.screen->reader();
    reader.viewerController.goToPage(17, Travel::jump);
    QCOMPARE(tab.viewer->currentPageNumber(), 17);
    // A destination lower on a page zoomed in: that page, scrolled to the point.
    tab.viewer->setZoomKeepingTop(tab.viewer->zoom() * 3);
    reader.viewerController.goToDest({9, QPointF(0, 500)});
    QCOMPARE(tab.viewer->currentPageNumber(), 9);
    QVERIFY(tab.viewer->verticalScrollBar()->value() > 0);
    QVERIFY(qAbs(tab.viewer->pageToView(9, QPointF(0, 500)).y()) <= 1);
    // Back to where the jump left.
    tab.viewer->goBack();
    QCOMPARE(tab.viewer->currentPageNumber(), 17);
    // The strip's buttons turn too, and stop at the end.
    reader.viewerController.goToPage(20);
    reader.goToNextPage();
    QCOMPARE(tab.viewer->currentPageNumber(), 20);
    reader.goToPreviousPage();
    QCOMPARE(tab.viewer->currentPageNumber(), 19);
}

void TestReadingSettings::jumpsInAColumnFollowTheTransition_data() {
    QTest::addColumn<int>("transition");
    QTest::addColumn<bool>("atOnce");  // there before anything runs
    QTest::addColumn<bool>("fades");
    QTest::newRow("slide: a scroll there") << int(PageTransition::slide) << false << false;
    QTest::newRow("fade") << int(PageTransition::fade) << true << true;
    QTest::newRow("none") << int(PageTransition::none) << true << false;
}

void TestReadingSettings::jumpsInAColumnFollowTheTransition() {
    QFETCH(int, transition);
    QFETCH(bool, atOnce);
    QFETCH(bool, fades);
    AppSettings::instance().setPageTransition(PageTransition(transition));
    Tab tab(bookAt(_twenty, 2));
    // A page typed in, then a destination (as a link or the outline gives).
    tab.screen->reader().viewerController.goToPage(15, Travel::jump);
    QCOMPARE(tab.viewer->currentPageNumber() == 15, atOnce);
    QCOMPARE(tab.viewer->isTurning(), fades);
    QTRY_COMPARE(tab.viewer->currentPageNumber(), 15);
    tab.screen->reader().viewerController.goToDest({4, QPointF(0, 100)});
    QCOMPARE(tab.viewer->currentPageNumber() == 4, atOnce);
    QTRY_COMPARE(tab.viewer->currentPageNumber(), 4);
    QTRY_VERIFY(!tab.viewer->isTurning());
}

void TestReadingSettings::modeCyclesAndStaysWithTheBook() {
    BookPtr book = bookAt(_twenty, 4);
    QVERIFY(book->readingMode.isEmpty());
    {
        Tab tab(book);
        QToolButton* mode = tab.stripButton("pageLayout");
        QCOMPARE(tab.viewer->readingMode(), ReadingMode::continuous);
        QCOMPARE(mode->toolTip(), QStringLiteral("阅读模式：连续"));
        const std::pair<ReadingMode, const char*> cycle[] = {{ReadingMode::doublePage, "阅读模式：双页"},
                                                             {ReadingMode::singlePage, "阅读模式：单页"},
                                                             {ReadingMode::continuous, "阅读模式：连续"}};
        for (const auto& [next, tip] : cycle) {
            mode->click();
            QCOMPARE(tab.viewer->readingMode(), next);
            QCOMPARE(mode->toolTip(), QString::fromUtf8(tip));
            QCOMPARE(tab.viewer->currentPageNumber(), 4);  // the page read stays
        }
        mode->click();
        mode->click();
        QCOMPARE(tab.viewer->readingMode(), ReadingMode::singlePage);
        // The bar's 双页 from one page at a time, and pressed again: back to one page at a time.
        BarButton* twoUp = tab.screen->findChild<TopBar*>()->button(QStringLiteral("doublePage"));
        twoUp->click();
        QCOMPARE(tab.viewer->readingMode(), ReadingMode::doublePage);
        twoUp->click();
        QCOMPARE(tab.viewer->readingMode(), ReadingMode::singlePage);
        QCOMPARE(book->readingMode, Book::singlePage);
    }
    // Reopened: the book's own mode, whatever the settings say; a book without one takes theirs.
    AppSettings::instance().setReadingMode(ReadingMode::doublePage);
    const BookPtr reread = Book::fromJson(book->toJson());
    Tab again(reread);
    QCOMPARE(again.viewer->readingMode(), ReadingMode::singlePage);
    QCOMPARE(again.viewer->currentPageNumber(), 4);
    Tab fresh(bookAt(_twenty, 4));
    QCOMPARE(fresh.viewer->readingMode(), ReadingMode::doublePage);
}

void TestReadingSettings::defaultZoomOnlyForABookWithoutItsOwn() {
    {
        Tab tab(bookAt(_twenty));
        const qreal viewWidth = tab.viewer->viewport()->width();
        QVERIFY(qAbs(tab.viewer->zoom() - (viewWidth - 100) / 612.0) < 1e-6);  // no default: the width, less a margin
    }
    AppSettings::instance().setDefaultZoomPercent(150);
    BookPtr unread = bookAt(_twenty);
    {
        Tab tab(unread);
        QCOMPARE(tab.viewer->zoom(), 1.5);
    }
    QCOMPARE(unread->lastReadZoom, 1.5);  // now the book's own
    AppSettings::instance().setDefaultZoomPercent(200);
    Tab again(unread);
    QCOMPARE(again.viewer->zoom(), 1.5);
    BookPtr read = bookAt(_twenty);
    read->lastReadZoom = 1.25;
    Tab own(read);
    QCOMPARE(own.viewer->zoom(), 1.25);
    // One page at a time opens fitted to the view, and keeps the book's zoom for the other modes.
    BookPtr single = bookAt(_twenty);
    single->lastReadZoom = 1.25;
    single->readingMode = Book::singlePage;
    Tab fitted(single);
    QVERIFY(fitted.viewer->zoom() < 1);
    QCOMPARE(single->lastReadZoom, 1.25);
    fitted.screen->reader().setReadingMode(ReadingMode::continuous);
    QCOMPARE(fitted.viewer->zoom(), 1.25);
}

void TestReadingSettings::preloadCountIsReadLive() {
    AppSettings::instance().setReadingMode(ReadingMode::singlePage);
    AppSettings::instance().setPreloadPages(1);
    Tab tab(bookAt(_twenty, 10));
    // Once the page and one on each side are drawn and nothing more is asked for, no other is.
    QTRY_VERIFY_WITH_TIMEOUT(tab.cached(9) && tab.cached(10) && tab.cached(11), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!tab.viewer->isRendering(), 20000);
    for (const int page : {8, 12}) QVERIFY2(!tab.cached(page), qPrintable(QString::number(page)));
    // Five, from now on: without touching the view.
    AppSettings::instance().setPreloadPages(5);
    QTRY_VERIFY_WITH_TIMEOUT(tab.cached(15) && tab.cached(5), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!tab.viewer->isRendering(), 20000);
    for (const int page : {4, 16}) QVERIFY2(!tab.cached(page), qPrintable(QString::number(page)));
}

void TestReadingSettings::pageColourCyclesForEveryTab() {
    Tab first(bookAt(_twenty, 2));
    Tab second(bookAt(_twenty, 6));
    // The split view's second PDF too.
    CustomPdfViewer beside(SplitPdfViewer::besideOptions(_twenty), nullptr);
    QToolButton* colour = first.stripButton("pageColor");
    QCOMPARE(colour->toolTip(), QStringLiteral("页面颜色：正常"));
    const std::tuple<PageColor, pdf::PageTone, const char*> cycle[] = {
        {PageColor::night, pdf::PageTone::night, "页面颜色：夜间"},
        {PageColor::sepia, pdf::PageTone::sepia, "页面颜色：护眼"},
        {PageColor::normal, pdf::PageTone::normal, "页面颜色：正常"}};
    for (const auto& [setting, tone, tip] : cycle) {
        colour->click();
        QCOMPARE(AppSettings::instance().pageColor(), setting);
        QCOMPARE(colour->toolTip(), QString::fromUtf8(tip));
        QCOMPARE(second.stripButton("pageColor")->toolTip(), QString::fromUtf8(tip));
        QCOMPARE(beside.pageTone(), tone);
        // Both tabs draw their pages again in that colour.
        for (const Tab* tab : {&first, &second}) {
            QCOMPARE(tab->viewer->pageTone(), tone);
            const int page = *tab->viewer->currentPageNumber();
            tab->viewer->viewport()->repaint();
            QTRY_VERIFY_WITH_TIMEOUT(tab->cached(page, tone), 20000);
        }
    }
    // What is on screen is the page in that colour, not a stand-in of another.
    colour->click();
    QTRY_VERIFY_WITH_TIMEOUT(!first.viewer->isRendering(), 20000);
    const QImage shown = first.viewer->viewport()->grab().toImage();
    const QPointF corner = first.viewer->pageRectInView(2).topLeft() + QPointF(4, 4);
    QCOMPARE(shown.pixelColor((corner * shown.devicePixelRatio()).toPoint()), pdf::pagePaper(pdf::PageTone::night));
}

QTEST_MAIN(TestReadingSettings)
#include "test_reading_settings.moc"
