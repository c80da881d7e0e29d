/*
 * Checks how tabs are opened, selected, named and closed, and how the strip, the window buttons
 * and full screen follow. The cases share one NewTabbedViewController that outlives them, while
 * the view or window showing its tabs is made afresh where a case needs one. Control is tried in
 * both directions: a case changes the controller and looks at the bar, or clicks and types in the
 * view and looks at the controller. Because the tab list is shared, init() cuts it back to the
 * home tab before each case. Screens of closed tabs are deleted later, so a case that looks for
 * their end calls processDeletions() first.
 */
#include "app/my_app.h"
#include "app/window_frame.h"
#include "interface_texts.h"
#include "support/capture_stdout.h"
#include "support/pdf_builder.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/widgets/reader_screen.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/home/widgets/dashboard_screen.h"
#include "ui/tabs/new_tabbed_view.h"
#include "ui/tabs/window_buttons.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace pagora;

// The home tab stands at index 0 throughout, so the first tab a case adds is at 1, and a new tab
// is selected as it is added. Many of the index checks rest on these two facts.
class TestTabs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void startsWithTheHomeTabAlone();
    void sameTitleSelectsTheExistingTab();
    void closingFollowsTheRules();
    void stripShowsTabsAndCloseButtons();
    void hiddenTabsKeepStateAndCannotTakeFocus();
    void keysCloseAndGoRoundTheTabs();
    void windowButtonsFollowTheWindowState();
    void draggingTheEmptyStripMovesTheWindow();
    void programTitlesFollowTheLanguageAndBookNamesStay();
    void stripFollowsTheTheme();
    void fullScreenLeavesThePagesAlone();

private:
    NewTabbedViewController& tabs() { return NewTabbedViewController::_instance(); }
    // Reads the titles the controller stores, which identify the tabs and stay Chinese in an
    // English interface. What the user sees is the bar's tabText().
    QStringList titles() {
        QStringList result;
        for (const TabEntry& tab : tabs().controller().tabs()) result << tab.title;
        return result;
    }
};

namespace {

// deleteLater() only posts an event, which the event loop would handle after the case has
// returned. Sending those events now, for all objects, lets a QPointer be checked for null on the
// next line.
void processDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

// Runs once, so all cases share the one home tab. Test mode comes first, so a standard path looked
// up while the home screen is built is already a test location.
void TestTabs::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    MyApp::installHomeTab();
}

void TestTabs::init() {
    // Every case starts as the program does: the home tab alone.
    while (tabs().controller().length() > 1) tabs().closeTab(static_cast<int>(tabs().controller().length()) - 1);
    processDeletions();
}

void TestTabs::startsWithTheHomeTabAlone() {
    QCOMPARE(titles(), QStringList{QStringLiteral("主页")});
    QCOMPARE(tabs().controller().index(), 0);
    QVERIFY(!tabs().canCloseTab(0));
    QVERIFY(tabs().controller().tabs()[0].screen);
}

void TestTabs::sameTitleSelectsTheExistingTab() {
    QSignalSpy changed(&tabs(), &NewTabbedViewController::changed);
    // QPointer turns null when its widget is deleted, which shows below that the first screen is
    // kept and the duplicate is not.
    QPointer<QWidget> reader = new QWidget;
    tabs().addTab(reader, QStringLiteral("Book"));
    tabs().addTab(new QWidget, QStringLiteral("设置"));
    QCOMPARE(titles(), (QStringList{"主页", "Book", "设置"}));
    QCOMPARE(tabs().controller().index(), 2);

    QPointer<QWidget> duplicate = new QWidget;
    tabs().addTab(duplicate, QStringLiteral("Book"));
    QCOMPARE(titles(), (QStringList{"主页", "Book", "设置"}));
    QCOMPARE(tabs().controller().index(), 1);
    QCOMPARE(tabs().controller().tabs()[1].screen, reader);  // the first screen stays
    processDeletions();
    QVERIFY(!duplicate);
    // Two tabs added, then the duplicate, which added nothing but moved the selection from 2 to 1:
    // three changes in all.
    QCOMPARE(changed.count(), 3);

    tabs().addTab(new QWidget, QStringLiteral("book"));  // titles are case-sensitive
    QCOMPARE(tabs().controller().length(), 4);

    // Selecting the tab already selected changes nothing, so it tells no one.
    QSignalSpy indexChanged(&tabs().controller(), &TabController::changed);
    tabs().controller().setIndex(tabs().controller().index());
    QCOMPARE(indexChanged.count(), 0);
    tabs().controller().setIndex(0);
    QCOMPARE(indexChanged.count(), 1);
}

// The controller owns the screens it is given, so closing a tab also ends its widget. closeTab()
// returns whether a tab was closed: false for the home tab and for an index past the end.
void TestTabs::closingFollowsTheRules() {
    QPointer<QWidget> a = new QWidget;
    tabs().addTab(a, QStringLiteral("A"));
    tabs().addTab(new QWidget, QStringLiteral("B"));
    tabs().addTab(new QWidget, QStringLiteral("C"));

    QVERIFY(!tabs().closeTab(0));  // the home tab never closes
    QCOMPARE(tabs().controller().length(), 4);

    // Closing a tab before the selected one keeps the selection on the same tab.
    test::CaptureStdout console;
    QVERIFY(tabs().closeTab(1));
    QCOMPARE(console.text(), QByteArray("关闭标签: 1\n"));
    QCOMPARE(titles(), (QStringList{"主页", "B", "C"}));
    // C was selected at index 3. With A gone it stands at 2, and the selected index must have
    // moved down with it.
    QCOMPARE(tabs().controller().tabs()[tabs().controller().index()].title, QStringLiteral("C"));
    processDeletions();
    QVERIFY(!a);  // the closed tab's screen goes with it

    // Closing the selected tab selects the home tab.
    QVERIFY(tabs().closeTab(2));
    // Not the neighbour: B is still open at 1, yet the selection goes to the home tab.
    QCOMPARE(tabs().controller().index(), 0);
    QVERIFY(!tabs().closeTab(5));
}

// The view is built before the tabs are added, so the bar has to pick them up from the
// controller's changes and not only when it is constructed.
void TestTabs::stripShowsTabsAndCloseButtons() {
    NewTabbedView view;
    view.resize(1100, 700);
    view.show();
    tabs().addTab(new QWidget, QStringLiteral("Book"));
    tabs().addTab(new QWidget, QStringLiteral("设置"));

    QTabBar* bar = view.tabBar();
    QCOMPARE(bar->count(), 3);
    QCOMPARE(bar->tabText(0), QStringLiteral("主页"));
    // The home tab cannot be closed, so it carries no button; the loop over the others therefore
    // starts at 1.
    QCOMPARE(bar->tabButton(0, QTabBar::RightSide), nullptr);
    for (int i = 1; i < bar->count(); ++i) {
        auto* close = qobject_cast<TabCloseButton*>(bar->tabButton(i, QTabBar::RightSide));
        QVERIFY(close);
        QCOMPARE(close->toolTip(), QStringLiteral("关闭"));
    }
    QCOMPARE(bar->currentIndex(), 2);

    // A click on a tab selects it and shows its screen.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(tabs().controller().index(), 1);
    QCOMPARE(view.content()->currentWidget(), tabs().controller().tabs()[1].screen.data());

    // Its close button closes it; the home tab is selected again.
    QTest::mouseClick(bar->tabButton(1, QTabBar::RightSide), Qt::LeftButton);
    QCOMPARE(bar->count(), 2);
    QCOMPARE(bar->tabText(1), QStringLiteral("设置"));
    QCOMPARE(tabs().controller().index(), 0);
    QCOMPARE(bar->currentIndex(), 0);
    QCOMPARE(view.content()->currentWidget(), tabs().controller().tabs()[0].screen.data());
}

void TestTabs::hiddenTabsKeepStateAndCannotTakeFocus() {
    NewTabbedView view;
    view.show();
    view.activateWindow();
    // hasFocus() is true only in the active window; without this wait the focus checks would
    // depend on the timing of the window system.
    QVERIFY(QTest::qWaitForWindowActive(&view));

    auto* screen = new QWidget;
    auto* field = new QLineEdit(screen);
    new QVBoxLayout(screen);
    screen->layout()->addWidget(field);
    tabs().addTab(screen, QStringLiteral("Book"));
    field->setText(QStringLiteral("typed"));
    field->setFocus();
    QVERIFY(field->hasFocus());

    tabs().selectTab(0);
    QVERIFY(!field->isVisible());
    QVERIFY(!field->hasFocus());
    // Asking for the focus while the tab is hidden must not give it. The letter typed next goes to
    // whatever widget has the focus, if there is one, and the field's text shows that it did not
    // land there.
    field->setFocus();
    QVERIFY(!field->hasFocus());
    if (QWidget* focused = QApplication::focusWidget()) QTest::keyClicks(focused, QStringLiteral("x"));
    QCOMPARE(field->text(), QStringLiteral("typed"));

    tabs().selectTab(1);
    QVERIFY(field->isVisible());
    QCOMPARE(field->text(), QStringLiteral("typed"));
    field->setFocus();
    QVERIFY(field->hasFocus());
}

void TestTabs::keysCloseAndGoRoundTheTabs() {
    NewTabbedView view;
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    tabs().addTab(new QWidget, QStringLiteral("A"));
    tabs().addTab(new QWidget, QStringLiteral("B"));
    QCOMPARE(tabs().controller().index(), 2);
    QTest::keyClick(&view, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs().controller().index(), 0);  // round to the first
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, so the way back is sent like that.
    // From the home tab it goes round to the last one, 2.
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs().controller().index(), 2);
    QTest::keyClick(&view, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(titles(), (QStringList{"主页", "A"}));
    tabs().selectTab(0);
    QTest::keyClick(&view, Qt::Key_W, Qt::ControlModifier);  // the home tab stays
    QCOMPARE(titles(), (QStringList{"主页", "A"}));
    processDeletions();
}

// The view sits inside a plain widget, so its buttons have to act on the window around it and not
// on the view itself.
void TestTabs::windowButtonsFollowTheWindowState() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new NewTabbedView;
    layout->addWidget(view);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!view->isWindowMaximized());
    QCOMPARE(view->maximizeButton()->icon(), WindowButton::Icon::maximize);

    QTest::mouseClick(view->maximizeButton(), Qt::LeftButton);
    QVERIFY(window.isMaximized());
    QVERIFY(view->isWindowMaximized());
    QCOMPARE(view->maximizeButton()->icon(), WindowButton::Icon::restore);

    // Restored by other means: the icon follows.
    window.showNormal();
    QVERIFY(!view->isWindowMaximized());
    QCOMPARE(view->maximizeButton()->icon(), WindowButton::Icon::maximize);

    // A double click on the empty strip toggles maximise, as a title bar would.
    QTest::mouseDClick(view->emptyStripArea(), Qt::LeftButton);
    QVERIFY(window.isMaximized());
    QCOMPARE(view->maximizeButton()->icon(), WindowButton::Icon::restore);
    QTest::mouseDClick(view->emptyStripArea(), Qt::LeftButton);
    QVERIFY(!window.isMaximized());

    QTest::mouseClick(view->minimizeButton(), Qt::LeftButton);
    QVERIFY(window.isMinimized());
    window.showNormal();

    // Closing only hides the window: it is a local without the delete-on-close attribute, so it
    // can still be asked whether it is visible.
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

void TestTabs::draggingTheEmptyStripMovesTheWindow() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new NewTabbedView;
    layout->addWidget(view);
    window.resize(800, 500);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read once the window is on screen, since the window system may have placed it somewhere
    // other than where move() asked.
    const QPoint start = window.pos();

    QWidget* empty = view->emptyStripArea();
    const QPoint grab = empty->rect().center();
    QTest::mousePress(empty, Qt::LeftButton, {}, grab);
    QTest::mouseMove(empty, grab + QPoint(40, 25));
    // The point is relative to the strip, which has moved along with the window, so on screen it
    // lies another 40 by 25 further on. The release must therefore not move the window again.
    QTest::mouseRelease(empty, Qt::LeftButton, {}, grab + QPoint(40, 25));
    QCOMPARE(window.pos(), start + QPoint(40, 25));

    // A press on a tab selects it and does not move the window.
    tabs().addTab(new QWidget, QStringLiteral("Book"));
    QTabBar* bar = view->tabBar();
    // Book was selected when it was added, so an index of 0 at the end shows that the press
    // reached the home tab.
    const QPoint onTab = bar->tabRect(0).center();
    const QPoint before = window.pos();
    QTest::mousePress(bar, Qt::LeftButton, {}, onTab);
    QTest::mouseMove(bar, onTab + QPoint(30, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, onTab + QPoint(30, 0));
    QCOMPARE(window.pos(), before);
    QCOMPARE(tabs().controller().index(), 0);
}

void TestTabs::programTitlesFollowTheLanguageAndBookNamesStay() {
    test::RestoreLook restore;
    NewTabbedView view;
    view.resize(1100, 700);
    view.show();
    // The name begins with the title of the settings tab, so a translation that matched only part
    // of a title would spoil it and be caught.
    tabs().addTab(new QWidget, QStringLiteral("设置手册"));  // a book: its name is never translated
    DashboardScreen::navigate(QStringLiteral("settings"));
    DashboardScreen::navigate(QStringLiteral("tools"));
    QTabBar* bar = view.tabBar();
    QCOMPARE(bar->count(), 4);

    applyInterfaceLanguage(InterfaceLanguage::english);
    QCOMPARE(bar->tabText(0), QStringLiteral("Home"));
    QCOMPARE(bar->tabText(1), QStringLiteral("设置手册"));
    QCOMPARE(bar->tabText(2), QStringLiteral("Settings"));
    QCOMPARE(bar->tabToolTip(2), QStringLiteral("Settings"));
    QCOMPARE(bar->tabText(3), QStringLiteral("PDF tools"));
    QCOMPARE(bar->tabButton(3, QTabBar::RightSide)->toolTip(), QStringLiteral("Close"));
    // A title is still the tab's identity, whatever the language.
    QCOMPARE(titles(), (QStringList{"主页", "设置手册", "设置", "PDF 工具"}));
    // The tab is found by its stored Chinese title even in English; if the displayed text were
    // compared, a second tools tab would open.
    DashboardScreen::navigate(QStringLiteral("tools"));
    QCOMPARE(bar->count(), 4);
    QCOMPARE(tabs().controller().index(), 3);
    // A tab opened in English is titled in English at once.
    tabs().closeTab(3);
    DashboardScreen::navigate(QStringLiteral("tools"));
    QCOMPARE(bar->tabText(3), QStringLiteral("PDF tools"));

    applyInterfaceLanguage(InterfaceLanguage::chinese);
    QCOMPARE(bar->tabText(0), QStringLiteral("主页"));
    QCOMPARE(bar->tabText(2), QStringLiteral("设置"));
    QCOMPARE(bar->tabText(3), QStringLiteral("PDF 工具"));
    QCOMPARE(bar->tabButton(3, QTabBar::RightSide)->toolTip(), QStringLiteral("关闭"));
}

void TestTabs::stripFollowsTheTheme() {
    test::RestoreLook restore;
    NewTabbedView view;
    view.resize(800, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* strip = view.findChild<QWidget*>(QStringLiteral("tabStrip"));
    // Only the home tab is open, so the middle of a strip 800 wide lies beyond it and shows the
    // bare background.
    const auto stripColour = [&] { return strip->grab().toImage().pixelColor(strip->width() / 2, 4); };
    QCOMPARE(stripColour(), AppTheme::lightTheme().color(QStringLiteral("surfaceContainer")));

    applyTheme(AppTheme::darkTheme());
    QCOMPARE(stripColour(), AppTheme::darkTheme().color(QStringLiteral("surfaceContainer")));
    // The selected tab takes the colour of the screens under it.
    const QRect home = view.tabBar()->tabRect(0);
    // Three pixels below the top edge of the tab, to stay clear of its text.
    QCOMPARE(view.tabBar()->grab().toImage().pixelColor(home.center().x(), home.top() + 3),
             AppTheme::darkTheme().color(QStringLiteral("surfaceContainerLowest")));

    applyTheme(AppTheme::lightTheme());
    QCOMPARE(stripColour(), AppTheme::lightTheme().color(QStringLiteral("surfaceContainer")));
}

// The key is pressed in the page view, but it is the window that must go full screen, so the case
// needs the whole MyApp window with its frame and a reader holding a real PDF.
void TestTabs::fullScreenLeavesThePagesAlone() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.pdf"));
    QVERIFY(test::writeFile(path, test::manyPages(3)));
    MyApp window;
    new WindowFrame(&window);
    window.resize(900, 600);
    auto* reader = new ReaderScreen(std::make_shared<Book>(QStringLiteral("f0000000000000000000000000000001"), QStringLiteral("book"), path, QString()));
    tabs().addTab(reader, QStringLiteral("book"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(reader->inner());
    CustomPdfViewer* viewer = reader->inner()->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isReady(), 20000);
    auto* strip = window.findChild<QWidget*>(QStringLiteral("tabStrip"));
    auto* bar = reader->findChild<QWidget*>(QStringLiteral("topBar"));
    QVERIFY(strip && bar);
    // True only when the strip, the top bar and the window buttons are all visible. Its opposite
    // would be met by a single hidden one, so in full screen each is checked on its own.
    const auto chromeShown = [&] { return strip->isVisible() && bar->isVisible() && window.home()->closeButton()->isVisible(); };
    QVERIFY(chromeShown());
    QVERIFY(viewer->width() < window.width());  // the side strips beside it

    // Two rounds, one for each way out: Escape, and F11 pressed again. The second round also shows
    // that full screen can be entered once more after leaving it.
    for (const Qt::Key leave : {Qt::Key_Escape, Qt::Key_F11}) {
        viewer->setFocus();
        QTest::keyClick(viewer, Qt::Key_F11);
        QTRY_VERIFY(window.isFullScreen());
        // No tabs, no window buttons, no bars: the pages from edge to edge.
        QVERIFY(!strip->isVisible());
        QVERIFY(!bar->isVisible());
        QVERIFY(!window.home()->closeButton()->isVisible());
        QTRY_COMPARE(viewer->width(), window.width());
        QTRY_COMPARE(viewer->height(), window.height());
        QTest::keyClick(viewer, leave);
        QTRY_VERIFY(!window.isFullScreen());
        QVERIFY(chromeShown());
    }
    // The tab belongs to the shared controller and would outlive the case. Closing it and deleting
    // the reader now, while the window and the temporary folder still exist, has it gone before
    // its PDF is removed.
    tabs().closeTab(tabs().controller().indexOf(QStringLiteral("book")));
    processDeletions();
}

QTEST_MAIN(TestTabs)
#include "test_tabs.moc"
